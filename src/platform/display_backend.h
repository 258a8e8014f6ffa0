// A session's display-configuration API: lists the monitors, turns one, and
// says when the configuration changed or the display service stops answering.
//
// A backend keeps the service's state current from its change events, so
// screens() never waits on the service and a turn costs one request. Turns are
// asynchronous and go through one queue per backend (DisplayBackend itself):
// one apply in flight; a newer request for a display that waits replaces the
// waiting one, so the latest orientation wins and the order of one display's
// turns is kept. A backend implements startRotation() and, when its answer comes
// later, calls finishRotation().
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct DisplayInfo {
    std::uint32_t number = 0; // stable 32-bit value from the monitor's EDID identity
    QString connector;        // e.g. "Meta-0", "HDMI-1"
    QString vendor;
    QString product;
    QString serial;
    QRect geometry; // logical position and size
    int angle = 0;  // current clockwise turn of the monitor: 0, 90, 180, 270
    bool primary = false;
};

class DisplayBackend : public QObject {
    Q_OBJECT
public:
    // startRotation()'s answer when the result comes later through finishRotation().
    static constexpr int Pending = -1;

    using QObject::QObject;
    ~DisplayBackend() override = default;

    virtual QString name() const = 0;
    // False for a stand-in where the session has no way to turn displays.
    virtual bool usable() const { return true; }
    // False while the display service is gone or does not answer. screens() then
    // keeps the last list it had: a service that stopped answering has not
    // unplugged anything. Any thread.
    bool answering() const { return m_answering; }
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

signals:
    // The set of monitors or their configuration changed (delivered on the main thread).
    void screensChanged();
    // The display service stopped or started answering (main thread). When it is back,
    // screens() holds what it lists now and screensChanged() has been emitted.
    void answeringChanged(bool answering);
    // The outcome of a requested turn: 0 done, any other value a failure
    // (platform/display/rotate_result.h). Main thread.
    void rotationFinished(std::uint32_t number, int angle, int result);

protected:
    // Backend's thread. Sends the turn: returns its result when it is known at once,
    // or Pending, and then calls finishRotation() exactly once when the answer comes
    // (never from inside startRotation()). Called with no other turn in flight.
    virtual int startRotation(std::uint32_t number, int angle) = 0;
    // Backend's thread: the answer to the turn in flight.
    void finishRotation(int result);
    // Backend's thread: says whether the service answers. Going back to answering
    // re-sends the turns that could not be made meanwhile.
    void setAnswering(bool answering);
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

    std::optional<Turn> m_inFlight;
    std::vector<Turn> m_waiting;               // at most one per display, oldest first
    std::map<std::uint32_t, int> m_unmade;     // display -> angle, for when the service answers again
    std::atomic_bool m_answering{true};
    std::atomic_bool m_changeQueued{false};
    bool m_starting = false;
};
