#include "platform/display/wlroots_display_backend.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/angle_mapping.h"
#include "platform/display_log.h"
#include "platform/display/display_number.h"
#include "platform/display/monitor_bounds.h"
#include "platform/rotate_result.h"
#include "platform/display/turn_layout.h"

#include "wlr-output-management-unstable-v1-client-protocol.h"
#include "platform/log_safe.h"
#include <wayland-client.h>

namespace {

constexpr std::uint32_t kMaxVersion = 4;

using Backend = WlrootsDisplayBackend;

QString text(const char* s) { return QString::fromUtf8(s ? s : ""); }

// ---- modes ----
void modeSize(void* data, zwlr_output_mode_v1*, int32_t w, int32_t h)
{
    auto* m = static_cast<Backend::Mode*>(data);
    m->width = w;
    m->height = h;
}
void modeRefresh(void* data, zwlr_output_mode_v1*, int32_t refresh)
{
    static_cast<Backend::Mode*>(data)->refresh = refresh;
}
void modePreferred(void* data, zwlr_output_mode_v1*) { static_cast<Backend::Mode*>(data)->preferred = true; }
void modeFinished(void* data, zwlr_output_mode_v1*)
{
    auto* m = static_cast<Backend::Mode*>(data);
    m->head->owner->onModeFinished(m);
}
const zwlr_output_mode_v1_listener kModeListener = {modeSize, modeRefresh, modePreferred, modeFinished};

// ---- heads ----
Backend::Head* headOf(void* data) { return static_cast<Backend::Head*>(data); }
void headName(void* data, zwlr_output_head_v1*, const char* s) { headOf(data)->name = text(s); }
void headDescription(void* data, zwlr_output_head_v1*, const char* s) { headOf(data)->description = text(s); }
void headPhysicalSize(void*, zwlr_output_head_v1*, int32_t, int32_t) {}
void headMode(void* data, zwlr_output_head_v1*, zwlr_output_mode_v1* proxy)
{
    Backend::Head* h = headOf(data);
    auto mode = std::make_unique<Backend::Mode>();
    mode->head = h;
    mode->proxy = proxy;
    zwlr_output_mode_v1_add_listener(proxy, &kModeListener, mode.get());
    h->modes.push_back(std::move(mode));
}
void headEnabled(void* data, zwlr_output_head_v1*, int32_t enabled)
{
    Backend::Head* h = headOf(data);
    h->enabled = enabled != 0;
    if (!h->enabled)
        h->currentMode = nullptr;
}
void headCurrentMode(void* data, zwlr_output_head_v1*, zwlr_output_mode_v1* proxy)
{
    Backend::Head* h = headOf(data);
    h->currentMode = nullptr;
    for (const auto& m : h->modes) {
        if (m->proxy == proxy)
            h->currentMode = m.get();
    }
}
void headPosition(void* data, zwlr_output_head_v1*, int32_t x, int32_t y)
{
    headOf(data)->x = x;
    headOf(data)->y = y;
}
void headTransform(void* data, zwlr_output_head_v1*, int32_t transform)
{
    headOf(data)->transform = transform;
}
void headScale(void* data, zwlr_output_head_v1*, wl_fixed_t scale)
{
    headOf(data)->scale = wl_fixed_to_double(scale);
}
void headFinished(void* data, zwlr_output_head_v1*)
{
    Backend::Head* h = headOf(data);
    h->owner->onHeadFinished(h);
}
void headMake(void* data, zwlr_output_head_v1*, const char* s) { headOf(data)->make = text(s); }
void headModel(void* data, zwlr_output_head_v1*, const char* s) { headOf(data)->model = text(s); }
void headSerial(void* data, zwlr_output_head_v1*, const char* s) { headOf(data)->serialNumber = text(s); }
void headAdaptiveSync(void*, zwlr_output_head_v1*, uint32_t) {}
const zwlr_output_head_v1_listener kHeadListener = {
    headName,        headDescription, headPhysicalSize, headMode,        headEnabled,
    headCurrentMode, headPosition,    headTransform,    headScale,       headFinished,
    headMake,        headModel,       headSerial,       headAdaptiveSync};

// ---- manager ----
void managerHead(void* data, zwlr_output_manager_v1*, zwlr_output_head_v1* head)
{
    static_cast<Backend*>(data)->onHead(head);
}
void managerDone(void* data, zwlr_output_manager_v1*, uint32_t serial)
{
    static_cast<Backend*>(data)->onDone(serial);
}
void managerFinished(void* data, zwlr_output_manager_v1*) { static_cast<Backend*>(data)->onFinished(); }
const zwlr_output_manager_v1_listener kManagerListener = {managerHead, managerDone, managerFinished};

// ---- a configuration's answer ----
void configSucceeded(void* data, zwlr_output_configuration_v1*)
{
    *static_cast<Backend::Outcome*>(data) = Backend::Outcome::Succeeded;
}
void configFailed(void* data, zwlr_output_configuration_v1*)
{
    *static_cast<Backend::Outcome*>(data) = Backend::Outcome::Failed;
}
void configCancelled(void* data, zwlr_output_configuration_v1*)
{
    *static_cast<Backend::Outcome*>(data) = Backend::Outcome::Cancelled;
}
const zwlr_output_configuration_v1_listener kConfigListener = {configSucceeded, configFailed,
                                                               configCancelled};

} // namespace

std::unique_ptr<WlrootsDisplayBackend> WlrootsDisplayBackend::open(const QByteArray& socketName)
{
    std::unique_ptr<WlrootsDisplayBackend> backend(new WlrootsDisplayBackend(socketName));
    if (!backend->connectFirst())
        return nullptr;
    return backend;
}

WlrootsDisplayBackend::WlrootsDisplayBackend(const QByteArray& socketName)
    : WaylandOutputBackend(socketName, "wlroots")
{}

WlrootsDisplayBackend::~WlrootsDisplayBackend() { releaseObjects(); }

void WlrootsDisplayBackend::releaseConfiguration(Apply& apply)
{
    if (apply.config)
        zwlr_output_configuration_v1_destroy(apply.config);
    apply.config = nullptr;
    // The compositor drops the configuration heads with the configuration.
    for (zwlr_output_configuration_head_v1* head : apply.heads)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(head));
    apply.heads.clear();
}

void WlrootsDisplayBackend::releaseObjects()
{
    if (m_apply)
        releaseConfiguration(*m_apply);
    m_apply.reset();
    while (!m_heads.empty())
        releaseHead(m_heads.back().get());
    if (m_manager) {
        zwlr_output_manager_v1_stop(m_manager);
        zwlr_output_manager_v1_destroy(m_manager);
        m_manager = nullptr;
    }
    m_doneCount = 0;
}

QString WlrootsDisplayBackend::name() const { return QStringLiteral("wlroots"); }

void WlrootsDisplayBackend::bindGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                                       std::uint32_t version)
{
    if (m_manager || std::strcmp(interface, zwlr_output_manager_v1_interface.name) != 0)
        return;
    m_version = std::min(version, kMaxVersion);
    qCDebug(lcDisplay, "wlroots: output manager version %u", m_version);
    m_manager = static_cast<zwlr_output_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_output_manager_v1_interface, m_version));
    zwlr_output_manager_v1_add_listener(m_manager, &kManagerListener, this);
}

bool WlrootsDisplayBackend::outputsComplete() const { return m_manager && m_doneCount > 0; }

const char* WlrootsDisplayBackend::managementName() const { return "zwlr_output_manager_v1"; }

void WlrootsDisplayBackend::onHead(zwlr_output_head_v1* proxy)
{
    auto head = std::make_unique<Head>();
    head->owner = this;
    head->proxy = proxy;
    zwlr_output_head_v1_add_listener(proxy, &kHeadListener, head.get());
    m_heads.push_back(std::move(head));
}

void WlrootsDisplayBackend::onDone(std::uint32_t serial)
{
    m_serial = serial;
    ++m_doneCount;
    outputsChanged();
}

void WlrootsDisplayBackend::onFinished()
{
    qCWarning(lcDisplay,
              "wlroots: the compositor finished the output manager; displays cannot be turned any more");
    zwlr_output_manager_v1_destroy(m_manager);
    m_manager = nullptr;
    outputsChanged();
}

void WlrootsDisplayBackend::onHeadFinished(Head* head) { releaseHead(head); }

void WlrootsDisplayBackend::onModeFinished(Mode* mode)
{
    Head* head = mode->head;
    if (head->currentMode == mode)
        head->currentMode = nullptr;
    if (m_version >= 3)
        zwlr_output_mode_v1_release(mode->proxy);
    else
        zwlr_output_mode_v1_destroy(mode->proxy);
    std::erase_if(head->modes, [&](const std::unique_ptr<Mode>& m) { return m.get() == mode; });
}

void WlrootsDisplayBackend::releaseHead(Head* head)
{
    for (const auto& m : head->modes) {
        if (m_version >= 3)
            zwlr_output_mode_v1_release(m->proxy);
        else
            zwlr_output_mode_v1_destroy(m->proxy);
    }
    if (m_version >= 3)
        zwlr_output_head_v1_release(head->proxy);
    else
        zwlr_output_head_v1_destroy(head->proxy);
    std::erase_if(m_heads, [&](const std::unique_ptr<Head>& h) { return h.get() == head; });
}

QList<DisplayInfo> WlrootsDisplayBackend::listDisplays() const
{
    QList<DisplayInfo> out;
    for (const auto& h : m_heads) {
        if (!h->enabled)
            continue;
        DisplayInfo d;
        d.connector = h->name;
        d.vendor = h->make;
        d.product = h->model;
        d.serial = h->serialNumber;
        const QSize mode = h->currentMode ? QSize(h->currentMode->width, h->currentMode->height) : QSize();
        QString problem;
        const std::optional<QRect> geometry = monitor_bounds::monitorRect(
            QPoint(h->x, h->y), mode, static_cast<std::uint32_t>(h->transform), h->scale, true, &problem);
        if (!geometry) {
            qCWarning(lcDisplay,
                      "wlroots: the compositor's description of %s is malformed (%s); no output is listed",
                      qPrintable(logSafe(h->name)), qPrintable(problem));
            return {};
        }
        d.geometry = *geometry;
        d.angle = angle_mapping::angleForTransform(static_cast<std::uint32_t>(h->transform)).value_or(0);
        out.append(d);
    }
    display_number::assign(out);
    return out;
}

int WlrootsDisplayBackend::startRotation(std::uint32_t number, int target)
{
    return sendConfiguration(number, target, 0);
}

int WlrootsDisplayBackend::sendConfiguration(std::uint32_t number, int target, int attempt)
{
    if (!m_manager) {
        qCWarning(lcDisplay, "wlroots: display %u: the output manager is gone, not rotating", number);
        return rotate_result::Unreachable;
    }
    const QList<DisplayInfo> displays = listDisplays();
    int result = rotate_result::Ok;
    const std::optional<DisplayInfo> found = displayToTurn(number, target, &result, &displays);
    if (!found)
        return result;
    const DisplayInfo display = *found;

    // Every enabled head gets its position so the layout stays side by side.
    std::vector<Head*> enabled;
    QList<turn_layout::Output> outputs;
    bool sizesKnown = true;
    qsizetype turnedIndex = -1;
    for (const auto& h : m_heads) {
        if (!h->enabled)
            continue;
        if (h->name == display.connector)
            turnedIndex = outputs.size();
        if (!h->currentMode)
            sizesKnown = false;
        enabled.push_back(h.get());
        outputs.append({QPoint(h->x, h->y),
                        h->currentMode ? QSize(h->currentMode->width, h->currentMode->height) : QSize(),
                        static_cast<std::uint32_t>(h->transform), h->scale});
    }
    qsizetype malformed = -1;
    const std::optional<turn_layout::Plan> plan =
        turn_layout::plan(outputs, turnedIndex, target, sizesKnown, &malformed);
    if (!plan) {
        qCWarning(lcDisplay, "wlroots: the compositor's description of %s is malformed; not rotating",
                  qPrintable(logSafe(enabled.at(static_cast<std::size_t>(malformed))->name)));
        return rotate_result::Refused;
    }
    Head* turned = turnedIndex < 0 ? nullptr : enabled.at(static_cast<std::size_t>(turnedIndex));
    const std::uint32_t newTransform = plan->newTransform;
    const QList<QPoint>& positions = plan->positions;

    auto apply = std::make_unique<Apply>();
    zwlr_output_configuration_v1* config = zwlr_output_manager_v1_create_configuration(m_manager, m_serial);
    zwlr_output_configuration_v1_add_listener(config, &kConfigListener, &apply->outcome);
    for (const auto& h : m_heads) {
        const auto pos = std::find(enabled.begin(), enabled.end(), h.get());
        if (pos == enabled.end()) {
            zwlr_output_configuration_v1_disable_head(config, h->proxy);
            continue;
        }
        zwlr_output_configuration_head_v1* ch = zwlr_output_configuration_v1_enable_head(config, h->proxy);
        apply->heads.push_back(ch);
        if (sizesKnown) {
            const QPoint p = positions.at(static_cast<int>(pos - enabled.begin()));
            zwlr_output_configuration_head_v1_set_position(ch, p.x(), p.y());
        }
        if (h.get() == turned)
            zwlr_output_configuration_head_v1_set_transform(ch, static_cast<int32_t>(newTransform));
    }
    zwlr_output_configuration_v1_apply(config);
    apply->config = config;
    apply->attempt = attempt;
    apply->donesBefore = m_doneCount;
    m_apply = std::move(apply);
    flushConfiguration({number, target, display.angle, display.connector});
    return Pending;
}

// The configuration in flight, once its answer is in.
void WlrootsDisplayBackend::afterEvents()
{
    if (!m_apply)
        return;
    Apply& a = *m_apply;
    const bool doneSince = m_doneCount > a.donesBefore;
    if (a.config && a.outcome != Outcome::Pending)
        releaseConfiguration(a);
    switch (a.outcome) {
    case Outcome::Pending: return;
    case Outcome::Succeeded:
        // The new state follows with a done; wait for it so screens() shows it.
        if (!doneSince)
            return;
        m_apply.reset();
        turnApplied();
        return;
    case Outcome::Cancelled: {
        const SentTurn turn = sentTurn();
        if (a.attempt == 0) {
            if (!doneSince)
                return; // the newer state comes with the next done
            qCInfo(lcDisplay, "wlroots: display %u (%s): configuration was out of date, trying again",
                   turn.number, qPrintable(logSafe(turn.connector)));
            m_apply.reset();
            const int again = sendConfiguration(turn.number, turn.angle, 1);
            if (again != Pending)
                finishRotation(again);
            return;
        }
        qCWarning(lcDisplay, "wlroots: display %u (%s): rotation cancelled twice", turn.number,
                  qPrintable(logSafe(turn.connector)));
        m_apply.reset();
        finishRotation(rotate_result::Refused);
        return;
    }
    case Outcome::Failed:
        m_apply.reset();
        turnRefused();
        return;
    }
}

bool WlrootsDisplayBackend::dropConfiguration()
{
    if (!m_apply)
        return false;
    const bool applied = m_apply->outcome == Outcome::Succeeded;
    releaseConfiguration(*m_apply);
    m_apply.reset();
    return applied;
}
