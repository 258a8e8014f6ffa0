// Readable GoogleTest output for the Qt values the core tests compare.
#pragma once

#include <QMap>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

template <typename V>
void PrintTo(const QMap<QString, V>& map, std::ostream* out)
{
    *out << '{';
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        *out << (it == map.cbegin() ? "" : ", ") << it.key().toStdString() << '='
             << it.value().toStdString();
    *out << '}';
}
