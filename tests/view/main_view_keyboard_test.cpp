// Linking with the keyboard in the real MainView: the arrows walk the items,
// Space or Enter carries a sensor to a display, Escape puts it back; the
// result is the same link, stored the same way, as a drag gives. Also what a
// screen reader reads of the items.

#include <QAccessible>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>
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

// A value as the settings file on disk holds it.
QString storedOnDisk(const QString& key)
{
    const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kelvora/Orvane.conf");
    return QSettings(path, QSettings::IniFormat).value(key).toString();
}

// The mounting offsets as the settings file on disk holds them.
QString storedOffsetsOnDisk() { return storedOnDisk(QStringLiteral("SensorMountingOffsetList")); }

// A menu as a screen reader reads it: each entry's name, "[x]" or "[ ]" when it
// can be checked, "(off)" when it cannot be chosen.
QStringList readMenu(QMenu* menu)
{
    QStringList entries;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; list && i < list->childCount(); ++i) {
        const QAccessibleInterface* entry = list->child(i);
        const QAccessible::State state = entry->state();
        QString text = entry->text(QAccessible::Name);
        if (state.checkable)
            text += state.checked ? " [x]" : " [ ]";
        if (state.disabled)
            text += " (off)";
        entries.append(text);
    }
    return entries;
}

// Presses keys in the menu that opens next, from inside its own loop, and
// reads every menu the keys show. Whatever is still open at the end is closed.
struct MenuKeys {
    explicit MenuKeys(const QList<Qt::Key>& keys)
    {
        QTimer::singleShot(0, [this, keys] {
            for (Qt::Key key : keys) {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                if (menus.isEmpty() || menus.last() != readMenu(menu)) {
                    menus.append(readMenu(menu));
                    radio.append(!menu->actions().isEmpty() && menu->actions().first()->actionGroup() &&
                                 menu->actions().first()->actionGroup()->isExclusive());
                }
                QTest::keyClick(menu, key);
            }
            while (QWidget* open = QApplication::activePopupWidget()) {
                leftOpen = true;
                open->close();
            }
        });
    }
    QList<QStringList> menus; // each menu shown, in order
    QList<bool> radio; // its entries are one exclusive group
    bool leftOpen = false;
};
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
            << K{Qt::Key_End, Qt::Key_Space, Qt::Key_Right, Qt::Key_Return} << "101"
            << "102";
        QTest::newRow("b2 to display 1 displaces a1") << K{Qt::Key_End, Qt::Key_Space, Qt::Key_Return} << ""
                                                      << "101";
        // b2 then takes the display a1 left, as after a drag.
        QTest::newRow("a1 onto display 2")
            << K{Qt::Key_Down, Qt::Key_Enter, Qt::Key_Right, Qt::Key_Space} << "102"
            << "101";
        QTest::newRow("Escape puts it back")
            << K{Qt::Key_End, Qt::Key_Space, Qt::Key_Right, Qt::Key_Escape, Qt::Key_Return} << "101"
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

    // Displays 101, 102, 103 (centres at x 160, 300, 440); a1 on 101, b2 on 103,
    // c3 unlinked at the right edge. The focus starts on display 1.
    void arrowsFollowTheLayout_data()
    {
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QString>("focused");
        using K = QList<Qt::Key>;
        QTest::newRow("Right along the displays") << K{Qt::Key_Right} << "d:102";
        QTest::newRow("no wrap at the right end")
            << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "d:103";
        QTest::newRow("no wrap at the left end") << K{Qt::Key_Left} << "d:101";
        QTest::newRow("Up from the displays goes nowhere") << K{Qt::Key_Up} << "d:101";
        QTest::newRow("Down to the sensor on the display") << K{Qt::Key_Down} << "s:a1000000";
        QTest::newRow("Down from a sensor goes nowhere") << K{Qt::Key_Down, Qt::Key_Down} << "s:a1000000";
        QTest::newRow("Right along the sensors") << K{Qt::Key_Down, Qt::Key_Right} << "s:b2000000";
        QTest::newRow("on to the unlinked one, no wrap")
            << K{Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "s:c3000000";
        QTest::newRow("Up to the display it is on") << K{Qt::Key_Down, Qt::Key_Right, Qt::Key_Up} << "d:103";
        QTest::newRow("Up from an unlinked sensor: the nearest display")
            << K{Qt::Key_End, Qt::Key_Up} << "d:103";
        QTest::newRow("Down from an empty display: the nearest sensor, the left of two")
            << K{Qt::Key_Right, Qt::Key_Down} << "s:a1000000";
        QTest::newRow("End: the last item") << K{Qt::Key_End} << "s:c3000000";
        QTest::newRow("Home: the first item") << K{Qt::Key_End, Qt::Key_Home} << "d:101";
        QTest::newRow("carrying: along the displays only")
            << K{Qt::Key_Down, Qt::Key_Space, Qt::Key_Right, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right}
            << "d:103";
        QTest::newRow("carrying: End is the last display")
            << K{Qt::Key_Down, Qt::Key_Space, Qt::Key_End} << "d:103";
    }
    void arrowsFollowTheLayout()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QString, focused);
        // e9 claims display 102 (a sensor that is not here), so that c3 stays unlinked.
        Scene scene({101, 102, 103}, {"a1000000", "b2000000", "c3000000"},
                    "a1000000=101#b2000000=103#e9000000=102");
        QVERIFY(scene.shown());
        QVERIFY(!scene.sensor(2)->linkedDisplay);
        scene.view->setFocus();
        QTRY_VERIFY(scene.view->hasFocus());
        press(scene.view.get(), keys);
        QCOMPARE(scene.view->focusedItemKey(), focused);
    }

    void contextMenuLinks()
    {
        Scene scene({101, 102}, {"a1000000"}, "a1000000=101");
        QVERIFY(scene.shown());
        // A right click on the sensor: where it is is marked and not offered.
        {
            MenuKeys keys({Qt::Key_Down, Qt::Key_Return});
            const QPoint at = scene.widgetPoint(scene.sensor(0)->frame().center());
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, scene.view->mapToGlobal(at));
            QApplication::sendEvent(scene.view.get(), &event);
            QCOMPARE(keys.menus, QList<QStringList>(
                                     {{"On display 1 [x] (off)", "Link to display 2", "Mounted turned by"}}));
            QVERIFY(!keys.leftOpen);
        }
        QCOMPARE(storedLinksOnDisk().value("a1000000"), QString("102"));

        // The Menu key opens it for the focused item, now on display 2.
        scene.view->activateWindow();
        scene.view->setFocus();
        QTRY_VERIFY(scene.view->hasFocus());
        // The focus went to the item the first menu was opened on.
        QCOMPARE(scene.view->focusedItemKey(), QString("s:a1000000"));
        MenuKeys keys({Qt::Key_Escape});
        // The platform plugin (xcb, wayland) makes the Menu key this event.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), scene.view->mapToGlobal(QPoint()));
        QApplication::sendEvent(scene.view.get(), &menuKey);
        QCOMPARE(keys.menus,
                 QList<QStringList>({{"On display 2 [x] (off)", "Link to display 1", "Mounted turned by"}}));
        QVERIFY(!keys.leftOpen);
    }

    // Shift+F10, for keyboards without a Menu key: the sensor's menu, its
    // offsets one group of radio items, the chosen one stored.
    void shiftF10OpensTheItemMenu()
    {
        Scene scene({101, 102}, {"a1000000"}, "a1000000=101");
        QVERIFY(scene.shown());
        scene.view->setFocus();
        QTRY_VERIFY(scene.view->hasFocus());
        press(scene.view.get(), {Qt::Key_Down});
        {
            // Down, Down: past the marked display to "Mounted turned by"; Right opens it
            // on 0°; Down, Down: 180°.
            MenuKeys keys(
                {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
            QTest::keyClick(scene.view.get(), Qt::Key_F10, Qt::ShiftModifier);
            QCOMPARE(keys.menus,
                     QList<QStringList>({{"On display 1 [x] (off)", "Link to display 2", "Mounted turned by"},
                                         {"0° [x]", "90° [ ]", "180° [ ]", "270° [ ]"}}));
            QCOMPARE(keys.radio, QList<bool>({false, true}));
            QVERIFY(!keys.leftOpen);
        }
        QCOMPARE(storedOffsetsOnDisk(), QString("a1000000=180"));
        QCOMPARE(storedLinksOnDisk().value("a1000000"), QString("101"));
        QCOMPARE(scene.view->focusedItemKey(), QString("s:a1000000"));

        // Opened again, it shows the stored offset; Escape twice leaves it all as it was.
        {
            MenuKeys keys({Qt::Key_Up, Qt::Key_Right, Qt::Key_Escape, Qt::Key_Escape});
            QTest::keyClick(scene.view.get(), Qt::Key_F10, Qt::ShiftModifier);
            QCOMPARE(keys.menus.value(1), QStringList({"0° [ ]", "90° [ ]", "180° [x]", "270° [ ]"}));
            QVERIFY(!keys.leftOpen);
        }
        QCOMPARE(storedOffsetsOnDisk(), QString("a1000000=180"));

        // On a display: its command by the keys alone, and the menu of its input devices.
        QList<std::uint32_t> asked;
        connect(scene.view.get(), &MainView::identifyRequested, this,
                [&](std::uint32_t n) { asked.append(n); });
        press(scene.view.get(), {Qt::Key_Up, Qt::Key_Right});
        MenuKeys keys({Qt::Key_Down, Qt::Key_Return});
        QTest::keyClick(scene.view.get(), Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(keys.menus, QList<QStringList>({{"Show its number on the monitor",
                                                  "Keep display 2 as it is [ ]", "Touch and pen input"}}));
        QCOMPARE(asked, QList<std::uint32_t>({102}));
        QCOMPARE(scene.view->focusedItemKey(), QString("d:102"));

        // Kept as it is: stored, and the screen reader says so; the entry frees it again.
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(scene.view.get());
        for (bool kept : {true, false}) {
            MenuKeys lock({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
            QTest::keyClick(scene.view.get(), Qt::Key_F10, Qt::ShiftModifier);
            QCOMPARE(lock.menus.value(0).value(1),
                     kept ? QString("Keep display 2 as it is [ ]") : QString("Keep display 2 as it is [x]"));
            QCOMPARE(storedOnDisk("LockedDisplayList"), kept ? QString("102") : QString());
            QCOMPARE(view->child(1)->text(QAccessible::Name).endsWith(", locked"), kept);
        }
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
        press(scene.view.get(), {Qt::Key_End, Qt::Key_Space});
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
