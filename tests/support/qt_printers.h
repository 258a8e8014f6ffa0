// Readable GoogleTest output for the Qt values tests compare.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", " : "") << '"' << list.at(i).toStdString() << '"';
    *out << '}';
}

template <typename V> void PrintTo(const QMap<QString, V>& map, std::ostream* out)
{
    *out << '{';
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        *out << (it == map.cbegin() ? "" : ", ") << it.key().toStdString() << '=' << it.value().toStdString();
    *out << '}';
}
