// Drawing of the main view's items from a snapshot of their fields, taken
// under the table lock so that nothing is read twice while another thread
// changes it.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace item_painter {

struct DisplayLook {
    QRectF frame; // view coordinates, origin bottom left
    int showIndex = 0;
    bool disableRotate = false;
    bool locked = false; // kept as it is: "locked" on the item
    bool operator==(const DisplayLook&) const = default;
};

struct SensorLook {
    QRectF frame;
    QString sensorIDStr;
    int orientaitonValue = 0;
    bool fromBleFlg = false;
    int mountingOffset = 0; // degrees; a small mark on the item when not 0
    bool operator==(const SensorLook&) const = default;
};

// The rectangle of the widget (origin top left) that drawing an item of the
// given frame may touch, with room for antialiased edges and text.
QRect paintedArea(const QRectF& frame, double viewHeight);

// The picture that shows an orientation value; empty for none (no report yet).
QString sensorPictureName(int orientaitonValue);

// A named image from the resources; a null pixmap when it cannot be loaded
// (logged once per name).
QPixmap namedImage(const QString& name);

// The fonts of the displays' numbers and of the sensors' strips. The first
// call reads the font database.
QFont numberFont();
QFont stripFont();

// The pictures every first frame shows: the background and the display.
QStringList firstFrameImageNames();

// Makes "Verdana" fall back to fonts that carry Latin and Chinese glyphs.
// Safe to call more than once.
void installFontFallbacks();

// The strip colour of a sensor item.
QColor getColorFromRGB(unsigned char r, unsigned char g, unsigned char b);

// Each draws one item into a painter whose coordinates are the view's
// widget coordinates (origin top left) for a view of the given height.
// The background scaled to the bounds with rounded corners, made once per size
// and pixel ratio: scaling the large picture at every paint costs milliseconds.
QPixmap backgroundFor(QSize size, qreal devicePixelRatio, qreal cornerRadius);
void paintDisplayItem(QPainter& painter, const DisplayLook& display, double viewHeight);
void paintSensorItem(QPainter& painter, const SensorLook& sensor, double viewHeight);

} // namespace item_painter
