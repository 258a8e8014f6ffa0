#include "view/item_painter.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>
#include <QPainter>
#include <QStaticText>
#include <QPainterPath>

#include "core/layout_geometry.h"
#include "view/startup_warm_up.h"

Q_LOGGING_CATEGORY(lcViewPaint, "orvane.view.paint")

// The images live in a static library: register them before the first look-up
// (outside any namespace, as Q_INIT_RESOURCE needs).
static void registerImageResources() { Q_INIT_RESOURCE(orvane); }

namespace item_painter {

namespace {
// Sizes are pixels: the layout's units are the view's pixels.
constexpr int kNumberFontPixels = 12;
constexpr int kStripFontPixels = 10;
const QString kBackgroundImage = QStringLiteral("login_bk_100scale_mac.png");
const QString kDisplayImage = QStringLiteral("display_1.bmp");

// Verdana, or the first of its stand-ins that is installed, named as such: for
// a family it does not have, Qt searches every installed font.
QString numberFamily()
{
    static const QString family = [] {
        installFontFallbacks();
        const QString verdana = QStringLiteral("Verdana");
        const QStringList installed = QFontDatabase::families();
        for (const QString& candidate : QStringList{verdana} + QFont::substitutes(verdana))
            if (installed.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        return verdana;
    }();
    return family;
}

QFont verdana(int pixels)
{
    QFont font(numberFamily());
    font.setPixelSize(pixels);
    return font;
}

// A named image smooth-scaled to the size it is drawn at, made once per size:
// then each paint is a plain copy.
QPixmap scaledImage(const QString& name, QSizeF size, qreal ratio)
{
    // Main thread only, like all drawing.
    static QHash<std::pair<QString, std::pair<int, int>>, QPixmap> cache;
    const QSize pixels = (size * ratio).toSize();
    const auto key = std::pair(name, std::pair(pixels.width(), pixels.height()));
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QPixmap pixmap = namedImage(name);
    QPixmap scaled;
    if (!pixmap.isNull()) {
        scaled = pixmap.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
    }
    cache.insert(key, scaled);
    return scaled;
}

// Draws an image whole into a rectangle given in an item's coordinates.
void drawInItem(QPainter& painter, const QString& name, const QRectF& itemFrame, const QRectF& local,
                double viewHeight)
{
    const QRectF target = layout::toTopLeft(layout::inItem(itemFrame, local), viewHeight);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = scaledImage(name, target.size(), ratio);
    if (pixmap.isNull())
        return;
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

// Shaping a text costs more than drawing it: each text is laid out once per
// font, told apart by their size (the items' fonts differ only in that).
const QStaticText& laidOut(const QString& text, const QFont& font)
{
    // Main thread only, like all drawing.
    static QHash<std::pair<int, QString>, QStaticText> cache;
    const auto key = std::pair(font.pixelSize(), text);
    auto found = cache.find(key);
    if (found == cache.end()) {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        found = cache.insert(key, laid);
    }
    return *found;
}

void drawTextInItem(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
                    const QRectF& itemFrame, const QRectF& local, double viewHeight)
{
    painter.setFont(font);
    painter.setPen(colour);
    const QStaticText& laid = laidOut(text, font);
    const QRectF box = layout::toTopLeft(layout::inItem(itemFrame, local), viewHeight);
    // Centred across the box, from its top, as drawText with AlignHCenter | AlignTop.
    painter.drawStaticText(QPointF(box.center().x() - laid.size().width() / 2, box.top()), laid);
}

// White text on a dark rounded badge, over the item's picture.
void drawBadge(QPainter& painter, const QRectF& mark, const QString& text, const QFont& font, int alpha,
               double radius)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 24, 30, alpha));
    painter.drawRoundedRect(mark, radius, radius);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(mark, Qt::AlignCenter, text);
    painter.restore();
}
} // namespace

QString sensorPictureName(int orientaitonValue)
{
    switch (orientaitonValue) {
    case 1: return QStringLiteral("sensor_0.png");
    case 2: return QStringLiteral("sensor_270.png");
    case 3: return QStringLiteral("sensor_180.png");
    case 4: return QStringLiteral("sensor_90.png");
    default: return {};
    }
}

QPixmap namedImage(const QString& name)
{
    // Main thread only, like all drawing.
    static const bool registered = (registerImageResources(), true);
    Q_UNUSED(registered);
    static QHash<QString, QPixmap> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QPixmap pixmap;
    if (StartupWarmUp* warmUp = StartupWarmUp::instance()) {
        QImage decoded = warmUp->takeImage(name);
        if (!decoded.isNull())
            pixmap = QPixmap::fromImage(std::move(decoded));
    }
    if (pixmap.isNull())
        pixmap.load(QStringLiteral(":/") + name);
    if (pixmap.isNull())
        qCWarning(lcViewPaint, "Image %s cannot be loaded from the resources; it is left out",
                  qPrintable(name));
    cache.insert(name, pixmap);
    return pixmap;
}

void installFontFallbacks()
{
    static const bool installed = [] {
        QFont::insertSubstitutions(
            QStringLiteral("Verdana"),
            {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")});
        return true;
    }();
    Q_UNUSED(installed);
}

// Made once: a font built at every paint costs more than the text it draws.
QFont numberFont()
{
    static const QFont font = verdana(kNumberFontPixels);
    return font;
}

QFont stripFont()
{
    static const QFont font = verdana(kStripFontPixels);
    return font;
}

QStringList firstFrameImageNames() { return {kBackgroundImage, kDisplayImage}; }

QColor getColorFromRGB(unsigned char r, unsigned char g, unsigned char b)
{
    return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

QRect paintedArea(const QRectF& frame, double viewHeight)
{
    constexpr int kMargin = 4;
    return layout::toTopLeft(frame, viewHeight)
        .toAlignedRect()
        .adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

QPixmap backgroundFor(QSize size, qreal devicePixelRatio, qreal cornerRadius)
{
    QPixmap out(size * devicePixelRatio);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    const QPixmap picture = namedImage(kBackgroundImage);
    if (picture.isNull())
        return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), cornerRadius, cornerRadius);
    painter.setClipPath(corners);
    painter.drawPixmap(QRectF(QPointF(0, 0), QSizeF(size)), picture, QRectF(picture.rect()));
    return out;
}

namespace {
// "locked" along the item's bottom edge: its sensor does not turn it now.
void paintLockedMark(QPainter& painter, const DisplayLook& display, double viewHeight)
{
    const QRectF item = layout::toTopLeft(display.frame, viewHeight);
    QFont font = stripFont();
    font.setPixelSize(10);
    const QString text = QCoreApplication::translate("ItemPainter", "locked");
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text) + 8;
    const QRectF mark(item.center().x() - width / 2, item.bottom() - metrics.height() - 4, width,
                      metrics.height() + 2);
    drawBadge(painter, mark, text, font, 210, 3);
}
} // namespace

void paintDisplayItem(QPainter& painter, const DisplayLook& display, double viewHeight)
{
    drawInItem(painter, kDisplayImage, display.frame, layout::kDisplayPicture, viewHeight);
    QString text = QString::number(display.showIndex + 1);
    QColor colour = Qt::white;
    if (display.disableRotate) {
        text += QStringLiteral("(!)");
        colour = Qt::red;
    }
    drawTextInItem(painter, text, numberFont(), colour, display.frame, layout::kDisplayNumberStrip,
                   viewHeight);
    if (display.locked)
        paintLockedMark(painter, display, viewHeight);
}

namespace {
// "↻90" just above the ID strip, at its left: the sensor is mounted turned. The
// strip spans the item's width, so beside it is above it, and the ID stays readable.
void paintMountingMark(QPainter& painter, const SensorLook& sensor, double viewHeight)
{
    const QRectF strip = layout::toTopLeft(layout::inItem(sensor.frame, layout::kSensorStrip), viewHeight);
    QFont font = stripFont();
    font.setPixelSize(9);
    const QString text = QStringLiteral("\u21bb%1").arg(sensor.mountingOffset);
    const QFontMetricsF metrics(font);
    const QRectF mark(strip.left() + 1, strip.top() - metrics.height() - 1,
                      metrics.horizontalAdvance(text) + 4, metrics.height());
    drawBadge(painter, mark, text, font, 200, 2);
}
} // namespace

void paintSensorItem(QPainter& painter, const SensorLook& sensor, double viewHeight)
{
    const QRectF strip = layout::toTopLeft(layout::inItem(sensor.frame, layout::kSensorStrip), viewHeight);
    painter.fillRect(strip, getColorFromRGB(228, 108, 10));
    drawTextInItem(painter, sensor.sensorIDStr.left(4), stripFont(), Qt::white, sensor.frame,
                   layout::kSensorStrip, viewHeight);

    const QString picture = sensorPictureName(sensor.orientaitonValue);
    if (!picture.isEmpty())
        drawInItem(painter, picture, sensor.frame, layout::kSensorPicture, viewHeight);
    if (sensor.fromBleFlg)
        drawInItem(painter, QStringLiteral("bleicon.png"), sensor.frame, layout::kSensorBadge, viewHeight);
    if (sensor.mountingOffset != 0)
        paintMountingMark(painter, sensor, viewHeight);
}

} // namespace item_painter
