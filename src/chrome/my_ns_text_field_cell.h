// A label that keeps its text vertically centred in its frame, one line or
// several (a CR LF or a line break in the text starts a new line).
#pragma once

#include <QLabel>
#include <QRectF>

class MyNSTextFieldCell : public QLabel {
    Q_OBJECT
public:
    explicit MyNSTextFieldCell(QWidget* parent = nullptr);

    // The frame r inset vertically so that a text block fontBoxHeight high
    // sits in its middle: d = floor((r.height - ceil(h)) / 2) off the top and
    // the bottom. A frame lower than the text grows instead.
    static QRectF adjustedFrameToVerticallyCenterText(const QRectF& r, double fontBoxHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};
