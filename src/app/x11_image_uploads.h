#pragma once

// Orvane repaints one sensor item at a time. Over X11 shared memory, Qt waits for
// a round trip to the X server before it paints pixels it has shown before; sent
// over the connection instead, only the few changed kilobytes travel. Qt reads the
// choice once, while it connects to the display, so it is asked for just around
// that: the programs Orvane starts (the browser for the help pages) keep their
// own default.
namespace x11_image_uploads {

inline constexpr const char* kVariable = "QT_XCB_NO_MITSHM";

// Before QApplication. A choice the user made in the environment is kept.
void askBeforeConnecting();
// After QApplication: takes back what askBeforeConnecting() set.
void forgetAfterConnecting();

} // namespace x11_image_uploads
