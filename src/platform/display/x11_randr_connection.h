// The X11 backend's own connection to the X server and its RandR calls. Xlib waits
// for the server on every call, so after open() this object lives on a thread of
// its own, from the first connection on: a stopped server holds that thread,
// never the program's main thread.
// Sends one configuration at a time and says applied, refused or lost; the backend
// decides when to probe a server that does not answer and when to connect again.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/display_backend.h"

struct _XDisplay;
class QSocketNotifier;

class X11RandrConnection : public QObject {
    Q_OBJECT
public:
    // Not connected yet: reconnect() makes the first connection too, on the
    // connection's thread. DISPLAY's server when the name is empty.
    explicit X11RandrConnection(QByteArray displayName);
    ~X11RandrConnection() override;

    QByteArray serverName() const { return m_serverName; } // as last connected to

    // Connection's thread, from here on.
    // Turns the monitor's CRTC to the clockwise angle (a quarter turn, already
    // checked); for a quarter turn the screen is resized and the other CRTCs moved
    // so they stay side by side. A refused change is undone; a stale configuration
    // time is read again and tried once more. Answers with turned(), or lost().
    void turn(std::uint32_t number, int angle);
    // Asks the server for a sign of life: answered(), or lost().
    void probe();
    // One attempt to connect (first, or again after lost()): connected()
    // (displaysRead() first), connectFailed() when nobody listens, unusable() when the
    // first server reached lacks RandR 1.2, or lost() when it broke at once.
    void reconnect();
    // The outputs of the latest displaysRead(), from any thread.
    QList<DisplayInfo> lastDisplays() const;

signals:
    // The outputs were read (lastDisplays()): after a RandR event, a turn or a
    // reconnection. They are handed over under a lock rather than as the
    // signal's argument, which Qt copies out of ThreadSanitizer's sight.
    void displaysRead();
    // The answer to turn(): 0 applied, otherwise a rotate_result failure.
    void turned(std::uint32_t number, int angle, int result);
    // The server answered a probe.
    void answered();
    // The connection broke (the server went away); a turn under way is not made.
    void lost();
    void connected();
    void connectFailed();
    void unusable();

private:
    void watch(); // reads the server's events as they come
    bool attach(_XDisplay* display, int eventBase); // takes a fresh connection in use
    void detach(); // after the server went away
    void tellDisplaysRead();
    void readEvents();
    void readDisplays();
    bool readSnapshot(); // false when the connection broke meanwhile
    bool broken() const;
    int rotate(std::uint32_t number, int target);
    // One attempt; sets *stale when the server's configuration time moved on.
    int rotateOnce(std::uint32_t number, int target, bool firstTry, bool* stale);

    QByteArray m_displayName;
    QByteArray m_serverName;
    _XDisplay* m_display = nullptr;
    int m_eventBase = 0;
    bool m_broken = false; // set from Xlib's I/O error exit handler
    bool m_everTried = false;
    bool m_everConnected = false;
    QSocketNotifier* m_notifier = nullptr;
    QList<DisplayInfo> m_displays;
    mutable std::mutex m_lastDisplaysLock;
    QList<DisplayInfo> m_lastDisplays; // under m_lastDisplaysLock
    struct State;
    std::unique_ptr<State> m_state;

    friend void onConnectionBroken(_XDisplay*, void*);
};
