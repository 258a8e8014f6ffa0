#include "chrome/drag_threshold.h"

#include <cmath>

std::optional<QPointF> DragThreshold::addMovement(QPointF delta)
{
    m_pending += delta;
    if (std::abs(m_pending.x()) < m_threshold && std::abs(m_pending.y()) < m_threshold)
        return std::nullopt;
    const QPointF step = m_pending;
    m_pending = {};
    return step;
}
