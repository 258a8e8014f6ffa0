// The control interface's arguments, as a script on the session bus may send
// them: Link, SetMountingOffset and Identify with sensor names, display
// numbers and angles from the input, and calls of the wrong shape, against a
// controller with three displays and two sensors. Every call is answered, by
// a reply or an error.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include "core/controller/view_controller.h"
#include "core/sensor_id.h"
#include "dbus/control_service.h"
#include "dbus_delivery.h"
#include "fake_display_backend.h"
#include "fuzz_support.h"

namespace {

constexpr std::int64_t kUids[] = {0x0706050403020100, 0x1A};

struct Orvane {
    FakeDisplayBackend display;
    std::unique_ptr<ViewController> controller;
    std::unique_ptr<ControlService> control;
};

Orvane& orvane()
{
    static const bool started = [] {
        fuzz::settingsFolder();
        fuzz::callToSelf(QString(), QString()); // the application and its bus
        return true;
    }();
    static_cast<void>(started);
    static Orvane o;
    if (!o.controller) {
        ViewController::Platform platform;
        platform.display = &o.display;
        o.controller = std::make_unique<ViewController>(platform);
        o.controller->viewDidLoad();
        QCoreApplication::processEvents();
        o.display.setScreens(FakeDisplayBackend::monitors({11, 22, 33}));
        QCoreApplication::processEvents();
        for (const std::int64_t uid : kUids) {
            RegDeviceParam sensor;
            sensor.uid = uid;
            sensor.instanceId = 1;
            o.controller->CreateSensorDevice(sensor);
        }
        o.control = std::make_unique<ControlService>(o.controller.get(), [](std::uint32_t) { return true; });
        fuzz::check(o.control->publish(QDBusConnection::sessionBus()));
        QCoreApplication::processEvents();
    }
    return o;
}

QString sensorNameOf(fuzz::Input& in)
{
    const QString known = sensorIdString(kUids[in.pick(2)]);
    switch (in.pick(4)) {
    case 0: return known;
    case 1: return known.toUpper();
    case 2: return QLatin1Char(' ') + known + QLatin1Char('\n');
    default: return QString::fromUtf8(in.bytes(40));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    orvane();
    fuzz::Input in(data, size);
    static const char* const kMembers[] = {"Link", "SetMountingOffset", "Identify"};
    static const int kAngles[] = {0, 90, 180, 270, -90, 45, 360};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QDBusConnection::sessionBus().baseService(), QLatin1String(ControlService::objectPath),
        QLatin1String(ControlService::interfaceName), in.text(kMembers));
    for (unsigned i = in.pick(4); i > 0; --i) {
        switch (in.pick(5)) {
        case 0: call << sensorNameOf(in); break;
        case 1: call << uint(in.pick(5)); break;
        case 2: call << (in.pick(2) ? kAngles[in.pick(7)] : in.take<int>()); break;
        case 3: call << in.take<uint>(); break;
        default: call << QVariant::fromValue(fuzz::variantOf(in, 1)); break;
        }
    }
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    fuzz::check(reply.type() == QDBusMessage::ReplyMessage ||
                (reply.type() == QDBusMessage::ErrorMessage && !reply.errorMessage().isEmpty()));
    QCoreApplication::processEvents();
    return 0;
}
