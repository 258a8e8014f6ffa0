// The display item's "Touch and pen input" menu on the real QMenu: what it
// lists and ticks, and what choosing an entry stores and asks of the desktop.
#include <QMenu>

#include "core/input_mappings.h"
#include "platform/input_mapper.h"
#include "view/input_devices_menu.h"
#include "view_test_support.h"

namespace {

class TwoMonitors : public DisplayBackend {
public:
    QString name() const override { return QStringLiteral("two monitors"); }
    QList<DisplayInfo> screens() override
    {
        DisplayInfo left, right;
        left.number = 101;
        left.connector = QStringLiteral("DP-1");
        right.number = 102;
        right.connector = QStringLiteral("DP-2");
        return {left, right};
    }

protected:
    int startRotation(std::uint32_t, int) override { return 0; }
};

class RecordingInputMapper : public InputMapper {
public:
    QString name() const override { return QStringLiteral("recording"); }
    bool takesMappings() const override { return takes; }
    QList<InputDevice> devices() const override
    {
        return {{QStringLiteral("Wacom One Pen"), QStringLiteral("11"), true, true},
                {QStringLiteral("ELAN Touchscreen"), QStringLiteral("12"), true, false},
                {QStringLiteral("USB Mouse"), QStringLiteral("7"), false, false}};
    }
    void map(const InputDevice& device, const DisplayInfo& output) override
    {
        calls << QStringLiteral("map %1 to %2").arg(device.name, output.connector);
    }
    void clear(const InputDevice& device) override { calls << QStringLiteral("clear %1").arg(device.name); }

    bool takes = true;
    QStringList calls;
};

// The submenu's entries: name, "[x]" or "[ ]" when checkable, "(off)" when disabled.
QStringList entriesOf(QMenu& menu)
{
    QStringList entries;
    const QList<QAction*> top = menu.actions();
    if (top.size() != 1 || !top.first()->menu())
        return {QStringLiteral("(no submenu)")};
    for (const QAction* action : top.first()->menu()->actions())
        entries << action->text() + (action->isCheckable() ? (action->isChecked() ? " [x]" : " [ ]") : "") +
                       (action->isEnabled() ? "" : " (off)");
    return entries;
}

QAction* entryNamed(QMenu& menu, const QString& name)
{
    for (QAction* action : menu.actions().first()->menu()->actions())
        if (action->text() == name)
            return action;
    return nullptr;
}

} // namespace

class InputDevicesMenuTest : public QObject {
    Q_OBJECT
private slots:
    void listsTheAbsoluteDevicesAndTiesTheChosenOne()
    {
        settings::write(settings::InputDeviceDisplayList, QStringList());
        input_mappings::forgetCached();
        TwoMonitors display;
        RecordingInputMapper mapper;
        ViewController::Platform platform;
        platform.display = &display;
        platform.inputMapper = &mapper;
        ViewController controller(platform);

        QMenu first;
        addInputDevicesMenu(first, controller, 102);
        QCOMPARE(first.actions().first()->text(), QStringLiteral("Touch and pen input"));
        QCOMPARE(entriesOf(first), QStringList({"Wacom One Pen [ ]", "ELAN Touchscreen [ ]"}));
        entryNamed(first, QStringLiteral("Wacom One Pen"))->trigger();
        QCOMPARE(mapper.calls, QStringList({"map Wacom One Pen to DP-2"}));
        QCOMPARE(settings::read(settings::InputDeviceDisplayList).toStringList(),
                 QStringList({"102:Wacom One Pen"}));

        // Ticked on its display, not on the other; unticked, it is untied.
        QMenu other;
        addInputDevicesMenu(other, controller, 101);
        QCOMPARE(entriesOf(other), QStringList({"Wacom One Pen [ ]", "ELAN Touchscreen [ ]"}));
        QMenu again;
        addInputDevicesMenu(again, controller, 102);
        QCOMPARE(entriesOf(again), QStringList({"Wacom One Pen [x]", "ELAN Touchscreen [ ]"}));
        entryNamed(again, QStringLiteral("Wacom One Pen"))->trigger();
        QCOMPARE(mapper.calls.last(), QStringLiteral("clear Wacom One Pen"));
        QVERIFY(settings::read(settings::InputDeviceDisplayList).toStringList().isEmpty());

        // A pointer a script tied is listed where it belongs, so that it can be untied.
        QCOMPARE(controller.MapInputDevice(QStringLiteral("7"), 101), InputMapResult::Done);
        QMenu withMouse;
        addInputDevicesMenu(withMouse, controller, 101);
        QCOMPARE(entriesOf(withMouse),
                 QStringList({"Wacom One Pen [ ]", "ELAN Touchscreen [ ]", "USB Mouse [x]"}));
    }

    void saysSoWhereTheDesktopTakesNoMapping()
    {
        RecordingInputMapper mapper;
        mapper.takes = false;
        ViewController::Platform platform;
        platform.inputMapper = &mapper;
        ViewController controller(platform);
        QMenu menu;
        addInputDevicesMenu(menu, controller, 101);
        QCOMPARE(entriesOf(menu),
                 QStringList({"This desktop does not take a mapping of input to a display (off)"}));
    }
};

int main(int argc, char** argv) { return view_test::runTests<InputDevicesMenuTest>(argc, argv); }
#include "input_devices_menu_test.moc"
