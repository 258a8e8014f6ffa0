// Dragging sensor items onto display items in the real MainView: links,
// stored links in the settings file, swaps and displaced sensors.

#include "view_test_support.h"
#include "view_controller_test_access.h"

using view_test::Scene;
using view_test::storedLinksOnDisk;

namespace {
// Displays 101 and 102 at (170, 106) and (310, 106) in a 600 x 400 view;
// their centres are (230, 166) and (370, 166).
constexpr int kDisplayCentreY = 166;
const QRectF kOnDisplay1(208.5, 144.5, 43, 69);
const QRectF kOnDisplay2(348.5, 144.5, 43, 69);
const QRectF kFirstUnlinked(547, 122, 43, 69);
} // namespace

class MainViewDragTest : public QObject {
    Q_OBJECT
private slots:
    void dropOnFreeDisplay_data()
    {
        QTest::addColumn<int>("cx");
        QTest::addColumn<bool>("links");
        QTest::newRow("centre") << 370 << true;
        QTest::newRow("just inside the left edge") << 311 << true;
        QTest::newRow("on the left edge") << 310 << false;
        QTest::newRow("on the right edge") << 430 << false;
    }
    void dropOnFreeDisplay()
    {
        QFETCH(int, cx);
        QFETCH(bool, links);
        // Display 102 is claimed by an absent sensor, so b2 starts unlinked.
        Scene scene({101, 102}, {"a1000000", "b2000000"}, "a1000000=101#c3000000=102");
        QVERIFY(scene.shown());
        MySensorItem* b = scene.sensor(1);
        QCOMPARE(b->frame(), kFirstUnlinked);

        scene.dragSensorTo(1, cx, kDisplayCentreY);

        const QMap<QString, QString> stored = storedLinksOnDisk();
        if (links) {
            QCOMPARE(b->linkedDisplay, scene.display(1));
            QCOMPARE(scene.display(1)->linkedSensor, b);
            QCOMPARE(stored.value("b2000000"), QString("102"));
            QCOMPARE(int(b->refreshFlg), 1);
            QTRY_COMPARE(b->frame(), kOnDisplay2);
        } else {
            QCOMPARE(b->linkedDisplay, nullptr);
            QVERIFY(!stored.contains("b2000000"));
            QCOMPARE(int(b->refreshFlg), 0);
            QTRY_COMPARE(b->frame(), kFirstUnlinked);
        }
        QCOMPARE(stored.value("a1000000"), QString("101"));
        QVERIFY(!scene.view->draggingFlg);
        QVERIFY(!scene.view->draggingView);
    }

    void dropOnTakenDisplaySwaps()
    {
        Scene scene({101, 102}, {"a1000000", "b2000000"}, "a1000000=101#b2000000=102");
        QVERIFY(scene.shown());
        MySensorItem* a = scene.sensor(0);
        MySensorItem* b = scene.sensor(1);
        QCOMPARE(a->frame(), kOnDisplay1);

        scene.dragSensorTo(0, 370, kDisplayCentreY);

        QCOMPARE(a->linkedDisplay, scene.display(1));
        QCOMPARE(b->linkedDisplay, scene.display(0));
        const QMap<QString, QString> stored = storedLinksOnDisk();
        QCOMPARE(stored.value("a1000000"), QString("102"));
        QCOMPARE(stored.value("b2000000"), QString("101"));
        QCOMPARE(int(a->refreshFlg), 1);
        QCOMPARE(int(b->refreshFlg), 1);
        QTRY_COMPARE(a->frame(), kOnDisplay2);
        QTRY_COMPARE(b->frame(), kOnDisplay1);
    }

    // An unlinked sensor dropped on a taken display: the displaced one takes
    // a display nothing claims, if there is one, else the unlinked row.
    void displacedSensorMoves_data()
    {
        QTest::addColumn<QList<std::uint32_t>>("displays");
        QTest::addColumn<int>("bDisplay");
        QTest::addColumn<QString>("bStored");
        QTest::newRow("no free display") << QList<std::uint32_t>{101, 102} << -1 << QString("");
        QTest::newRow("an unclaimed display") << QList<std::uint32_t>{101, 102, 103} << 2 << QString("103");
    }
    void displacedSensorMoves()
    {
        QFETCH(QList<std::uint32_t>, displays);
        QFETCH(int, bDisplay);
        QFETCH(QString, bStored);
        // a1 waits for display 999, which is not attached.
        Scene scene(displays, {"a1000000", "b2000000", "c3000000"}, "a1000000=999#b2000000=101#c3000000=102");
        QVERIFY(scene.shown());
        MySensorItem* a = scene.sensor(0);
        MySensorItem* b = scene.sensor(1);
        MySensorItem* c = scene.sensor(2);
        QCOMPARE(a->linkedDisplay, nullptr);
        QCOMPARE(b->linkedDisplay, scene.display(0));

        const int display1CentreX = int(scene.display(0)->frame().center().x());
        scene.dragSensorTo(0, display1CentreX, kDisplayCentreY);

        QCOMPARE(a->linkedDisplay, scene.display(0));
        QCOMPARE(c->linkedDisplay, scene.display(1));
        QCOMPARE(b->linkedDisplay, bDisplay < 0 ? nullptr : scene.display(bDisplay));
        QCOMPARE(int(b->refreshFlg), 1);
        const QMap<QString, QString> stored = storedLinksOnDisk();
        QCOMPARE(stored.value("a1000000"), QString("101"));
        // No display for b2 reads as no stored link, whether or not its empty item is still there.
        QCOMPARE(stored.value("b2000000"), bStored);
        QCOMPARE(stored.value("c3000000"), QString("102"));
        if (bDisplay < 0)
            QTRY_COMPARE(b->frame(), kFirstUnlinked);
    }

    void linkedSensorKeepsItsLink_data()
    {
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<int>("refreshFlg");
        QTest::newRow("empty space snaps back") << QPoint(60, 330) << 0;
        QTest::newRow("its own display") << QPoint(250, 150) << 1;
    }
    void linkedSensorKeepsItsLink()
    {
        QFETCH(QPoint, centre);
        QFETCH(int, refreshFlg);
        Scene scene({101, 102}, {"a1000000"}, "a1000000=101");
        QVERIFY(scene.shown());
        MySensorItem* a = scene.sensor(0);
        const QMap<QString, QString> before = storedLinksOnDisk();

        scene.dragSensorTo(0, centre.x(), centre.y());

        QCOMPARE(a->linkedDisplay, scene.display(0));
        QCOMPARE(int(a->refreshFlg), refreshFlg);
        QCOMPARE(storedLinksOnDisk(), before);
        QTRY_COMPARE(a->frame(), kOnDisplay1);
    }

    // The sensor's link closed while it was dragged: the drop changes nothing.
    void dropOfARemovedSensor()
    {
        Scene scene({101, 102}, {"a1000000", "b2000000"}, "a1000000=101#c3000000=102");
        QVERIFY(scene.shown());
        const QMap<QString, QString> before = storedLinksOnDisk();
        const QPoint from = scene.widgetPoint(QPointF(568, 156));
        const QPoint to = scene.widgetPoint(QPointF(370, kDisplayCentreY));
        QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, from);
        QVERIFY(scene.view->draggingView);
        {
            const std::lock_guard lock(tablesOf(scene.controller).pAccCriticical);
            tablesOf(scene.controller).pSensorArray.removeAt(1);
        }
        QTest::mouseMove(scene.view.get(), to);
        QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, to);

        QCOMPARE(scene.display(1)->linkedSensor, nullptr);
        QCOMPARE(storedLinksOnDisk(), before);
        QVERIFY(!scene.view->draggingView);
    }

    // With four displays taken the unlinked sensor stands clear of the last
    // one, so a click on it (press and release without moving) links nothing.
    void clickOnUnlinkedSensorLinksNothing()
    {
        Scene scene({101, 102, 103, 104}, {"a1000000", "b2000000", "c3000000", "d4000000", "e5000000"},
                    "a1000000=101#b2000000=102#c3000000=103#d4000000=104");
        QVERIFY(scene.shown());
        MySensorItem* e = scene.sensor(4);
        QCOMPARE(e->linkedDisplay, nullptr);
        const QMap<QString, QString> before = storedLinksOnDisk();

        const QPoint centre = scene.widgetPoint(e->frame().center());
        QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, centre);
        QCOMPARE(scene.view->draggingView.get(), e);
        QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, centre);

        QCOMPARE(e->linkedDisplay, nullptr);
        QCOMPARE(scene.display(3)->linkedSensor, scene.sensor(3));
        QCOMPARE(storedLinksOnDisk(), before);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(!e->frame().intersects(scene.display(i)->frame()),
                     qPrintable(QStringLiteral("unlinked sensor drawn over display %1").arg(i + 1)));
    }

    void pressGrabsTheSensorNotTheDisplay()
    {
        Scene scene({101, 102}, {"a1000000"}, "a1000000=101");
        QVERIFY(scene.shown());
        MySensorItem* a = scene.sensor(0);
        const QMap<QString, QString> before = storedLinksOnDisk();

        // On the display's number strip, outside the sensor: nothing to drag.
        const QPoint strip = scene.widgetPoint(QPointF(230, 115));
        QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, strip);
        QVERIFY(!scene.view->draggingFlg);
        QVERIFY(!scene.view->draggingView);
        QTest::mouseMove(scene.view.get(), strip + QPoint(140, 0));
        QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, strip + QPoint(140, 0));
        QCOMPARE(a->linkedDisplay, scene.display(0));
        QCOMPARE(storedLinksOnDisk(), before);

        // On the sensor drawn over that display: the sensor.
        const QPoint onSensor = scene.widgetPoint(QPointF(230, 179));
        QTest::mousePress(scene.view.get(), Qt::LeftButton, {}, onSensor);
        QVERIFY(scene.view->draggingFlg);
        QCOMPARE(scene.view->draggingView.get(), a);
        QCOMPARE(scene.view->dragViewType, int(MainView::DragSensor));

        // While dragging, a redraw keeps the item under the pointer.
        QTest::mouseMove(scene.view.get(), onSensor + QPoint(40, 60));
        scene.view->repaint();
        QCOMPARE(a->frame(), kOnDisplay1.translated(40, -60));

        QTest::mouseRelease(scene.view.get(), Qt::LeftButton, {}, onSensor + QPoint(40, 60));
        QVERIFY(!scene.view->draggingView);
        QTRY_COMPARE(a->frame(), kOnDisplay1);
    }
};

int main(int argc, char** argv) { return view_test::runTests<MainViewDragTest>(argc, argv); }

#include "main_view_drag_test.moc"
