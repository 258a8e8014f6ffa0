/*
 * Plays the server side of the output management protocol against a list of fake heads. Each
 * client that binds the manager gets its own resources for the heads and modes, and a done event
 * carrying the current serial. The client builds a configuration from that serial, and apply
 * checks it, answers it, changes the heads and sends the new state to every binding. Everything on
 * the wire runs on one thread started by the constructor. Test code reaches it only through
 * atomics and through a snapshot, an error text and an unplug queue kept under a mutex.
 */
#include "fake_output_manager.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>
#include <wayland-server.h>

#include "wlr-output-management-unstable-v1-server-protocol.h"

namespace {

// Highest protocol version advertised. bindManager takes the lower of this and the client's, and
// the head and mode resources inherit the result.
constexpr std::uint32_t kVersion = 4;

// What a client has set for one head within a configuration. An empty optional means the property
// was not mentioned, so apply keeps the head's old value; it is also how setOnce notices a second
// setting.
struct ConfigHead {
    int head = -1;
    std::optional<int> mode;
    std::optional<std::pair<int, int>> position;
    std::optional<int> transform;
    std::optional<double> scale;
};

} // namespace

// Heads are addressed by their index in the heads list throughout: in gone, in the slots of each
// binding and in configurations. An unplugged head is therefore marked in gone and never removed,
// since removal would shift the indices of the heads behind it.
struct FakeOutputManager::Server {
    FakeOutputManager* owner = nullptr;
    wl_display* display = nullptr;
    wl_global* global = nullptr;
    QList<Head> heads;
    QList<bool> gone; // heads that were unplugged
    // Number of the current state. It goes out with each done event and moves on after every
    // change, so a configuration built on an older state can be told apart.
    std::uint32_t serial = 1;

    // The resources created for one bind of the manager. Resources hold the address of their slot
    // in these vectors, so the vectors must not be resized once resources have been created.
    struct Binding {
        wl_resource* manager = nullptr;
        std::vector<wl_resource*> heads; // by head index; null once released
        std::vector<std::vector<wl_resource*>> modes; // by head, then mode
    };
    std::vector<std::unique_ptr<Binding>> bindings;

    // A configuration being put together by a client. It lives as long as its resource and owns
    // the ConfigHead objects in enabled; a head index appears in either enabled or disabled, never
    // in both.
    struct Config {
        Server* server = nullptr;
        Binding* binding = nullptr;
        std::uint32_t serial = 0;
        std::map<int, ConfigHead*> enabled;
        std::vector<int> disabled;
        bool used = false;
    };

    // Keeps the first message for protocolError() and posts the error to the client, which is
    // fatal to its connection. Later errors are still posted but do not replace the first, as that
    // one names the cause.
    void error(wl_resource* resource, std::uint32_t code, const QString& message)
    {
        {
            const std::lock_guard lock(owner->m_lock);
            if (owner->m_error.isEmpty())
                owner->m_error = message;
        }
        // The message goes through "%s" so that a percent sign in a head's name is not taken for a
        // format.
        wl_resource_post_error(resource, code, "%s", qPrintable(message));
    }

    // Copies the heads that are still plugged in to where the test's thread may read them. It
    // takes m_lock itself, so a caller must not hold it: the mutex is not recursive and the thread
    // would deadlock.
    void publish()
    {
        const std::lock_guard lock(owner->m_lock);
        owner->m_snapshot.clear();
        for (int i = 0; i < heads.size(); ++i) {
            if (!gone.at(i))
                owner->m_snapshot.append(heads.at(i));
        }
    }

    // Finds a head's index by comparing resources over all bindings, as each client has its own
    // resource for the same head. The result is -1 for a resource that is in no slot.
    int headIndex(wl_resource* headResource) const
    {
        for (const auto& b : bindings) {
            for (std::size_t i = 0; i < b->heads.size(); ++i) {
                if (b->heads[i] == headResource)
                    return static_cast<int>(i);
            }
        }
        return -1;
    }

    void sendState(Binding& b, int i)
    {
        // The slot is null when the head was already gone at bind time, or was released, or its
        // client disconnected. Returning here also keeps the lookup of the mode below from running
        // on a head whose mode list was never filled.
        wl_resource* h = b.heads[static_cast<std::size_t>(i)];
        if (!h)
            return;
        const Head& head = heads.at(i);
        zwlr_output_head_v1_send_enabled(h, head.enabled);
        // A disabled head has no current mode, position, transform or scale to report, so only the
        // enabled event is sent for it.
        if (head.enabled) {
            // currentMode must be a valid index into the head's modes, since at() throws
            // otherwise. The mode resource itself may have been released by the client, and then
            // the event is skipped.
            if (wl_resource* mode =
                    b.modes[static_cast<std::size_t>(i)].at(static_cast<std::size_t>(head.currentMode)))
                zwlr_output_head_v1_send_current_mode(h, mode);
            zwlr_output_head_v1_send_position(h, head.x, head.y);
            zwlr_output_head_v1_send_transform(h, head.transform);
            zwlr_output_head_v1_send_scale(h, wl_fixed_from_double(head.scale));
        }
    }

    void sendHead(Binding& b, int i);
    void broadcastDone()
    {
        for (const auto& b : bindings) {
            if (b->manager)
                zwlr_output_manager_v1_send_done(b->manager, serial);
        }
    }
    void apply(Config* c, wl_resource* resource);
    // Runs on the server thread, fed from the queue that the public unplug() fills. A head that is
    // already gone is passed over, so unplugging a name twice sends finished once.
    void unplug(const QString& name)
    {
        for (int i = 0; i < heads.size(); ++i) {
            if (heads.at(i).name != name || gone.at(i))
                continue;
            gone[i] = true;
            for (const auto& b : bindings) {
                // The modes are finished before the head they belong to. The slots are left as
                // they are; they become null when the client releases the resources.
                for (wl_resource* m : b->modes[static_cast<std::size_t>(i)]) {
                    if (m)
                        zwlr_output_mode_v1_send_finished(m);
                }
                if (wl_resource* h = b->heads[static_cast<std::size_t>(i)])
                    zwlr_output_head_v1_send_finished(h);
            }
        }
        // The state has changed, so configurations made with the previous serial will be cancelled
        // by apply.
        ++serial;
        broadcastDone();
        publish();
    }
};

namespace {

using Server = FakeOutputManager::Server;

// Resources point back to where they are kept, so a release or a disconnect clears the slot.
void clearSlot(wl_resource* resource)
{
    // The comparison makes sure that only the resource still kept in the slot clears it.
    auto** slot = static_cast<wl_resource**>(wl_resource_get_user_data(resource));
    if (slot && *slot == resource)
        *slot = nullptr;
}

// Destroying the resource runs its destroy handler: clearSlot for heads and modes, destroyConfig
// for configurations.
void releaseResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

const struct zwlr_output_head_v1_interface kHeadImpl = {releaseResource};
const struct zwlr_output_mode_v1_interface kModeImpl = {releaseResource};

// ---- configuration heads ----
ConfigHead* configHeadOf(wl_resource* r) { return static_cast<ConfigHead*>(wl_resource_get_user_data(r)); }
// Request handlers receive just the client and the resource, so they reach the shared state
// through this pointer. The constructor sets it before the thread starts and the destructor clears
// it after the last client is destroyed.
Server* g_server = nullptr; // one fake at a time; only its thread touches it

// Stores the value if the field is still empty. Otherwise the first value stays, the client gets
// an already-set error and the result is false.
template <typename T> bool setOnce(std::optional<T>& field, T value, wl_resource* r)
{
    if (field) {
        g_server->error(r, ZWLR_OUTPUT_CONFIGURATION_HEAD_V1_ERROR_ALREADY_SET,
                        QStringLiteral("property set twice"));
        return false;
    }
    field = value;
    return true;
}

void chSetMode(wl_client*, wl_resource* r, wl_resource* mode)
{
    ConfigHead* ch = configHeadOf(r);
    int index = -1;
    // The mode is looked for only among the modes of the head being configured, in every binding.
    // If that head has two modes and the client passes the second, index becomes 1; a mode of a
    // different head matches nothing and leaves -1.
    for (const auto& b : g_server->bindings) {
        const auto& modes = b->modes[static_cast<std::size_t>(ch->head)];
        for (std::size_t m = 0; m < modes.size(); ++m) {
            if (modes[m] == mode)
                index = static_cast<int>(m);
        }
    }
    if (index < 0) {
        g_server->error(r, ZWLR_OUTPUT_CONFIGURATION_HEAD_V1_ERROR_INVALID_MODE,
                        QStringLiteral("mode of another head"));
        return;
    }
    setOnce(ch->mode, index, r);
}
void chSetCustomMode(wl_client*, wl_resource* r, int32_t, int32_t, int32_t)
{
    g_server->error(r, ZWLR_OUTPUT_CONFIGURATION_HEAD_V1_ERROR_INVALID_CUSTOM_MODE,
                    QStringLiteral("custom modes are not offered"));
}
void chSetPosition(wl_client*, wl_resource* r, int32_t x, int32_t y)
{
    setOnce(configHeadOf(r)->position, std::pair<int, int>(x, y), r);
}
void chSetTransform(wl_client*, wl_resource* r, int32_t transform)
{
    // The protocol uses the wl_output transforms: 0 to 3 are turns in steps of 90 degrees, 4 to 7
    // the same turns flipped.
    if (transform < 0 || transform > 7) {
        g_server->error(r, ZWLR_OUTPUT_CONFIGURATION_HEAD_V1_ERROR_INVALID_TRANSFORM,
                        QStringLiteral("bad transform"));
        return;
    }
    setOnce(configHeadOf(r)->transform, int(transform), r);
}
void chSetScale(wl_client*, wl_resource* r, wl_fixed_t scale)
{
    setOnce(configHeadOf(r)->scale, wl_fixed_to_double(scale), r);
}
// Accepted and ignored; Head has no field for it.
void chSetAdaptiveSync(wl_client*, wl_resource*, uint32_t) {}
const struct zwlr_output_configuration_head_v1_interface kConfigHeadImpl = {
    chSetMode, chSetCustomMode, chSetPosition, chSetTransform, chSetScale, chSetAdaptiveSync};

// ---- configurations ----
Server::Config* configOf(wl_resource* r)
{
    return static_cast<Server::Config*>(wl_resource_get_user_data(r));
}

bool configured(Server::Config* c, int head)
{
    return c->enabled.count(head) ||
           std::find(c->disabled.begin(), c->disabled.end(), head) != c->disabled.end();
}

// A configuration names each head once; a second mention is a protocol error.
bool acceptHead(wl_resource* r, Server::Config* c, int head)
{
    // A head index of -1, from a resource no longer in any slot, is refused with the same error as
    // a head named twice.
    if (head >= 0 && !configured(c, head))
        return true;
    g_server->error(r, ZWLR_OUTPUT_CONFIGURATION_V1_ERROR_ALREADY_CONFIGURED_HEAD,
                    QStringLiteral("head configured twice"));
    return false;
}

void configEnableHead(wl_client* client, wl_resource* r, uint32_t id, wl_resource* headResource)
{
    Server::Config* c = configOf(r);
    const int head = g_server->headIndex(headResource);
    if (!acceptHead(r, c, head))
        return;
    wl_resource* ch = wl_resource_create(client, &zwlr_output_configuration_head_v1_interface,
                                         wl_resource_get_version(r), id);
    // The state starts with just the head index. Properties arrive in later requests on the new
    // resource, and nothing touches the real head until apply.
    auto* state = new ConfigHead;
    state->head = head;
    c->enabled[head] = state;
    wl_resource_set_implementation(ch, &kConfigHeadImpl, state, nullptr); // owned by the configuration
}
void configDisableHead(wl_client*, wl_resource* r, wl_resource* headResource)
{
    Server::Config* c = configOf(r);
    const int head = g_server->headIndex(headResource);
    if (!acceptHead(r, c, head))
        return;
    c->disabled.push_back(head);
}
void configApply(wl_client*, wl_resource* r) { g_server->apply(configOf(r), r); }
// Answers yes without marking the configuration as used, so the client can test it and then apply
// the same one.
void configTest(wl_client*, wl_resource* r) { zwlr_output_configuration_v1_send_succeeded(r); }
const struct zwlr_output_configuration_v1_interface kConfigImpl = {configEnableHead, configDisableHead,
                                                                   configApply, configTest, releaseResource};

// Runs when the client destroys the configuration and also when the client disconnects. The
// ConfigHead objects are freed here because their own resources have no destroy handler.
void destroyConfig(wl_resource* r)
{
    Server::Config* c = configOf(r);
    for (auto& [head, state] : c->enabled)
        delete state;
    delete c;
}

// ---- the manager ----
void managerCreateConfiguration(wl_client* client, wl_resource* r, uint32_t id, uint32_t serial)
{
    wl_resource* config =
        wl_resource_create(client, &zwlr_output_configuration_v1_interface, wl_resource_get_version(r), id);
    auto* c = new Server::Config;
    c->server = g_server;
    // The serial is only remembered here; apply compares it with the current one.
    c->serial = serial;
    wl_resource_set_implementation(config, &kConfigImpl, c, destroyConfig);
}
void managerStop(wl_client*, wl_resource* r)
{
    // The event has to go out while the resource still exists, so it precedes the destroy.
    zwlr_output_manager_v1_send_finished(r);
    wl_resource_destroy(r);
}
const struct zwlr_output_manager_v1_interface kManagerImpl = {managerCreateConfiguration, managerStop};

// The binding stays until the server goes: its head and mode resources may be
// destroyed after the manager and still clear their slots in it.
void destroyManager(wl_resource* r)
{
    for (const auto& b : g_server->bindings) {
        if (b->manager == r)
            b->manager = nullptr;
    }
}

void bindManager(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* manager = wl_resource_create(client, &zwlr_output_manager_v1_interface,
                                              static_cast<int>(std::min(version, kVersion)), id);
    wl_resource_set_implementation(manager, &kManagerImpl, nullptr, destroyManager);
    auto binding = std::make_unique<Server::Binding>();
    binding->manager = manager;
    binding->heads.resize(static_cast<std::size_t>(g_server->heads.size()), nullptr);
    binding->modes.resize(static_cast<std::size_t>(g_server->heads.size()));
    // The reference stays valid after the move below, because moving the unique_ptr does not move
    // the Binding it points to.
    Server::Binding& b = *binding;
    g_server->bindings.push_back(std::move(binding));
    for (int i = 0; i < g_server->heads.size(); ++i) {
        // Gone heads are not announced, but their slots remain null so that the indices match
        // those of the heads list.
        if (!g_server->gone.at(i))
            g_server->sendHead(b, i);
    }
    // Ends the first batch of events. The client hands this serial back when it creates a
    // configuration.
    zwlr_output_manager_v1_send_done(manager, g_server->serial);
}

} // namespace

void FakeOutputManager::Server::sendHead(Binding& b, int i)
{
    wl_client* client = wl_resource_get_client(b.manager);
    const int version = wl_resource_get_version(b.manager);
    const Head& head = heads.at(i);
    // Id 0 asks libwayland for a new server-side id. The head event then tells the client about
    // the object, so it must precede every other event on it.
    wl_resource* h = wl_resource_create(client, &zwlr_output_head_v1_interface, version, 0);
    b.heads[static_cast<std::size_t>(i)] = h;
    wl_resource_set_implementation(h, &kHeadImpl, &b.heads[static_cast<std::size_t>(i)], clearSlot);
    zwlr_output_manager_v1_send_head(b.manager, h);
    zwlr_output_head_v1_send_name(h, qPrintable(head.name));
    zwlr_output_head_v1_send_description(h, qPrintable(head.make + QLatin1Char(' ') + head.model));
    auto& modes = b.modes[static_cast<std::size_t>(i)];
    // The vector gets its full size before any mode is created: each mode resource keeps the
    // address of its element, which a later growth could move.
    modes.assign(static_cast<std::size_t>(head.modes.size()), nullptr);
    for (int m = 0; m < head.modes.size(); ++m) {
        wl_resource* mode = wl_resource_create(client, &zwlr_output_mode_v1_interface, version, 0);
        modes[static_cast<std::size_t>(m)] = mode;
        wl_resource_set_implementation(mode, &kModeImpl, &modes[static_cast<std::size_t>(m)], clearSlot);
        zwlr_output_head_v1_send_mode(h, mode);
        zwlr_output_mode_v1_send_size(mode, head.modes.at(m).width, head.modes.at(m).height);
        zwlr_output_mode_v1_send_refresh(mode, head.modes.at(m).refresh);
    }
    // Make, model and serial number exist from version 2 of the protocol; an older client must not
    // be sent them.
    if (version >= 2) {
        if (!head.make.isEmpty())
            zwlr_output_head_v1_send_make(h, qPrintable(head.make));
        if (!head.model.isEmpty())
            zwlr_output_head_v1_send_model(h, qPrintable(head.model));
        if (!head.serial.isEmpty())
            zwlr_output_head_v1_send_serial_number(h, qPrintable(head.serial));
    }
    sendState(b, i);
}

void FakeOutputManager::Server::apply(Config* c, wl_resource* resource)
{
    if (c->used) {
        error(resource, ZWLR_OUTPUT_CONFIGURATION_V1_ERROR_ALREADY_USED,
              QStringLiteral("configuration used twice"));
        return;
    }
    // Set before the remaining checks, so a configuration that ends up cancelled or failed cannot
    // be sent again either; the client has to create a new one.
    c->used = true;
    for (int i = 0; i < heads.size(); ++i) {
        // Every head still plugged in must be enabled or disabled explicitly. Gone heads are
        // exempt.
        if (!gone.at(i) && !configured(c, i)) {
            error(resource, ZWLR_OUTPUT_CONFIGURATION_V1_ERROR_UNCONFIGURED_HEAD,
                  QStringLiteral("head %1 left out").arg(heads.at(i).name));
            return;
        }
    }
    // Counts complete configurations, including those answered with cancelled or failed below.
    ++owner->m_applies;
    // The exchange makes the request one-shot. With a configuration built on serial 1, the serial
    // becomes 2 here, the client is told so by done, and the comparison below cancels the
    // configuration.
    if (owner->m_cancelNext.exchange(false)) {
        ++serial; // as if a monitor had been plugged in meanwhile
        broadcastDone();
    }
    if (c->serial != serial) {
        zwlr_output_configuration_v1_send_cancelled(resource);
        return;
    }
    // Comes after the serial check, so a cancelled apply does not use up a requested failure; it
    // waits for the next one.
    if (owner->m_failNext.exchange(false)) {
        zwlr_output_configuration_v1_send_failed(resource);
        return;
    }
    for (int i = 0; i < heads.size(); ++i) {
        Head& head = heads[i];
        const auto it = c->enabled.find(i);
        // A head found in enabled is on, otherwise off. One that is switched off keeps its last
        // mode, position, transform and scale for when it is enabled again.
        head.enabled = it != c->enabled.end();
        if (!head.enabled)
            continue;
        const ConfigHead& ch = *it->second;
        if (ch.mode)
            head.currentMode = *ch.mode;
        if (ch.position) {
            head.x = ch.position->first;
            head.y = ch.position->second;
        }
        if (ch.transform)
            head.transform = *ch.transform;
        if (ch.scale)
            head.scale = *ch.scale;
    }
    // The answer goes first, then the new state of each head, then done with the new serial. The
    // snapshot follows last, so heads() shows the change only once all of this is queued.
    zwlr_output_configuration_v1_send_succeeded(resource);
    ++serial;
    for (const auto& b : bindings) {
        for (int i = 0; i < heads.size(); ++i)
            sendState(*b, i);
    }
    broadcastDone();
    publish();
}

FakeOutputManager::FakeOutputManager(QList<Head> heads, const QByteArray& socketName, bool offersManager)
    : m_server(std::make_unique<Server>())
{
    Server& s = *m_server;
    s.owner = this;
    s.heads = std::move(heads);
    s.gone = QList<bool>(s.heads.size(), false);
    // Must be set before the thread starts, because the handlers rely on it from the first bind.
    g_server = &s;
    s.display = wl_display_create();
    if (socketName.isEmpty()) {
        const char* socket = wl_display_add_socket_auto(s.display);
        // The name stays empty when no socket could be opened, here and in the named case below.
        m_socket = socket ? QByteArray(socket) : QByteArray();
    } else if (wl_display_add_socket(s.display, socketName.constData()) == 0) {
        m_socket = socketName;
    }
    if (offersManager)
        s.global =
            wl_global_create(s.display, &zwlr_output_manager_v1_interface, kVersion, nullptr, bindManager);
    // Published before the thread runs, so heads() is right as soon as the constructor returns.
    s.publish();
    m_thread = std::thread([this] {
        wl_event_loop* loop = wl_display_get_event_loop(m_server->display);
        while (!m_stop) {
            QStringList unplug;
            {
                const std::lock_guard lock(m_lock);
                // Takes the whole queue and lets go of the lock at once. Server::unplug publishes
                // under the same mutex and would deadlock if it were still held.
                unplug.swap(m_unplug);
            }
            for (const QString& name : unplug)
                m_server->unplug(name);
            wl_display_flush_clients(m_server->display);
            // Waits at most 10 ms for client traffic, so a stop or a queued unplug is noticed soon
            // even when no client says anything.
            wl_event_loop_dispatch(loop, 10);
            wl_display_flush_clients(m_server->display);
        }
    });
}

FakeOutputManager::~FakeOutputManager()
{
    // The thread has to end before anything is torn down here, as libwayland objects are not to be
    // used from two threads. Destroying the clients runs destroyManager and clearSlot, which still
    // need g_server and the bindings, so the pointer is cleared last.
    m_stop = true;
    m_thread.join();
    wl_display_destroy_clients(m_server->display);
    wl_display_destroy(m_server->display);
    g_server = nullptr;
}

QList<FakeOutputManager::Head> FakeOutputManager::heads() const
{
    const std::lock_guard lock(m_lock);
    return m_snapshot;
}

QString FakeOutputManager::protocolError() const
{
    const std::lock_guard lock(m_lock);
    return m_error;
}

// Only queues the name. The server thread acts on it in its next round, so heads() may still list
// the head right after this returns.
void FakeOutputManager::unplug(const QString& name)
{
    const std::lock_guard lock(m_lock);
    m_unplug.append(name);
}
