#include "chrome/my_ns_text_field_cell.h"

#include <QPainter>
#include <cmath>

MyNSTextFieldCell::MyNSTextFieldCell(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

QRectF MyNSTextFieldCell::adjustedFrameToVerticallyCenterText(const QRectF& r, double fontBoxHeight)
{
    const float h = static_cast<float>(fontBoxHeight);
    const double d = std::floor((r.height() - std::ceil(h)) * 0.5);
    return r.adjusted(0, d, 0, -d);
}

void MyNSTextFieldCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QString shown = text();
    if (shown.isEmpty())
        return;
    const QRectF frame = contentsRect();
    int flags = int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    const QRectF block = painter.fontMetrics().boundingRect(frame.toRect(), flags, shown);
    const QRectF textFrame = adjustedFrameToVerticallyCenterText(frame, block.height());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(textFrame, flags, shown);
}
