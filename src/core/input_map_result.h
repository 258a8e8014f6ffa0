// What became of a request to tie an input device to a display, or to untie it.
#pragma once

enum class InputMapResult {
    Done,
    UnknownDevice, // no such device attached (untying: none stored under that name)
    UnknownDisplay,
    NotTaken, // the desktop takes no such mapping
};
