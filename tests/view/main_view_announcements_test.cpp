// What the main view tells a screen reader of the keyboard carry, as the notice
// it shows reads, with two displays (the screen-reader test under Xvfb has one).
#include <QAccessible>
#include <QTest>

#include "chrome/spoken_notice.h"
#include "view_test_support.h"

using view_test::Scene;

namespace {
void press(QWidget* view, const QList<Qt::Key>& keys)
{
    for (Qt::Key key : keys)
        QTest::keyClick(view, key);
}

QString lastNotice(QWidget* view)
{
    const auto* notice = view->findChild<SpokenNotice*>();
    return notice ? notice->text() : QString();
}
} // namespace

Q_DECLARE_METATYPE(QList<Qt::Key>)

class MainViewAnnouncementsTest : public QObject {
    Q_OBJECT
private slots:
    // Displays 101, 102, then sensors a1 (on 101) and b2 (unlinked: an absent c3 keeps 102); the focus
    // starts on display 1.
    void carrySpoken_data()
    {
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("focused"); // the item the focus is on after the keys
        using K = QList<Qt::Key>;
        const QString pickedUp =
            "Sensor b2000000 picked up: choose a display with the arrow keys, Enter links, "
            "Escape cancels";
        QTest::newRow("picked up: the first display chosen")
            << K{Qt::Key_End, Qt::Key_Space} << pickedUp << "Display 1, turned 0°, sensor a1000000";
        QTest::newRow("choosing: the display under the sensor")
            << K{Qt::Key_End, Qt::Key_Space, Qt::Key_Right} << pickedUp << "Display 2, turned 0°, no sensor";
        QTest::newRow("linked") << K{Qt::Key_End, Qt::Key_Space, Qt::Key_Right, Qt::Key_Return}
                                << "Sensor b2000000 linked to display 2"
                                << "Sensor b2000000, USB, on display 2, no report yet";
        QTest::newRow("put back") << K{Qt::Key_End, Qt::Key_Space, Qt::Key_Right, Qt::Key_Escape}
                                  << "Sensor b2000000 put back"
                                  << "Sensor b2000000, USB, on no display, no report yet";
        QTest::newRow("Enter on a display says nothing") << K{Qt::Key_Return} << ""
                                                         << "Display 1, turned 0°, sensor a1000000";
    }
    void carrySpoken()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QString, said);
        QFETCH(QString, focused);
        Scene scene({101, 102}, {"a1000000", "b2000000"}, "a1000000=101#c3000000=102");
        QVERIFY(scene.shown());
        scene.view->setFocus();
        QTRY_VERIFY(scene.view->hasFocus());

        press(scene.view.get(), keys);

        QTRY_COMPARE(lastNotice(scene.view.get()), said);
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(scene.view.get());
        QTRY_VERIFY(view->focusChild());
        QTRY_COMPARE(view->focusChild()->text(QAccessible::Name), focused);
    }

    // The items' actions do what the keys do, and their descriptions say which keys.
    void actionsCarryASensor()
    {
        Scene scene({101, 102}, {"a1000000", "b2000000"}, "a1000000=101#c3000000=102");
        QVERIFY(scene.shown());
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(scene.view.get());
        QAccessibleInterface* sensor = view->child(3);
        QAccessibleInterface* display = view->child(1);
        QVERIFY(sensor->actionInterface());
        QCOMPARE(sensor->actionInterface()->actionNames(), QStringList({"Pick up", "Mounting"}));
        QCOMPARE(display->actionInterface()->actionNames(), QStringList({"Identify"}));
        QVERIFY(!sensor->text(QAccessible::Description).isEmpty());
        QCOMPARE(display->text(QAccessible::Description),
                 QString("Press I to show its number on the monitor"));

        sensor->actionInterface()->doAction("Pick up");
        QTRY_VERIFY(scene.view->hasFocus());
        QCOMPARE(display->actionInterface()->actionNames(), QStringList({"Link", "Identify"}));
        QCOMPARE(display->text(QAccessible::Description),
                 QString("Press Enter to link the carried sensor here"));
        display->actionInterface()->doAction("Link");
        QTRY_COMPARE(lastNotice(scene.view.get()), QString("Sensor b2000000 linked to display 2"));
        QCOMPARE(view_test::storedLinksOnDisk().value("b2000000"), QString("102"));
    }
};

int main(int argc, char** argv) { return view_test::runTests<MainViewAnnouncementsTest>(argc, argv); }
#include "main_view_announcements_test.moc"
