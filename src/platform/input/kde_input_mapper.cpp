/*
 * Keeps a list of KWin's touch and tablet devices and tells KWin which output each is to follow,
 * all over D-Bus. The list fills from the first query and from the deviceAdded signal; both lead
 * to readDevice, which enters a device only once its properties have arrived. Until then devices()
 * may return fewer than KWin has, and devicesChanged tells when to look again. map and clear share
 * setOutputName and differ only in the name they send.
 */
#include "platform/input/kde_input_mapper.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRegularExpression>

#include "platform/input/input_log.h"
#include "platform/log_safe.h"

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kManagerPath = QStringLiteral("/org/kde/KWin/InputDevice");
const QString kManagerInterface = QStringLiteral("org.kde.KWin.InputDeviceManager");
const QString kDeviceInterface = QStringLiteral("org.kde.KWin.InputDevice");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A sysName goes into an object path: only the characters a path element may hold.
bool isPathElement(const QString& sysName)
{
    static const QRegularExpression element(QStringLiteral("^[A-Za-z0-9_]+$"));
    return element.match(sysName).hasMatch();
}

QString devicePath(const QString& sysName) { return kManagerPath + QLatin1Char('/') + sysName; }

} // namespace

KdeInputMapper::KdeInputMapper(QDBusConnection bus) : m_bus(std::move(bus))
{
    // Subscribed before the list is asked for, so that a device plugged in between is not missed;
    // one reported both ways is read twice but kept once, under its sysName. SLOT names are
    // matched as text at run time, so renaming a slot needs a change here too.
    m_bus.connect(kService, kManagerPath, kManagerInterface, QStringLiteral("deviceAdded"), this,
                  SLOT(deviceAdded(QString)));
    m_bus.connect(kService, kManagerPath, kManagerInterface, QStringLiteral("deviceRemoved"), this,
                  SLOT(deviceRemoved(QString)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kManagerPath, kProperties, QStringLiteral("Get"));
    call << kManagerInterface << QStringLiteral("devicesSysNames");
    // The mapper is the watcher's parent, so a reply that comes after its destruction runs
    // nothing.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            qCInfo(lcInput, "KDE: KWin lists no input devices: %s", qPrintable(reply.error().message()));
            return;
        }
        // Get returns the property wrapped in a variant, which has to come off before the list can
        // be read.
        for (const QString& sysName : reply.value().variant().toStringList())
            readDevice(sysName);
    });
}

void KdeInputMapper::deviceAdded(const QString& sysName) { readDevice(sysName); }

void KdeInputMapper::deviceRemoved(const QString& sysName)
{
    // KWin also reports devices that were never listed, being neither touch nor tablet; their
    // removal changes nothing and is not announced.
    if (m_devices.remove(sysName) > 0)
        emit devicesChanged();
}

// Asks for all properties in one call and returns before the answer is there. Reading a known
// sysName again replaces its entry.
void KdeInputMapper::readDevice(const QString& sysName)
{
    if (!isPathElement(sysName)) {
        qCWarning(lcInput, "KDE: KWin's input device \"%s\" has no usable name",
                  qPrintable(logSafe(sysName)));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, devicePath(sysName), kProperties, QStringLiteral("GetAll"));
    call << kDeviceInterface;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sysName](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *w;
        if (reply.isError()) {
            qCInfo(lcInput, "KDE: input device %s: %s", qPrintable(sysName),
                   qPrintable(reply.error().message()));
            return;
        }
        const QVariantMap properties = reply.value();
        // A property missing from the reply counts as false. A device with both is listed as a
        // tablet.
        const bool touch = properties.value(QStringLiteral("touch")).toBool();
        const bool tablet = properties.value(QStringLiteral("tabletTool")).toBool();
        if (!touch && !tablet)
            return;
        InputDevice device;
        device.name = properties.value(QStringLiteral("name")).toString();
        device.id = sysName;
        device.absolute = true;
        device.tablet = tablet;
        m_devices.insert(sysName, device);
        qCDebug(lcInput, "KDE: input device %s \"%s\"", qPrintable(sysName),
                qPrintable(logSafe(device.name)));
        emit devicesChanged();
    });
}

// An empty outputName withdraws the mapping. The outcome is only logged: the caller does not learn
// of a refusal.
void KdeInputMapper::setOutputName(const InputDevice& device, const QString& outputName)
{
    if (!isPathElement(device.id))
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, devicePath(device.id), kProperties, QStringLiteral("Set"));
    // Set takes a variant as its last argument; a bare string would go out with another signature.
    call << kDeviceInterface << QStringLiteral("outputName") << QVariant::fromValue(QDBusVariant(outputName));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Captures copies, since the caller's references may be gone when the reply arrives.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [device, outputName](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<> reply = *w;
                if (reply.isError())
                    qCWarning(lcInput, "KDE: KWin did not map input device \"%s\": %s",
                              qPrintable(logSafe(device.name)), qPrintable(reply.error().message()));
                else if (outputName.isEmpty())
                    qCInfo(lcInput, "KDE: input device \"%s\" (%s) covers every output again",
                           qPrintable(logSafe(device.name)), qPrintable(device.id));
                else
                    qCInfo(lcInput, "KDE: input device \"%s\" (%s) mapped to output %s",
                           qPrintable(logSafe(device.name)), qPrintable(device.id),
                           qPrintable(logSafe(outputName)));
            });
}

void KdeInputMapper::map(const InputDevice& device, const DisplayInfo& output)
{
    // KWin is given the connector's name, not the vendor, product and serial.
    setOutputName(device, output.connector);
}

void KdeInputMapper::clear(const InputDevice& device) { setOutputName(device, QString()); }
