// A window made of a plain QWidget is a "filler" to a screen reader, which then
// reads no title when it is activated. Marked here, it is a frame named by its title.
#pragma once

class QWidget;

// Call before the window is shown (its accessible interface is made once).
void exposeAsFrame(QWidget* window);
