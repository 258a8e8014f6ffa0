// Displays of an X11 session through RandR 1.2+ (libXrandr), on a connection of its
// own that runs on a thread of its own (X11RandrConnection), so a stopped X server
// delays only the turn: the main thread never waits for the server.
#pragma once

#include <QByteArray>
#include <QList>
#include <memory>
#include <mutex>

#include "platform/display_backend.h"

class QThread;
class QTimer;
class X11RandrConnection;

class X11DisplayBackend : public DisplayBackend {
    Q_OBJECT
public:
    // Connects to the X server (DISPLAY when the name is empty) and reads its outputs.
    // Nothing when there is no server or it lacks RandR 1.2. Create it on the main
    // thread.
    static std::unique_ptr<X11DisplayBackend> open(const QByteArray& displayName = QByteArray());
    ~X11DisplayBackend() override;

    QString name() const override;
    // The outputs as last read: at start, at every RandR event and after a turn.
    QList<DisplayInfo> screens() override;

    // How long a turn may wait for the X server before it counts as not answering,
    // and the pauses between attempts to connect again (doubling).
    static constexpr int applyTimeoutMs() { return 1000; }
    static constexpr int reconnectFirstMs() { return 200; }
    static constexpr int reconnectMaxMs() { return 1600; }

protected:
    // Hands the turn to the connection's thread; its answer comes later.
    int startRotation(std::uint32_t number, int angle) override;

private:
    explicit X11DisplayBackend(std::unique_ptr<X11RandrConnection> connection);
    void onDisplaysRead(const QList<DisplayInfo>& displays);
    void onTurned(int result);
    void onApplyTimeout();
    void onLost();
    void onConnected();
    void probe();
    void reconnect();

    QThread* m_thread; // left running at exit when the server holds it
    X11RandrConnection* m_connection; // lives on m_thread
    QTimer* m_applyTimer;
    QTimer* m_reconnectTimer;
    int m_reconnectDelayMs = 0;
    bool m_turnSent = false; // a turn waits for its answer from the connection
    bool m_probing = false;  // a probe waits for its answer: one is enough
    mutable std::mutex m_displaysLock;
    QList<DisplayInfo> m_displays;

    friend class X11RandrConnection; // stamps the latency trace when a turn is sent
};
