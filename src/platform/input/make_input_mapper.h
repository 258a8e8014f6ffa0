// Picks the input mapper for the display backend main() chose: the desktop that
// turns the displays is the one that takes the input's mapping.
#pragma once

#include <QString>
#include <memory>

class InputMapper;

// displayBackend: the chosen display backend's name ("mutter", "kde", "x11",
// "wlroots", or anything else for none). Never null.
std::unique_ptr<InputMapper> makeInputMapper(const QString& displayBackend);
