// A session's display-configuration API: lists the monitors, turns one, and
// says when the configuration changed or the display service stops answering.
//
// A backend keeps the service's state current from its change events, so
// screens() never waits on the service and a turn costs one request.
//
// The life around the protocol is written once, here, for every backend:
// - one queue of turns: one apply in flight, with its time-out; a newer request
//   for a display that waits replaces the waiting one, so the latest orientation
//   wins and the order of one display's turns is kept;
// - the service's state: connecting (the first connection is made on the event
//   loop, never waited for), answering, not answering (an apply or a call got no
//   answer in time: a probe asks again until one comes) and gone (the connection
//   or the service's name is lost: a connection-based backend reconnects with a
//   bounded back-off);
// - a turn that timed out, was lost or was asked for while the service did not
//   answer is kept as that display's latest orientation and made again once the
//   service answers.
// A backend supplies only its protocol: connect, list the displays, send one
// configuration, and report applied, refused or lost.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct DisplayInfo {
    std::uint32_t number = 0; // stable 32-bit value from the monitor's EDID identity
    QString connector; // e.g. "Meta-0", "HDMI-1"
    QString vendor;
    QString product;
    QString serial;
    QRect geometry; // logical position and size
    int angle = 0; // current clockwise turn of the monitor: 0, 90, 180, 270
    bool primary = false;
};

// The time-outs of a backend's life: one single-shot timer of each kind. The
// backend's own runs on Qt timers; a test puts in one it fires by hand.
class BackendTimers {
public:
    enum class Kind {
        Apply, // the apply in flight gets no more time
        Probe, // ask a service that does not answer again
        Reconnect, // try the lost connection again
        Connect, // a connection attempt gets no more time
        Grace, // a first connection that is not made by then is said not to answer
    };
    virtual ~BackendTimers() = default;
    virtual void start(Kind kind, int ms) = 0;
    virtual void stop(Kind kind) = 0;
    // Set by the backend: runs when a started timer fires (backend's thread).
    std::function<void(Kind)> fired;
};

class DisplayBackend : public QObject {
    Q_OBJECT
public:
    // startRotation()'s answer when the result comes later.
    static constexpr int Pending = -1;

    enum class ServiceState {
        Connecting, // the first connection is under way: nothing is listed yet
        Answering,
        NotAnswering, // there, but an apply or a call got no answer in time
        Gone, // the connection or the service's name is lost
    };

    // How long each step of the life may take (milliseconds).
    struct Timing {
        int applyTimeoutMs = 1000; // an apply in flight, before the service counts as not answering
        int probeIntervalMs = 500; // asking a service that does not answer again
        int reconnectFirstMs = 200; // the first reconnect attempt after a loss ...
        int reconnectMaxMs = 1600; // ... doubling up to this
        int connectTimeoutMs = 3000; // one (re)connect attempt, until its displays are read
        int connectGraceMs = 250; // a first connection is said not to answer only after this
    };

    explicit DisplayBackend(QObject* parent = nullptr);
    ~DisplayBackend() override;

    virtual QString name() const = 0;
    // False for a stand-in where the session has no way to turn displays, and for a
    // backend whose first connection found a service without the means to turn them.
    virtual bool usable() const { return !m_unusable; }
    // False while the display service is gone or does not answer, and until the
    // first connection is made. screens() then keeps the last list it had: a
    // service that stopped answering has not unplugged anything. Any thread.
    bool answering() const { return m_state == ServiceState::Answering; }
    ServiceState serviceState() const { return m_state; }
    // Monitors in the platform's order, as last heard from the service. Never waits
    // on the service. Any thread.
    virtual QList<DisplayInfo> screens() = 0;

    // Asks for the monitor to be turned to the clockwise angle (0, 90, 180, 270) and
    // returns at once. Any thread; the turn starts on the backend's thread. Its
    // outcome comes as rotationFinished(), always through the event loop, never from
    // inside this call. A turn that found the service not answering is made again
    // once it answers (the latest angle wins); its failure is still reported.
    void requestRotation(std::uint32_t number, int angle);

    // requestRotation() and wait for its outcome, running a local event loop: for
    // tests and tools only, never in the program's own flow. Backend's thread only.
    int rotate(std::uint32_t number, int angle, int timeoutMs = 10000);
    // Runs a local event loop until the service answers (the first connection made):
    // false when timeoutMs passes first. For tests and tools only, like rotate().
    bool waitUntilAnswering(int timeoutMs = 10000);

    // Other time-outs (a service whose calls take longer; a test), and timers a test
    // fires by hand. Backend's thread, before the first turn.
    void setTiming(const Timing& timing) { m_timing = timing; }
    const Timing& timing() const { return m_timing; }
    void setTimers(std::unique_ptr<BackendTimers> timers);

signals:
    // The set of monitors or their configuration changed (delivered on the main thread).
    void screensChanged();
    // The display service stopped or started answering (main thread). When it is back,
    // screens() holds what it lists now and screensChanged() has been emitted. A
    // first connection made within the grace says nothing: it was never said not to answer.
    void answeringChanged(bool answering);
    // The outcome of a requested turn: 0 done, any other value a failure
    // (platform/rotate_result.h). Main thread.
    void rotationFinished(std::uint32_t number, int angle, int result);
    // The first connection found the service without what turning displays needs:
    // usable() is false from now on (main thread).
    void becameUnusable();

protected:
    // ---- the protocol, supplied by each backend (backend's thread) ----

    // Sends the configuration that turns the monitor to target (0, 90, 180 or 270:
    // the base has checked the angle). Returns its result when it is known at once,
    // or Pending, and then reports it exactly once with finishRotation() or
    // connectionLost() (never from inside this call). Called only while the service
    // answers, with no other turn in flight.
    virtual int startRotation(std::uint32_t number, int target) = 0;
    // The apply in flight ran out of time: forget it (an answer that still comes is
    // ignored). A result when the backend knows it after all (applied, only the new
    // state is late); nothing when the service did not answer.
    virtual std::optional<int> rotationTimedOut() { return std::nullopt; }
    // Asks a service that does not answer for a sign of life; its answer comes as
    // serviceAnswered(). One question at a time is enough.
    virtual void probe() {}
    // Connection-based backends (reconnects() true): starts connecting again.
    // False when no attempt could start (nobody listens yet); otherwise the attempt
    // ends in connected() or connectionLost(), or is given up with abandonConnection().
    virtual bool reconnects() const { return false; }
    virtual bool reconnect() { return false; }
    virtual void abandonConnection() {}

    // ---- what a backend reports (backend's thread) ----

    // The answer to the turn in flight.
    void finishRotation(int result);
    // The service answered something: a service that did not answer is back.
    void serviceAnswered();
    // A call got no answer in time (the service is there but stopped or hung).
    void serviceNotAnswering();
    // The connection or the service's name is lost; the turn in flight, if any,
    // is kept for later. A backend whose reconnect() works is reconnected.
    void connectionLost();
    // A (re)connection is made and its displays are read.
    void connected();
    // For a backend whose first state comes later, right after it asked for it (a
    // connection-based one: after its first attempt started): it answers from
    // connected() or serviceAnswered() on. Turns asked for meanwhile are kept for
    // then; an attempt that takes longer than a moment is said not to answer and,
    // once it runs out of time, is made again as a reconnect is.
    void startedConnecting();
    // What the service is, as the log lines of its first connection name it
    // ("KWin's output management on orvane-kwin").
    virtual QString serviceDescription() const { return QStringLiteral("the display service"); }
    // The first connection found the service without the means to turn displays:
    // nothing is tried again, and every turn fails as unreachable.
    void serviceUnusable();

    // The display a turn is for, from the given list (screens() when null). Nothing
    // when the turn ends at once, *result then saying why: not attached
    // (NoSuchDisplay) or at that angle already (Ok).
    std::optional<DisplayInfo> displayToTurn(std::uint32_t number, int target, int* result,
                                             const QList<DisplayInfo>* displays = nullptr);
    // Stamps the latency trace where a turn's request really leaves for the service.
    static void noteRequestSent(std::uint32_t number, int angle);
    // Any thread (a backend's listeners run on whichever thread reads its
    // connection): emits screensChanged() on the backend's thread, once for all
    // the changes that come before it runs.
    void queueScreensChanged();

private:
    struct Turn {
        std::uint32_t number = 0;
        int angle = 0;
    };
    void enqueue(Turn turn);
    void startNext();
    void report(Turn turn, int result);
    void hold(Turn turn); // made again once the service answers
    void makeTurnsNotMade(); // those whose display is listed, while the service answers
    void setState(ServiceState state);
    void onTimer(BackendTimers::Kind kind);
    void onApplyTimeout();
    void scheduleReconnect();
    bool disconnected() const; // gone, or the first connection not made yet

    Timing m_timing;
    std::unique_ptr<BackendTimers> m_timers;
    std::optional<Turn> m_inFlight;
    std::vector<Turn> m_waiting; // at most one per display, oldest first
    std::map<std::uint32_t, int> m_unmade; // display -> latest angle, for when the service answers again
    std::atomic<ServiceState> m_state{ServiceState::Answering};
    std::atomic_bool m_changeQueued{false};
    bool m_starting = false;
    std::atomic_bool m_unusable{false};
    int m_reconnectDelayMs = 0; // the next attempt's delay; 0 while connected
};
