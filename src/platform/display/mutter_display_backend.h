// Displays of a GNOME session through org.gnome.Mutter.DisplayConfig on the session bus.
//
// The state is read when the backend starts (the backend answers once it is) and
// again at every MonitorsChanged, without blocking; screens() and turns work from it. Every call has a short
// timeout: a compositor that holds its name but does not answer (stopped, hung)
// marks the service not answering until a probe (a new read) gets an answer
// again. The name's owner is followed, so a restarted compositor is picked up by
// itself. The apply leaves from the backend's thread on a connection of its own
// (MainLoopBus to the session bus), its message made when the state is read: a
// turn is one write, with no hand-over to Qt's D-Bus thread.
#pragma once

#include <QDBusConnection>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/display/main_loop_bus.h"
#include "platform/display/mutter_state.h"
#include "platform/display_backend.h"

class QDBusMessage;
class QDBusServiceWatcher;

class MutterDisplayBackend : public DisplayBackend {
    Q_OBJECT
public:
    // Listens for MonitorsChanged and the name's owner and asks for the state,
    // returning at once; create it on the main thread.
    explicit MutterDisplayBackend(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);

    // True when something owns org.gnome.Mutter.DisplayConfig on the bus.
    static bool available(const QDBusConnection& bus = QDBusConnection::sessionBus());
    // How long any call may take before the service counts as not answering.
    static constexpr int callTimeoutMs() { return 1000; }

    QString name() const override;
    QString serviceDescription() const override;
    QList<DisplayInfo> screens() override;

    // Runs between reading the state and the first apply of a turn, with the
    // serial about to be sent. Lets a test change the configuration underneath or
    // make the serial outdated, so the apply meets a refusal as stale.
    void setBeforeApplyHook(std::function<void(std::uint32_t& serial)> hook);

protected:
    // Applies with the temporary method: the persistent one asks the user to confirm
    // and reverts after 20 s. A configuration refused as stale is re-read and sent once more.
    int startRotation(std::uint32_t number, int target) override;
    std::optional<int> rotationTimedOut() override;
    void probe() override;

private slots:
    void onMonitorsChanged();

private:
    // Reads the state without waiting; `then` runs once a read that started after
    // this call has answered (or failed).
    void readState(std::function<void()> then = {});
    void takeStateReply(const QDBusMessage& reply);
    void setState(const MutterState& state);
    void noteNoAnswer(const QString& errorName, const QString& errorMessage, const char* what);
    void onOwnerChanged(const QString& newOwner);

    // The turn in flight: sends the apply (attempt 0, or 1 after a stale serial).
    int sendApply(std::uint32_t number, int angle, int attempt);
    struct Turn {
        std::uint32_t number;
        int angle;
        int attempt;
        int from; // the display's angle when the apply was sent
        QString connector;
        std::uint32_t serial;
        QList<MutterLogicalMonitorConfig> plan;
    };
    void takeApplyReply(const MainLoopBus::Reply& reply, const Turn& turn);

    // The apply of each turn a listed monitor can take, made from the state as read.
    struct PreparedApply {
        QString connector;
        std::uint32_t transform; // the turn, 0..3
        std::uint32_t serial;
        std::uint64_t busGeneration;
        QList<MutterLogicalMonitorConfig> plan;
        MainLoopBus::Message message;
    };
    void prepareApplies(const MutterState& state);
    // The prepared apply for this turn against `serial`, taken out (a message is sent once).
    std::optional<PreparedApply> takePrepared(const QString& connector, std::uint32_t transform,
                                              std::uint32_t serial);

    QDBusConnection m_bus;
    MainLoopBus* m_applyBus = nullptr;
    std::vector<PreparedApply> m_prepared; // backend's thread only
    QDBusServiceWatcher* m_owner = nullptr;
    std::uint64_t m_applyGeneration = 0; // an answer to an apply given up is ignored

    mutable std::mutex m_stateLock; // screens() may be called from any thread
    std::optional<MutterState> m_state;
    QList<DisplayInfo> m_displays;

    bool m_readInFlight = false;
    bool m_readAgain = false;
    std::vector<std::function<void()>> m_afterRead; // for the read in flight
    std::vector<std::function<void()>> m_afterNextRead; // for the next read

    std::mutex m_hookLock;
    std::function<void(std::uint32_t&)> m_beforeApply;
};
