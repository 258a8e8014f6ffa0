// Puts "displays cannot be turned" into the status line's error table when the
// session has no usable display backend. Header-only: it belongs to the program,
// which links the status code; the platform library does not.
#pragma once

#include <QCoreApplication>
#include <QStringList>

#include "platform/display_backend.h"
#include "status/error_msg_maner.h"

// The display services Orvane can turn displays with, as users know them: every
// text that lists them is built from this list.
inline QStringList displayServiceNames()
{
    return {QStringLiteral("GNOME"), QStringLiteral("KDE"), QStringLiteral("wlroots"),
            QStringLiteral("X11 RandR")};
}

// "GNOME, KDE, wlroots or X11 RandR", with the language's own separators.
inline QString displayServiceList()
{
    const QStringList names = displayServiceNames();
    QString text = names.first();
    for (qsizetype i = 1; i < names.size(); ++i) {
        text += i + 1 < names.size() ? QCoreApplication::translate("Orvane", ", ")
                                     : QCoreApplication::translate("Orvane", " or ");
        text += names.at(i);
    }
    return text;
}

// Returns true when it reported.
inline bool reportDisplaysUnavailable(const DisplayBackend& backend)
{
    if (backend.usable())
        return false;
    ErrorMsgManer::AddErrorMsg(
        error_code::DisplaysUnavailable,
        QCoreApplication::translate("Orvane", "Displays cannot be turned in this session: no display service "
                                              "that Orvane can use (%1) was found.")
            .arg(displayServiceList()));
    return true;
}
