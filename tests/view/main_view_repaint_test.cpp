// What a redraw request repaints in the real MainView: nothing when nothing
// visible changed, only the changed item's area when one did, and one paint
// per frame interval for a stream of requests.
#include <QElapsedTimer>
#include <QPaintEvent>

#include "core/layout_geometry.h"
#include "view_test_support.h"
#include "view_controller_test_access.h"

using view_test::Scene;

namespace {

// Records the paint events a widget gets.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

// Lets queued redraws, the frame timer and the paints they start run.
void settle(int ms = 100) { QTest::qWait(ms); }

} // namespace

class MainViewRepaintTest : public QObject {
    Q_OBJECT
private slots:
    void unchangedSceneIsNotRepainted()
    {
        Scene scene({101, 102}, {"a1000000", "b2000000"}, "a1000000=101");
        QVERIFY(scene.shown());
        settle();
        PaintRecorder paints(scene.view.get());

        // A sensor repeating the orientation it had, a label refresh: nothing to draw.
        for (int i = 0; i < 5; ++i)
            scene.controller.Redraw();
        settle();
        QCOMPARE(paints.regions.size(), 0);
    }

    void changedSensorRepaintsOnlyItsArea()
    {
        Scene scene({101, 102}, {"a1000000", "b2000000"}, "a1000000=101");
        QVERIFY(scene.shown());
        settle();
        PaintRecorder paints(scene.view.get());
        const QRectF unlinked = scene.sensor(1)->frame();

        {
            const std::lock_guard lock(tablesOf(scene.controller).pAccCriticical);
            scene.sensor(1)->orientaitonValue = 2;
        }
        scene.controller.Redraw();
        QTRY_VERIFY(!paints.regions.isEmpty());
        settle();

        QRegion painted;
        for (const QRegion& region : paints.regions)
            painted += region;
        const QRect sensorArea = layout::toTopLeft(unlinked, scene.view->height()).toAlignedRect();
        QVERIFY2(painted.contains(sensorArea), "the changed sensor is repainted");
        QVERIFY2(painted.boundingRect().width() < scene.view->width() / 4,
                 "the rest of the view is left alone");
        QVERIFY(!painted.intersects(
            layout::toTopLeft(scene.display(0)->frame(), scene.view->height()).toAlignedRect()));
    }

    // The first change paints at once, the second starts the frame timer, the
    // third waits for it: each sensor is repainted, the last with the others.
    void everyChangeOfOneFrameIntervalIsPainted()
    {
        Scene scene({101}, {"a1000000", "b2000000", "c3000000", "d4000000"}, "a1000000=101");
        QVERIFY(scene.shown());
        settle();
        PaintRecorder paints(scene.view.get());
        for (int i = 1; i <= 3; ++i) {
            {
                const std::lock_guard lock(tablesOf(scene.controller).pAccCriticical);
                scene.sensor(i)->orientaitonValue = 2;
            }
            scene.controller.Redraw();
            QCoreApplication::processEvents();
        }
        settle();

        QRegion painted;
        for (const QRegion& region : paints.regions)
            painted += region;
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(painted.contains(
                         layout::toTopLeft(scene.sensor(i)->frame(), scene.view->height()).toAlignedRect()),
                     qPrintable(QStringLiteral("sensor %1 is repainted").arg(i)));
        QVERIFY(paints.regions.size() <= 3);
    }

    void streamOfChangesIsPaintedOncePerFrame()
    {
        Scene scene({101}, {"a1000000", "b2000000"}, "a1000000=101");
        QVERIFY(scene.shown());
        settle();
        PaintRecorder paints(scene.view.get());

        // 25 changes 2 ms apart: about 50 ms, so three or four frames at 60 Hz.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 25; ++i) {
            {
                const std::lock_guard lock(tablesOf(scene.controller).pAccCriticical);
                scene.sensor(1)->orientaitonValue = 1 + i % 4;
            }
            scene.controller.Redraw();
            QTest::qWait(2);
        }
        const qint64 spent = clock.elapsed();
        settle();
        QVERIFY(!paints.regions.isEmpty());
        QVERIFY2(paints.regions.size() <= spent / 16 + 2,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(paints.regions.size()).arg(spent)));
        // The last change is what the view shows.
        QCOMPARE(scene.sensor(1)->orientaitonValue, 1);
    }
};

int main(int argc, char** argv) { return view_test::runTests<MainViewRepaintTest>(argc, argv); }
#include "main_view_repaint_test.moc"
