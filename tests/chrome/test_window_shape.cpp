// The main window's shape on a real X server: its corners are cut where the
// content's antialiased rounded corners leave nothing to see, and nowhere
// else, so the edge is not stair-stepped inside what is painted and a click
// on a visible pixel reaches the window.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <memory>

#include "chrome/my_custom_window.h"
#include "core/controller/view_controller.h"
#include "temporary_config_home.h"

class WindowShapeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.use());
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run through the Xvfb harness)");
    }

    void cornersFollowThePaintedRoundedRect()
    {
        ViewController controller(ViewController::Platform{});
        auto* content = new QWidget;
        content->setFixedSize(600, 400);
        MyCustomWindow window(&controller, content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRegion shape = window.mask();
        QVERIFY(!shape.isEmpty());

        // The look: rounded corners of radius 4, painted antialiased.
        QImage look(window.size(), QImage::Format_ARGB32_Premultiplied);
        look.fill(Qt::transparent);
        {
            QPainter painter(&look);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath rounded;
            rounded.addRoundedRect(QRectF(look.rect()), 4, 4);
            painter.fillPath(rounded, Qt::black);
        }
        const int w = window.width();
        const int h = window.height();
        for (int dy = 0; dy < 12; ++dy) {
            for (int dx = 0; dx < 12; ++dx) {
                for (const QPoint p : {QPoint(dx, dy), QPoint(w - 1 - dx, dy), QPoint(dx, h - 1 - dy),
                                       QPoint(w - 1 - dx, h - 1 - dy)}) {
                    const bool painted = qAlpha(look.pixel(p)) > 0;
                    QVERIFY2(shape.contains(p) == painted,
                             qPrintable(QStringLiteral("pixel (%1, %2): painted %3, in the shape %4")
                                            .arg(p.x())
                                            .arg(p.y())
                                            .arg(painted)
                                            .arg(shape.contains(p))));
                }
            }
        }
        QVERIFY(shape.contains(QRect(12, 0, w - 24, h)));
        QVERIFY(shape.contains(QRect(0, 12, w, h - 24)));
    }

private:
    TemporaryConfigHome m_config;
};

QTEST_MAIN(WindowShapeTest)
#include "test_window_shape.moc"
