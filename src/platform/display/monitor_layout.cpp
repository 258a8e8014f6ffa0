#include "platform/display/monitor_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/display/angle_mapping.h"

namespace monitor_layout {

QSize logicalSize(QSize modeSize, std::uint32_t transform, double scale, bool logicalLayout)
{
    QSize s = angle_mapping::transformSwapsSize(transform) ? modeSize.transposed() : modeSize;
    if (logicalLayout && scale > 0) {
        // Mutter rounds the divided size as a float; do the same so positions match its check.
        const auto f = static_cast<float>(scale);
        s = QSize(static_cast<int>(std::roundf(static_cast<float>(s.width()) / f)),
                  static_cast<int>(std::roundf(static_cast<float>(s.height()) / f)));
    }
    return s;
}

QList<QPoint> relayout(const QList<QRect>& current, const QList<QSize>& next)
{
    const qsizetype n = std::min(current.size(), next.size());
    QList<QPoint> out(n);
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);

    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return current.at(a).y() < current.at(b).y();
    });
    bool column = n > 1;
    for (qsizetype k = 1; k < n && column; ++k) {
        const QRect& above = current.at(order.at(k - 1));
        column = current.at(order.at(k)).y() >= above.y() + above.height();
    }

    if (column) {
        int y = 0;
        for (const int i : order) {
            out[i] = QPoint(0, y);
            y += next.at(i).height();
        }
        return out;
    }

    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (current.at(a).x() != current.at(b).x())
            return current.at(a).x() < current.at(b).x();
        return current.at(a).y() < current.at(b).y();
    });
    int x = 0;
    for (const int i : order) {
        out[i] = QPoint(x, 0);
        x += next.at(i).width();
    }
    return out;
}

} // namespace monitor_layout
