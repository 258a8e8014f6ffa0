// A background that moves its window when the user presses on it and drags.
// Where the client may place its window (X11) the window follows the pointer
// here; where it may not (Wayland) the first movement past the threshold
// hands the drag to the compositor.
#pragma once

#include <QPointF>
#include <QWidget>

#include "chrome/drag_threshold.h"

class MyMovableBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit MyMovableBackgroundView(QWidget* parent = nullptr);

    double mouseDragDetectionThreshold() const { return m_drag.threshold(); }
    void setMouseDragDetectionThreshold(double threshold) { m_drag.setThreshold(threshold); }

    // Whether this session lets the compositor move windows instead of the client.
    static bool compositorMovesWindows();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DragThreshold m_drag;
    bool m_tracking = false;
    QPointF m_prev; // pointer, screen coordinates
    QPointF m_origin; // the window's position as the loop tracks it
};
