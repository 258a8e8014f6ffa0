// Linking with the keyboard in the real MainView: the arrows walk the items,
// Space or Enter carries a sensor to a display, Escape puts it back; the
// result is the same link, stored the same way, as a drag gives. Also what a
// screen reader reads of the items.

#include <QAccessible>
#include <QMenu>
#include <QTimer>

#include "core/mounting_offsets.h"
#include "view/main_view_accessible.h"
#include "view_test_support.h"

using view_test::Scene;
using view_test::storedLinksOnDisk;

namespace {
void press(QWidget* view, const QList<Qt::Key>& keys)
{
    for (Qt::Key key : keys)
        QTest::keyClick(view, key);
}
} // namespace

Q_DECLARE_METATYPE(QList<Qt::Key>)

class MainViewKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    // Displays 101, 102 come first, then sensors a1 (on 101) and b2 (unlinked).
    void keysLinkLikeADrop_data()
    {
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QString>("a1");
        QTest::addColumn<QString>("b2");
        using K = QList<Qt::Key>;
        QTest::newRow("b2 to display 2")
            << K{Qt::Key_Left, Qt::Key_Space, Qt::Key_Right, Qt::Key_Return} << "101"
            << "102";
        QTest::newRow("b2 to display 1 displaces a1") << K{Qt::Key_Left, Qt::Key_Space, Qt::Key_Return} << ""
                                                      << "101";
        // b2 then takes the display a1 left, as after a drag.
        QTest::newRow("a1 onto display 2, wrapping")
            << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_Enter, Qt::Key_Left, Qt::Key_Space} << "102"
            << "101";
        QTest::newRow("Escape puts it back")
            << K{Qt::Key_Left, Qt::Key_Space, Qt::Key_Right, Qt::Key_Escape, Qt::Key_Return} << "101"
            << "";
        QTest::newRow("Enter on a display carries nothing")
            << K{Qt::Key_Return, Qt::Key_Right, Qt::Key_Return} << "101"
            << "";
    }
    void keysLinkLikeADrop()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QString, a1);
        QFETCH(QString, b2);
        Scene scene({101, 102}, {"a1000000", "b2000000"}, "a1000000=101#c3000000=102");
        QVERIFY(scene.shown());
        scene.view->setFocus();
        QTRY_VERIFY(scene.view->hasFocus());
        QCOMPARE(scene.view->focusedItemKey(), QString("d:101"));

        press(scene.view.get(), keys);

        const QMap<QString, QString> stored = storedLinksOnDisk();
        QCOMPARE(stored.value("a1000000"), a1);
        QCOMPARE(stored.value("b2000000"), b2);
        const auto displayOf = [&](int sensor) {
            MyDisplayItem* d = scene.sensor(sensor)->linkedDisplay;
            return d ? QString::number(d->deviceID) : QString();
        };
        QCOMPARE(displayOf(0), a1);
        QCOMPARE(displayOf(1), b2);
    }

    void contextMenuLinks()
    {
        Scene scene({101, 102}, {"a1000000"}, "a1000000=101");
        QVERIFY(scene.shown());
        QStringList entries;
        // The menu runs its own loop: pick its second entry from inside it.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                entries.append(action->text());
            menu->actions().at(1)->trigger();
            menu->close();
        });
        const QPoint at = scene.widgetPoint(scene.sensor(0)->frame().center());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, scene.view->mapToGlobal(at));
        QApplication::sendEvent(scene.view.get(), &event);

        QCOMPARE(entries, QStringList({"Link to display 1", "Link to display 2", "Mounted turned by"}));
        QCOMPARE(storedLinksOnDisk().value("a1000000"), QString("102"));

        // The Menu key opens it for the focused item; its submenu stores the mounting.
        scene.view->activateWindow();
        scene.view->setFocus();
        QTRY_VERIFY(scene.view->hasFocus());
        // The focus went to the item the first menu was opened on.
        QCOMPARE(scene.view->focusedItemKey(), QString("s:a1000000"));
        QStringList angles;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QMenu* mounted = menu->actions().at(2)->menu();
            QVERIFY(mounted);
            for (QAction* action : mounted->actions())
                angles.append(action->text() + (action->isChecked() ? "*" : ""));
            mounted->actions().at(2)->trigger();
            menu->close();
        });
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), scene.view->mapToGlobal(QPoint()));
        QApplication::sendEvent(scene.view.get(), &key);
        QCOMPARE(angles, QStringList({"0°*", "90°", "180°", "270°"}));
        QCOMPARE(mounting::offsetOf("a1000000"), 180);
    }

    void itemsAsAScreenReaderReadsThem()
    {
        Scene scene({101, 102}, {"a1000000", "b2000000"}, "a1000000=101#c3000000=102");
        scene.sensor(0)->orientaitonValue = 4; // 270 degrees
        scene.sensor(1)->fromBleFlg = 1;
        // The display then turns by more than the sensor reports: the name says why.
        QVERIFY(mounting::setOffset(QStringLiteral("a1000000"), 90));
        QVERIFY(scene.shown());
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(scene.view.get());
        QVERIFY(view);
        QCOMPARE(view->role(), QAccessible::List);
        QStringList names;
        for (int i = 0; i < view->childCount(); ++i) {
            QAccessibleInterface* item = view->child(i);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(view->indexOfChild(item), i);
            QVERIFY(scene.view->rect().contains(scene.view->mapFromGlobal(item->rect().center())));
            names.append(item->text(QAccessible::Name));
        }
        QCOMPARE(names,
                 QStringList({"Display 1, turned 0°, sensor a1000000", "Display 2, turned 0°, no sensor",
                              "Sensor a1000000, USB, on display 1, reports 270°, mounted turned 90°",
                              "Sensor b2000000, Bluetooth, on no display, no report yet"}));

        scene.view->setFocus();
        QTRY_VERIFY(scene.view->hasFocus());
        press(scene.view.get(), {Qt::Key_Left, Qt::Key_Space});
        QAccessibleInterface* carried = view->child(3);
        QVERIFY(carried->state().selected);
        QVERIFY(view->child(0)->state().focused); // b2 is unlinked: display 1 is chosen first
        QCOMPARE(view->focusChild(), view->child(0));
    }

    void iAsksWhichMonitorADisplayIs()
    {
        Scene scene({101, 102}, {}, "");
        QVERIFY(scene.shown());
        scene.view->setFocus();
        QTRY_VERIFY(scene.view->hasFocus());
        QList<std::uint32_t> asked;
        connect(scene.view.get(), &MainView::identifyRequested, this,
                [&](std::uint32_t n) { asked.append(n); });
        press(scene.view.get(), {Qt::Key_I, Qt::Key_Right, Qt::Key_I});
        QCOMPARE(asked, QList<std::uint32_t>({101, 102}));

        // The pointer resting on display 2 asks once; moving within it asks nothing more.
        asked.clear();
        const QPoint centre = scene.widgetPoint(scene.display(1)->frame().center());
        QTest::mouseMove(scene.view.get(), centre);
        QTest::mouseMove(scene.view.get(), centre + QPoint(3, 3));
        QTRY_COMPARE(asked, QList<std::uint32_t>({102}));
        QTest::qWait(1000);
        QCOMPARE(asked, QList<std::uint32_t>({102}));
    }
};

int main(int argc, char** argv) { return view_test::runTests<MainViewKeyboardTest>(argc, argv); }

#include "main_view_keyboard_test.moc"
