// Where the user guide's pages lie: beside the program's other data
// (<prefix>/share/orvane), which the build tree has too.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

// The status messages: every code the status line shows, its meaning and what
// to do. Opened for the codes that the maker's help page does not know.
inline QString statusMessagesPagePath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/orvane/status-messages.html"));
}
