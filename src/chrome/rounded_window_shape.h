// The shape of a window with rounded corners: every pixel that the content's
// antialiased rounded rectangle paints at all, and no other. On X11 it is the
// window's shape (one bit per pixel, so the edge keeps its softness only
// where a compositor blends the painted alpha); on Wayland it is the region
// that takes the pointer.
#pragma once

#include <QRegion>
#include <QSize>

QRegion roundedWindowShape(QSize size, qreal radius);
