#include "chrome/rounded_window_shape.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

QRegion roundedWindowShape(QSize size, qreal radius)
{
    QRegion shape(QRect(QPoint(0, 0), size));
    const int r = int(std::ceil(radius));
    if (r <= 0 || size.width() < 2 * r || size.height() < 2 * r)
        return shape;

    // The painted coverage of a window this size; only the corners are looked at.
    QImage coverage(size, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(coverage.rect()), radius, radius);
        painter.fillPath(rounded, Qt::black);
    }
    const int w = size.width();
    const int h = size.height();
    const int corner = r + 1;
    for (const QPoint origin :
         {QPoint(0, 0), QPoint(w - corner, 0), QPoint(0, h - corner), QPoint(w - corner, h - corner)}) {
        for (int y = origin.y(); y < origin.y() + corner; ++y)
            for (int x = origin.x(); x < origin.x() + corner; ++x)
                if (qAlpha(coverage.pixel(x, y)) == 0)
                    shape -= QRegion(x, y, 1, 1);
    }
    return shape;
}
