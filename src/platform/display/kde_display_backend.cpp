#include "platform/display/kde_display_backend.h"

#include <algorithm>
#include <cstring>

#include "platform/angle_mapping.h"
#include "platform/display_log.h"
#include "platform/display/display_number.h"
#include "platform/display/edid_identity.h"
#include "platform/display/monitor_bounds.h"
#include "platform/rotate_result.h"
#include "platform/display/turn_layout.h"

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#include "platform/log_safe.h"
#include <wayland-client.h>

namespace {

constexpr std::uint32_t kDeviceVersion = 2;
constexpr std::uint32_t kManagementVersion = 3;

using Backend = KdeDisplayBackend;

QString text(const char* s) { return QString::fromUtf8(s ? s : ""); }

// ---- modes ----
Backend::Mode* modeOf(void* data) { return static_cast<Backend::Mode*>(data); }
void modeSize(void* data, kde_output_device_mode_v2*, int32_t w, int32_t h)
{
    modeOf(data)->width = w;
    modeOf(data)->height = h;
}
void modeRefresh(void*, kde_output_device_mode_v2*, int32_t) {}
void modePreferred(void*, kde_output_device_mode_v2*) {}
void modeRemoved(void* data, kde_output_device_mode_v2*)
{
    Backend::Mode* m = modeOf(data);
    m->device->owner->onModeRemoved(m);
}
const kde_output_device_mode_v2_listener kModeListener = {modeSize, modeRefresh, modePreferred, modeRemoved};

// ---- devices ----
Backend::Device* deviceOf(void* data) { return static_cast<Backend::Device*>(data); }
void deviceGeometry(void* data, kde_output_device_v2*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char* make, const char* model, int32_t transform)
{
    Backend::Device* d = deviceOf(data);
    d->x = x;
    d->y = y;
    d->make = text(make);
    d->model = text(model);
    d->transform = transform;
}
void deviceCurrentMode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* proxy)
{
    Backend::Device* d = deviceOf(data);
    d->currentMode = nullptr;
    for (const auto& m : d->modes) {
        if (m->proxy == proxy)
            d->currentMode = m.get();
    }
}
void deviceMode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* proxy)
{
    Backend::Device* d = deviceOf(data);
    auto mode = std::make_unique<Backend::Mode>();
    mode->device = d;
    mode->proxy = proxy;
    kde_output_device_mode_v2_add_listener(proxy, &kModeListener, mode.get());
    d->modes.push_back(std::move(mode));
}
void deviceDone(void* data, kde_output_device_v2*)
{
    Backend::Device* d = deviceOf(data);
    d->owner->onDeviceDone(d);
}
void deviceScale(void* data, kde_output_device_v2*, wl_fixed_t factor)
{
    deviceOf(data)->scale = wl_fixed_to_double(factor);
}
void deviceEdid(void* data, kde_output_device_v2*, const char* raw)
{
    deviceOf(data)->edid = QByteArray::fromBase64(QByteArray(raw ? raw : ""));
}
void deviceEnabled(void* data, kde_output_device_v2*, int32_t enabled)
{
    deviceOf(data)->enabled = enabled != 0;
}
void deviceUuid(void* data, kde_output_device_v2*, const char* uuid) { deviceOf(data)->uuid = text(uuid); }
// The EDID carries these too, in the form the other backends use.
void deviceSerialNumber(void*, kde_output_device_v2*, const char*) {}
void deviceEisaId(void*, kde_output_device_v2*, const char*) {}
void deviceCapabilities(void*, kde_output_device_v2*, uint32_t) {}
void deviceOverscan(void*, kde_output_device_v2*, uint32_t) {}
void deviceVrrPolicy(void*, kde_output_device_v2*, uint32_t) {}
void deviceRgbRange(void*, kde_output_device_v2*, uint32_t) {}
void deviceName(void* data, kde_output_device_v2*, const char* name) { deviceOf(data)->name = text(name); }
const kde_output_device_v2_listener kDeviceListener = {
    deviceGeometry,     deviceCurrentMode, deviceMode,      deviceDone,         deviceScale,
    deviceEdid,         deviceEnabled,     deviceUuid,      deviceSerialNumber, deviceEisaId,
    deviceCapabilities, deviceOverscan,    deviceVrrPolicy, deviceRgbRange,     deviceName};

// ---- a configuration's answer ----
void configApplied(void* data, kde_output_configuration_v2*)
{
    *static_cast<Backend::Outcome*>(data) = Backend::Outcome::Applied;
}
void configFailed(void* data, kde_output_configuration_v2*)
{
    *static_cast<Backend::Outcome*>(data) = Backend::Outcome::Failed;
}
const kde_output_configuration_v2_listener kConfigListener = {configApplied, configFailed};

QSize modeSizeOf(const Backend::Device& dev)
{
    return dev.currentMode ? QSize(dev.currentMode->width, dev.currentMode->height) : QSize();
}

} // namespace

DisplayInfo KdeDisplayBackend::identity(const QByteArray& edid, const QString& name, const QString& make,
                                        const QString& model, const QString& uuid)
{
    DisplayInfo d;
    d.connector = name.isEmpty() ? uuid : name;
    if (const auto id = parseEdidIdentity(edid)) {
        d.vendor = id->vendor;
        d.product = id->product;
        d.serial = id->serial;
    } else {
        d.vendor = make;
        d.product = model;
        d.serial = uuid;
    }
    return d;
}

std::unique_ptr<KdeDisplayBackend> KdeDisplayBackend::open(const QByteArray& socketName)
{
    std::unique_ptr<KdeDisplayBackend> backend(new KdeDisplayBackend(socketName));
    if (!backend->connectFirst())
        return nullptr;
    return backend;
}

KdeDisplayBackend::KdeDisplayBackend(const QByteArray& socketName) : WaylandOutputBackend(socketName, "KDE")
{}

KdeDisplayBackend::~KdeDisplayBackend() { releaseObjects(); }

QString KdeDisplayBackend::name() const { return QStringLiteral("kde"); }

QString KdeDisplayBackend::serviceDescription() const
{
    return QStringLiteral("KWin's output management on %1").arg(QString::fromUtf8(socketName()));
}

void KdeDisplayBackend::bindGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                                   std::uint32_t version)
{
    if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0) {
        auto device = std::make_unique<Device>();
        device->owner = this;
        device->registryName = name;
        device->proxy = static_cast<kde_output_device_v2*>(wl_registry_bind(
            registry, name, &kde_output_device_v2_interface, std::min(version, kDeviceVersion)));
        kde_output_device_v2_add_listener(device->proxy, &kDeviceListener, device.get());
        m_devices.push_back(std::move(device));
    } else if (!m_management && std::strcmp(interface, kde_output_management_v2_interface.name) == 0) {
        m_managementName = name;
        m_management = static_cast<kde_output_management_v2*>(wl_registry_bind(
            registry, name, &kde_output_management_v2_interface, std::min(version, kManagementVersion)));
        qCDebug(lcDisplay, "KDE: output management version %u",
                kde_output_management_v2_get_version(m_management));
    }
}

void KdeDisplayBackend::removeGlobal(std::uint32_t name)
{
    if (m_management && name == m_managementName) {
        qCWarning(lcDisplay, "KDE: the compositor withdrew its output management; displays cannot be turned");
        const bool inFlight = m_apply != nullptr;
        releaseApply();
        kde_output_management_v2_destroy(m_management);
        m_management = nullptr;
        outputsChanged();
        if (inFlight)
            finishRotation(rotate_result::Unreachable);
        return;
    }
    const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                 [&](const auto& d) { return d->registryName == name; });
    if (it == m_devices.end())
        return;
    qCInfo(lcDisplay, "KDE: output %s is gone", qPrintable(logSafe((*it)->name)));
    removeDevice(it->get());
    outputsChanged();
}

bool KdeDisplayBackend::outputsComplete() const
{
    return m_management &&
           std::all_of(m_devices.begin(), m_devices.end(), [](const auto& d) { return d->doneCount > 0; });
}

const char* KdeDisplayBackend::managementName() const { return "kde_output_management_v2"; }

void KdeDisplayBackend::onDeviceDone(Device* device)
{
    ++device->doneCount;
    outputsChanged();
}

void KdeDisplayBackend::onModeRemoved(Mode* mode)
{
    Device* device = mode->device;
    if (device->currentMode == mode)
        device->currentMode = nullptr;
    kde_output_device_mode_v2_destroy(mode->proxy);
    std::erase_if(device->modes, [&](const std::unique_ptr<Mode>& m) { return m.get() == mode; });
}

void KdeDisplayBackend::removeDevice(Device* device)
{
    if (m_apply && m_apply->turned == device)
        m_apply->turned = nullptr;
    for (const auto& m : device->modes)
        kde_output_device_mode_v2_destroy(m->proxy);
    // The interface has no destructor request: the proxy is only freed here.
    kde_output_device_v2_destroy(device->proxy);
    std::erase_if(m_devices, [&](const std::unique_ptr<Device>& d) { return d.get() == device; });
}

void KdeDisplayBackend::releaseApply()
{
    if (m_apply && m_apply->config)
        kde_output_configuration_v2_destroy(m_apply->config);
    m_apply.reset();
}

void KdeDisplayBackend::releaseObjects()
{
    releaseApply();
    while (!m_devices.empty())
        removeDevice(m_devices.back().get());
    if (m_management) {
        kde_output_management_v2_destroy(m_management);
        m_management = nullptr;
    }
}

QList<DisplayInfo> KdeDisplayBackend::listDisplays() const
{
    QList<DisplayInfo> out;
    for (const auto& dev : m_devices) {
        if (!dev->enabled || dev->doneCount == 0)
            continue;
        DisplayInfo d = identity(dev->edid, dev->name, dev->make, dev->model, dev->uuid);
        const QSize mode = modeSizeOf(*dev);
        QString problem;
        const std::optional<QRect> geometry = monitor_bounds::monitorRect(
            QPoint(dev->x, dev->y), mode, static_cast<std::uint32_t>(dev->transform), dev->scale, true,
            &problem);
        if (!geometry) {
            qCWarning(lcDisplay,
                      "KDE: the compositor's description of %s is malformed (%s); no output is listed",
                      qPrintable(logSafe(d.connector)), qPrintable(problem));
            return {};
        }
        d.geometry = *geometry;
        d.angle = angle_mapping::angleForTransform(static_cast<std::uint32_t>(dev->transform)).value_or(0);
        out.append(d);
    }
    display_number::assign(out);
    return out;
}

int KdeDisplayBackend::startRotation(std::uint32_t number, int target)
{
    if (!m_management) {
        qCWarning(lcDisplay, "KDE: display %u: the output management is gone, not rotating", number);
        return rotate_result::Unreachable;
    }
    int result = rotate_result::Ok;
    const std::optional<DisplayInfo> found = displayToTurn(number, target, &result);
    if (!found)
        return result;
    const DisplayInfo display = *found;

    // KWin accepts gaps and overlaps and moves nothing: every enabled output gets the
    // position the layout rule gives it.
    std::vector<Device*> enabled;
    QList<turn_layout::Output> outputs;
    qsizetype turnedIndex = -1;
    for (const auto& dev : m_devices) {
        if (!dev->enabled || dev->doneCount == 0)
            continue;
        if (identity(dev->edid, dev->name, dev->make, dev->model, dev->uuid).connector == display.connector)
            turnedIndex = outputs.size();
        enabled.push_back(dev.get());
        outputs.append({QPoint(dev->x, dev->y), modeSizeOf(*dev), static_cast<std::uint32_t>(dev->transform),
                        dev->scale});
    }
    qsizetype malformed = -1;
    const std::optional<turn_layout::Plan> plan =
        turn_layout::plan(outputs, turnedIndex, target, true, &malformed);
    if (!plan) {
        qCWarning(lcDisplay, "KDE: the compositor's description of %s is malformed; not rotating",
                  qPrintable(logSafe(enabled.at(static_cast<std::size_t>(malformed))->name)));
        return rotate_result::Refused;
    }
    if (turnedIndex < 0) {
        qCWarning(lcDisplay, "KDE: display %u (%s) has no output device, not rotating", number,
                  qPrintable(logSafe(display.connector)));
        return rotate_result::NoSuchDisplay;
    }
    Device* turned = enabled.at(static_cast<std::size_t>(turnedIndex));
    const std::uint32_t newTransform = plan->newTransform;
    const QList<QPoint>& positions = plan->positions;

    auto apply = std::make_unique<Apply>();
    apply->config = kde_output_management_v2_create_configuration(m_management);
    kde_output_configuration_v2_add_listener(apply->config, &kConfigListener, &apply->outcome);
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        const QPoint p = positions.at(static_cast<int>(i));
        kde_output_configuration_v2_position(apply->config, enabled[i]->proxy, p.x(), p.y());
    }
    kde_output_configuration_v2_transform(apply->config, turned->proxy, static_cast<int32_t>(newTransform));
    kde_output_configuration_v2_apply(apply->config);
    apply->turned = turned;
    apply->newTransform = static_cast<int>(newTransform);
    apply->donesBefore = turned->doneCount;
    m_apply = std::move(apply);
    flushConfiguration({number, target, display.angle, display.connector});
    return Pending;
}

void KdeDisplayBackend::afterEvents()
{
    if (!m_apply)
        return;
    const Apply& a = *m_apply;
    switch (a.outcome) {
    case Outcome::Pending: return;
    case Outcome::Applied:
        // The new state follows with the device's done; wait for it so screens() shows it.
        if (a.turned && !(a.turned->doneCount > a.donesBefore && a.turned->transform == a.newTransform))
            return;
        releaseApply();
        turnApplied();
        return;
    case Outcome::Failed:
        releaseApply();
        turnRefused();
        return;
    }
}

bool KdeDisplayBackend::dropConfiguration()
{
    const bool applied = m_apply && m_apply->outcome == Outcome::Applied;
    releaseApply();
    return applied;
}
