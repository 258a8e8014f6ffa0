// Displays of an X11 session through RandR 1.2+ (libXrandr), on a connection of its
// own that runs on a thread of its own (X11RandrConnection), so a stopped X server
// delays only the turn: the main thread never waits for the server.
#pragma once

#include <QByteArray>
#include <QList>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/display_backend.h"

class QThread;
class X11RandrConnection;

class X11DisplayBackend : public DisplayBackend {
    Q_OBJECT
public:
    // Connects to the X server (DISPLAY when the name is empty) on the connection's
    // thread and returns at once: the outputs are read there, and the backend answers
    // once they are (not usable when the server lacks RandR 1.2). Nothing when nobody
    // listens on a local display's socket. Create it on the main thread.
    static std::unique_ptr<X11DisplayBackend> open(const QByteArray& displayName = QByteArray());
    ~X11DisplayBackend() override;

    QString name() const override;
    QString serviceDescription() const override;
    // The outputs as last read: at start, at every RandR event and after a turn.
    QList<DisplayInfo> screens() override;

protected:
    // Hands the turn to the connection's thread; its answer comes later.
    int startRotation(std::uint32_t number, int target) override;
    std::optional<int> rotationTimedOut() override;
    // Asks the connection's thread for a sign of life; it waits behind the turn
    // the server holds, so one question at a time is enough.
    void probe() override;
    bool reconnects() const override { return true; }
    // Starts an attempt on the connection's thread; false while one is still
    // under way there (a server that stopped holds it), since another would
    // only wait behind it.
    bool reconnect() override;

private:
    explicit X11DisplayBackend(std::unique_ptr<X11RandrConnection> connection);
    void onDisplaysRead();
    void onTurned(int result);
    void onLost();

    QThread* m_thread; // left running at exit when the server holds it
    X11RandrConnection* m_connection; // lives on m_thread
    const QByteArray m_serverName; // read on this thread only
    bool m_turnSent = false; // a turn waits for its answer from the connection
    bool m_probing = false; // a probe waits for its answer: one is enough
    bool m_connecting = false; // an attempt waits on the connection's thread
    mutable std::mutex m_displaysLock;
    QList<DisplayInfo> m_displays;

    friend class X11RandrConnection; // stamps the latency trace when a turn is sent
};
