// What the main view draws, probed on a grabbed image, and a screenshot of
// a sample scene for people to look at.
#include <QDir>
#include <QImage>
#include <QPainter>

#include "chrome/my_custom_window.h"
#include "core/layout_geometry.h"
#include "core/mounting_offsets.h"
#include "view/item_painter.h"
#include "view_test_support.h"

using view_test::Scene;

namespace {

bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colour the view shows at a point of an item (item coordinates, origin
// bottom left).
QColor probe(const QImage& grab, const QRectF& itemFrame, QPointF local, double viewHeight)
{
    const QPointF p =
        layout::flipPoint(QPointF(itemFrame.x() + local.x(), itemFrame.y() + local.y()), viewHeight);
    return grab.pixelColor(int(p.x()), int(p.y()));
}

// A named picture as drawn into a rectangle of the given size.
QImage pictureAtSize(const QString& name, QSizeF size)
{
    QImage image(size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap pixmap = item_painter::namedImage(name);
    painter.drawPixmap(QRectF(QPointF(0, 0), size), pixmap, QRectF(pixmap.rect()));
    return image;
}

const QStringList kSensorPictures{"sensor_0.png", "sensor_90.png", "sensor_180.png", "sensor_270.png"};

// Points of the sensor picture (top-left coordinates of the picture) where
// the named picture is opaque and clearly differs from every other one.
QList<QPoint> telltalePoints(const QString& name)
{
    const QSizeF size = layout::kSensorPicture.size();
    const QImage own = pictureAtSize(name, size);
    QList<QImage> others;
    for (const QString& other : kSensorPictures)
        if (other != name)
            others.append(pictureAtSize(other, size));
    QList<QPoint> points;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            const QColor c = own.pixelColor(x, y);
            if (c.alpha() != 255)
                continue;
            bool differs = true;
            for (const QImage& other : others)
                differs =
                    differs && (other.pixelColor(x, y).alpha() < 255 || !near(other.pixelColor(x, y), c, 90));
            if (differs)
                points.append(QPoint(x, y));
        }
    }
    return points;
}

} // namespace

class MainViewRenderingTest : public QObject {
    Q_OBJECT
private slots:
    void artworkLoads()
    {
        for (const char* name : {"login_bk_100scale_mac.png", "display_1.bmp", "sensor_0.png",
                                 "sensor_90.png", "sensor_180.png", "sensor_270.png", "bleicon.png"}) {
            const QPixmap pixmap = item_painter::namedImage(QString::fromLatin1(name));
            QVERIFY2(!pixmap.isNull(), name);
        }
        // The monitor picture keeps its transparent surround.
        QVERIFY(item_painter::namedImage("display_1.bmp").toImage().pixelColor(0, 0).alpha() == 0);
    }

    // Each orientation value shows its picture (2 the one named for 270
    // degrees, 4 the one for 90); no report yet shows none.
    void sensorPictureFollowsOrientation_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("picture");
        QTest::newRow("1") << 1 << "sensor_0.png";
        QTest::newRow("2") << 2 << "sensor_270.png";
        QTest::newRow("3") << 3 << "sensor_180.png";
        QTest::newRow("4") << 4 << "sensor_90.png";
        QTest::newRow("no report") << 0 << QString();
        QTest::newRow("unknown code") << 9 << QString();
    }
    void sensorPictureFollowsOrientation()
    {
        QFETCH(int, value);
        QFETCH(QString, picture);
        // An unlinked sensor (no display) at (547, 122).
        Scene scene({}, {"a1000000"}, QString());
        scene.sensor(0)->orientaitonValue = value;
        QVERIFY(scene.shown());
        const QImage grab = scene.view->grab().toImage();
        const QRectF pictureFrame = layout::inItem(scene.sensor(0)->frame(), layout::kSensorPicture);
        const QRectF onScreen = layout::toTopLeft(pictureFrame, scene.view->height());

        const QStringList candidates = picture.isEmpty() ? kSensorPictures : QStringList{picture};
        for (const QString& name : candidates) {
            const QImage expected = pictureAtSize(name, onScreen.size());
            const QList<QPoint> points = telltalePoints(name);
            QVERIFY2(points.size() > 10, qPrintable(name));
            int matching = 0;
            for (const QPoint& p : points)
                matching += near(grab.pixelColor(onScreen.topLeft().toPoint() + p), expected.pixelColor(p));
            if (picture.isEmpty())
                QVERIFY2(matching < points.size() / 2, qPrintable(name + " is drawn for no report"));
            else
                QVERIFY2(
                    matching > points.size() * 9 / 10,
                    qPrintable(
                        QStringLiteral("%1 of %2 points of %3").arg(matching).arg(points.size()).arg(name)));
        }
    }

    // The orange strip with the ID's first characters, and the badge only for
    // a sensor that came over BLE.
    void stripAndBadge()
    {
        Scene scene({}, {"a1b20000", "c3d40000"}, QString());
        scene.sensor(0)->fromBleFlg = 1;
        scene.sensor(0)->orientaitonValue = 1;
        scene.sensor(1)->orientaitonValue = 1;
        QVERIFY(scene.shown());
        const QImage grab = scene.view->grab().toImage();
        const double h = scene.view->height();
        const QColor strip(228, 108, 10);
        const QColor badgeBlue(0x1f, 0x6f, 0xd1);
        for (int i = 0; i < 2; ++i) {
            const QRectF frame = scene.sensor(i)->frame();
            QCOMPARE(probe(grab, frame, QPointF(2.5, 7.5), h), strip);
            QCOMPARE(probe(grab, frame, QPointF(40.5, 2.5), h), strip);
            // Text in the middle of the strip: some pixels are white.
            int white = 0;
            for (int x = 8; x < 35; ++x)
                for (int y = 2; y < 14; ++y)
                    white += near(probe(grab, frame, QPointF(x + 0.5, y + 0.5), h), Qt::white, 60);
            QVERIFY2(white > 10, "no text in the strip");
        }
        // Left of the rune, inside the badge (25, 35, 15, 20).
        const QPointF badgePoint(27.5, 45.5);
        QVERIFY(near(probe(grab, scene.sensor(0)->frame(), badgePoint, h), badgeBlue, 25));
        QVERIFY(!near(probe(grab, scene.sensor(1)->frame(), badgePoint, h), badgeBlue, 60));
    }

    // Numbers in white, and in red with "(!)" for a display that cannot turn.
    void displayNumbers()
    {
        Scene scene({101, 102, 103}, {}, QString());
        scene.display(2)->disableRotate = true;
        QVERIFY(scene.shown());
        const QImage grab = scene.view->grab().toImage();
        const double h = scene.view->height();
        for (int i = 0; i < 3; ++i) {
            int white = 0, red = 0;
            for (int x = 30; x < 90; ++x) {
                for (int y = 0; y < 20; ++y) {
                    const QColor c = probe(grab, scene.display(i)->frame(), QPointF(x + 0.5, y + 0.5), h);
                    white += c.red() > 190 && c.green() > 190 && c.blue() > 190;
                    red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
                }
            }
            const QByteArray counts = QByteArray::number(i + 1) + ": " + QByteArray::number(white) +
                                      " white, " + QByteArray::number(red) + " red";
            if (i < 2)
                QVERIFY2(white >= 5 && red == 0, counts);
            else
                QVERIFY2(red >= 5 && white == 0, counts);
        }
        // The monitor picture is drawn over the background.
        const QColor screen = probe(grab, scene.display(0)->frame(), QPointF(20, 40), h);
        QVERIFY(near(screen, QColor(0x3b, 0x74, 0xab), 30));
    }

    // A linked sensor stays on top of its display.
    void sensorAboveDisplay()
    {
        Scene scene({101}, {"a1000000"}, "a1000000=101");
        QVERIFY(scene.shown());
        const QImage grab = scene.view->grab().toImage();
        QCOMPARE(probe(grab, scene.sensor(0)->frame(), QPointF(2.5, 7.5), scene.view->height()),
                 QColor(228, 108, 10));
    }

    // Six displays do not fit 600 wide: the view grows until the whole row
    // shows, the last monitor included.
    void widensToHoldEveryDisplay()
    {
        Scene scene({101, 102, 103, 104, 105, 106}, {}, QString());
        QVERIFY(scene.shown());
        QTRY_COMPARE(scene.view->width(), 860);
        QCOMPARE(scene.controller.viewSize(), QSizeF(860, 400));
        const QImage grab = scene.view->grab().toImage();
        QCOMPARE(grab.width(), 860);
        const QColor screen(0x3b, 0x74, 0xab);
        QVERIFY(near(probe(grab, scene.display(0)->frame(), QPointF(20, 40), 400), screen, 30));
        QVERIFY(near(probe(grab, scene.display(5)->frame(), QPointF(100, 40), 400), screen, 30));
    }

    // The mark of a mounting offset is drawn beside the ID, never over it.
    void mountingMarkBesideTheId()
    {
        constexpr double viewHeight = 100;
        const auto paint = [&](int offset) {
            QImage image(80, int(viewHeight), QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            item_painter::SensorLook look;
            look.frame = QRectF(10, 10, layout::kSensorWidth, layout::kSensorHeight);
            look.sensorIDStr = QStringLiteral("1a000000");
            look.orientaitonValue = 1;
            look.mountingOffset = offset;
            item_painter::paintSensorItem(painter, look, viewHeight);
            return image;
        };
        const QImage plain = paint(0);
        const QImage mounted = paint(90);
        QVERIFY2(plain != mounted, "no mounting mark drawn");
        const QRect strip =
            layout::toTopLeft(layout::inItem(QRectF(10, 10, layout::kSensorWidth, layout::kSensorHeight),
                                             layout::kSensorStrip),
                              viewHeight)
                .toAlignedRect();
        QCOMPARE(mounted.copy(strip), plain.copy(strip));
    }

    // Not a check: a picture of the whole window with a sample scene, for
    // people to look at.
    void screenshot()
    {
        Scene scene({101, 102, 103}, {"a1b20000", "c3d40000", "e5f60000", "0a0b0000"},
                    "a1b20000=101#c3d40000=103#e5f60000=999#0a0b0000=998", false);
        const int values[] = {1, 4, 2, 3};
        for (int i = 0; i < 4; ++i)
            scene.sensor(i)->orientaitonValue = values[i];
        scene.sensor(1)->fromBleFlg = 1;
        scene.sensor(3)->fromBleFlg = 1;
        mounting::setOffset(QStringLiteral("c3d40000"), 90);
        mounting::setOffset(QStringLiteral("0a0b0000"), 270);
        MyCustomWindow window(&scene.controller, scene.view.release());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = QStringLiteral(ORVANE_TEST_BINARY_DIR);
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/main-window.png");
        QVERIFY(window.grab().save(path));
        qInfo("Screenshot of the main window: %s", qPrintable(path));
    }
};

int main(int argc, char** argv) { return view_test::runTests<MainViewRenderingTest>(argc, argv); }

#include "main_view_rendering_test.moc"
