// Puts "displays cannot be turned" into the status line's error table when the
// session has no usable display backend. Header-only: it belongs to the program,
// which links the status code; the platform library does not.
#pragma once

#include <QCoreApplication>

#include "platform/display_backend.h"
#include "status/error_msg_maner.h"

// Returns true when it reported.
inline bool reportDisplaysUnavailable(const DisplayBackend& backend)
{
    if (backend.usable())
        return false;
    ErrorMsgManer::AddErrorMsg(
        error_code::DisplaysUnavailable,
        QCoreApplication::translate("Orvane", "Displays cannot be turned in this session: no display service "
                                              "that Orvane can use (GNOME, wlroots or X11 RandR) was found."));
    return true;
}
