// The part of the KDE and wlroots backends that is only Wayland: a connection of
// the backend's own, read on its thread by a socket notifier; the handshake that
// binds the globals and reads every output's first state (read as it arrives, at
// start as when reconnecting: never waited for); the probe of a compositor that
// does not answer; the reconnect after the compositor is gone; and the last
// display list, which stays while the compositor is away.
#pragma once

#include <QByteArray>
#include <QList>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/display_backend.h"

struct wl_display;
struct wl_registry;
class QSocketNotifier;

namespace wayland_connection {
class SyncPoint;
}

class WaylandOutputBackend : public DisplayBackend {
    Q_OBJECT
public:
    ~WaylandOutputBackend() override;

    // The outputs as the compositor's last state left them; the last list stays
    // while the compositor is gone or does not answer. Any thread.
    QList<DisplayInfo> screens() override;

    // Kept public for the C listeners; not part of the interface.
    void onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    void onGlobalRemove(std::uint32_t name);

protected:
    // socketName: WAYLAND_DISPLAY's when empty. logName prefixes every log line ("KDE").
    WaylandOutputBackend(const QByteArray& socketName, const char* logName);

    // Starts the first connection, on the thread the backend lives on, and returns
    // at once: the outputs are read as they arrive, and the backend answers once
    // they are. False when nobody listens on the socket.
    bool connectFirst();
    QString serviceDescription() const override;

    // ---- the protocol (backend's thread, during a dispatch) ----
    virtual void bindGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                            std::uint32_t version) = 0;
    virtual void removeGlobal(std::uint32_t name) = 0;
    // True once the output management is bound and every output sent its first state.
    virtual bool outputsComplete() const = 0;
    // The name of the global the backend cannot work without, for log lines.
    virtual const char* managementName() const = 0;
    virtual QList<DisplayInfo> listDisplays() const = 0;
    // Destroys every object bound on the connection (before it is closed), the
    // configuration in flight included.
    virtual void releaseObjects() = 0;
    // After every read of the connection: the configuration in flight may have its answer.
    virtual void afterEvents() {}
    // Gives up the configuration in flight: true when the compositor had applied it
    // already (only the state that shows it is late).
    virtual bool dropConfiguration() = 0;

    // What the configuration in flight turns, for the log lines of its outcome.
    struct SentTurn {
        std::uint32_t number = 0;
        int angle = 0;
        int from = 0;
        QString connector;
    };
    // Sends the configuration queued for the turn; when that fails the
    // connection is lost, and the turn with it. Stamps the latency trace.
    void flushConfiguration(const SentTurn& turn);
    const SentTurn& sentTurn() const { return m_sent; }
    // The compositor's answer to the configuration in flight, its new state read.
    void turnApplied();
    void turnRefused();

    // ---- for the protocol ----
    wl_display* connection() const { return m_display; }
    const QByteArray& socketName() const { return m_socketName; }
    const char* logName() const { return m_logName; }
    // The displays changed: takes the new list and announces it (once the first state is in).
    void outputsChanged();
    // Sends what is queued; false (and the connection is lost) when that fails.
    bool flush();

    // ---- DisplayBackend ----
    std::optional<int> rotationTimedOut() final;
    void probe() override;
    bool reconnects() const override { return true; }
    bool reconnect() override;
    void abandonConnection() override;

private:
    enum class Phase { Closed, Handshake, Ready };
    bool startConnecting();
    void watch(); // reads the connection whenever something arrives
    void onReadable();
    void progress(); // after a read: the handshake's next step, the probe's answer
    void fail(); // the connection broke
    void close();

    const QByteArray m_socketName;
    const char* const m_logName;
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    Phase m_phase = Phase::Closed;
    int m_handshakeStep = 0; // 1: the globals; 2: the first state of what was bound
    std::unique_ptr<wayland_connection::SyncPoint> m_handshake;
    std::unique_ptr<wayland_connection::SyncPoint> m_probe;
    bool m_everReady = false;
    SentTurn m_sent;

    mutable std::mutex m_displaysLock;
    QList<DisplayInfo> m_lastDisplays;
};
