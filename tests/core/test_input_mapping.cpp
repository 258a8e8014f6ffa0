// Input devices tied to a display: stored by the display's number, made again
// at start, after every layout change and when the device comes; nothing
// written while nothing is tied. Over a recording input mapper.
#include "controller_fixture.h"
#include "core/input_mappings.h"
#include "platform/input_mapper.h"

namespace {

// Ties input devices to displays through the controller and compares two traces: the calls a
// recording mapper receives and the list in the settings. The fixture empties the settings and the
// cache, starts a controller over the mapper with monitors 11 and 22, and then clears the record.
// From there a start, a layout change, a finished turn or a devicesChanged signal makes the
// controller map the tied devices again.
class RecordingInputMapper : public InputMapper {
public:
    QString name() const override { return QStringLiteral("recording"); }
    bool takesMappings() const override { return m_takes; }
    QList<InputDevice> devices() const override { return m_devices; }
    // The connector is recorded, not the number, so a test sees which monitor the stored number
    // was resolved to.
    void map(const InputDevice& device, const DisplayInfo& output) override
    {
        calls << QStringLiteral("map %1 to %2").arg(device.name, output.connector);
    }
    void clear(const InputDevice& device) override { calls << QStringLiteral("clear %1").arg(device.name); }

    void setDevices(const QList<InputDevice>& devices)
    {
        m_devices = devices;
        // Emitted even when the list is the same, which lets a test play a device that comes
        // again.
        emit devicesChanged();
    }
    void setTakesMappings(bool takes) { m_takes = takes; }

    QStringList calls;

private:
    QList<InputDevice> m_devices{{QStringLiteral("Wacom One Pen"), QStringLiteral("11"), true, true},
                                 {QStringLiteral("USB Mouse"), QStringLiteral("7"), false, false}};
    bool m_takes = true;
};

class InputMappingTest : public ControllerTest {
protected:
    void SetUp() override
    {
        // Store and cache are both emptied before the controllers are made, or ties left by an
        // earlier test would be made again here.
        settings::write(settings::InputDeviceDisplayList, QStringList());
        input_mappings::forgetCached();
        ControllerTest::SetUp();
        restart();
        attach({11, 22});
        mapper.calls.clear();
    }

    // A fresh controller with the mapper, as at a new start.
    void restart()
    {
        // The old controller goes first: assigning over it would build the new one while the old
        // one still holds the same display.
        controller.reset();
        ViewController::Platform platform;
        platform.display = &display;
        platform.inputMapper = &mapper;
        controller = std::make_unique<ViewController>(platform);
        controller->viewDidLoad();
        drain();
    }

    static QStringList storedInputs()
    {
        return settings::read(settings::InputDeviceDisplayList).toStringList();
    }

    RecordingInputMapper mapper;
};

const QString kPen = QStringLiteral("Wacom One Pen");

TEST_F(InputMappingTest, NothingIsWrittenWhileNothingIsTied)
{
    attach({11, 22, 33});
    mapper.setDevices(mapper.devices());
    restart();
    drain();
    EXPECT_TRUE(mapper.calls.isEmpty());
    EXPECT_TRUE(storedInputs().isEmpty());
}

TEST_F(InputMappingTest, ATiedDeviceFollowsEveryLayoutChangeAndEveryStart)
{
    // FakeDisplayBackend names its monitors by their place, "FAKE-0", "FAKE-1", ...
    ASSERT_EQ(controller->MapInputDevice(kPen, 22), InputMapResult::Done);
    EXPECT_EQ(mapper.calls, QStringList({"map Wacom One Pen to FAKE-1"}));
    EXPECT_EQ(storedInputs(), QStringList({"22:Wacom One Pen"}));

    // 22 now stands first, so its connector changes from FAKE-1 to FAKE-0 while the stored number
    // stays valid.
    attach({22, 11}); // another layout
    EXPECT_EQ(mapper.calls.last(), QStringLiteral("map Wacom One Pen to FAKE-0"));
    EXPECT_EQ(mapper.calls.size(), 2);
    mapper.setDevices(mapper.devices()); // the device came again
    EXPECT_EQ(mapper.calls.size(), 3);
    controller->myReserved_fun(22, 90); // a turn made
    drain();
    EXPECT_EQ(mapper.calls.size(), 4);
    mapper.calls.clear();
    restart();
    EXPECT_EQ(mapper.calls, QStringList({"map Wacom One Pen to FAKE-0"}));

    ASSERT_EQ(controller->ClearInputDevice(kPen), InputMapResult::Done);
    EXPECT_EQ(mapper.calls.last(), QStringLiteral("clear Wacom One Pen"));
    EXPECT_TRUE(storedInputs().isEmpty());
}

TEST_F(InputMappingTest, ADeviceNamedByItsIdIsStoredByItsNameAndBelongsToOneDisplay)
{
    ASSERT_EQ(controller->MapInputDevice(QStringLiteral("7"), 11), InputMapResult::Done);
    ASSERT_EQ(controller->MapInputDevice(QStringLiteral("USB Mouse"), 22), InputMapResult::Done);
    // One entry is left: "7" was resolved to USB Mouse, and the second tie replaced 11 with 22
    // under that name.
    EXPECT_EQ(storedInputs(), QStringList({"22:USB Mouse"}));
    ASSERT_EQ(controller->ClearInputDevice(QStringLiteral("7")), InputMapResult::Done);
    EXPECT_TRUE(storedInputs().isEmpty());
}

TEST_F(InputMappingTest, ATieWaitsForItsDisplayAndItsDevice)
{
    // Neither tie can be made yet: display 33 is not attached, and the mapper has no Goodix Touch.
    // Once 33 comes as the third monitor, only the pen is mapped, to FAKE-2.
    settings::write(settings::InputDeviceDisplayList, QStringList({"33:Wacom One Pen", "11:Goodix Touch"}));
    input_mappings::forgetCached();
    restart();
    EXPECT_TRUE(mapper.calls.isEmpty());
    attach({11, 22, 33});
    EXPECT_EQ(mapper.calls, QStringList({"map Wacom One Pen to FAKE-2"}));
    // A stored device that is not attached is untied by its name.
    EXPECT_EQ(controller->ClearInputDevice(QStringLiteral("Goodix Touch")), InputMapResult::Done);
    EXPECT_EQ(storedInputs(), QStringList({"33:Wacom One Pen"}));
}

TEST_F(InputMappingTest, RefusalsChangeNothing)
{
    EXPECT_EQ(controller->MapInputDevice(QStringLiteral("No such pen"), 11), InputMapResult::UnknownDevice);
    EXPECT_EQ(controller->MapInputDevice(kPen, 99), InputMapResult::UnknownDisplay);
    // The pen is attached but tied to nothing, and that too is answered with UnknownDevice.
    EXPECT_EQ(controller->ClearInputDevice(kPen), InputMapResult::UnknownDevice);
    mapper.setTakesMappings(false);
    EXPECT_EQ(controller->MapInputDevice(kPen, 11), InputMapResult::NotTaken);
    EXPECT_TRUE(mapper.calls.isEmpty());
    EXPECT_TRUE(storedInputs().isEmpty());
}

TEST(InputMappingsStoredForm, NamesKeepEveryCharacterAndBadItemsAreLeftOut)
{
    // The number stands before the first colon, so the colon inside the name must survive the
    // split. 4294967295 is the largest 32-bit display number.
    const input_mappings::Map map{{QStringLiteral("Pen: \"A\", tip"), 4294967295u},
                                  {QStringLiteral("触摸屏"), 7u}};
    settings::write(settings::InputDeviceDisplayList, input_mappings::format(map));
    const QStringList read = settings::read(settings::InputDeviceDisplayList).toStringList();
    EXPECT_EQ(input_mappings::format(input_mappings::parse(read)), input_mappings::format(map));
    // Left out are a number that is no number, an empty one, an empty name, a missing colon and a
    // negative number.
    EXPECT_EQ(
        input_mappings::format(input_mappings::parse({"x:Pen", ":Pen", "12:", "12", "-1:Pen", "3:Touch"})),
        QStringList({"3:Touch"}));
}

} // namespace
