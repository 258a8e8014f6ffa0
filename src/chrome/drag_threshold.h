// The rule that turns pointer movement into window movement while the title
// bar is dragged: movement adds up until it reaches the threshold along one
// axis, then all of it (both axes) is applied at once.
#pragma once

#include <QPointF>
#include <optional>

class DragThreshold {
public:
    explicit DragThreshold(double threshold = 1.0) : m_threshold(threshold) {}

    double threshold() const { return m_threshold; }
    void setThreshold(double threshold) { m_threshold = threshold; }

    // Adds one pointer movement; answers the movement to apply to the window
    // when the pending total reaches the threshold, else nothing.
    std::optional<QPointF> addMovement(QPointF delta);
    QPointF pending() const { return m_pending; }
    void reset() { m_pending = {}; }

private:
    double m_threshold;
    QPointF m_pending;
};
