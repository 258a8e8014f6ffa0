// Displays of an X11 session through RandR 1.2+ (libXrandr), on a connection of its own.
#pragma once

#include <QByteArray>
#include <QList>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/display_backend.h"

struct _XDisplay;
class QSocketNotifier;

class X11DisplayBackend : public DisplayBackend {
    Q_OBJECT
public:
    // Connects to the X server (DISPLAY when the name is empty). Nothing when there
    // is no server or it lacks RandR 1.2. Create it on the main thread: change
    // events are read there.
    static std::unique_ptr<X11DisplayBackend> open(const QByteArray& displayName = QByteArray());
    ~X11DisplayBackend() override;

    QString name() const override;
    // The outputs as last read: at start, at every RandR event and after a turn.
    QList<DisplayInfo> screens() override;

protected:
    // Turns the monitor's CRTC; for a quarter turn the screen is resized and the other
    // CRTCs moved so they stay side by side. A refused change is undone; a stale
    // configuration time is read again and tried once more. Xlib waits for the
    // server, so the result is known at once.
    int startRotation(std::uint32_t number, int target) override;

private:
    X11DisplayBackend(_XDisplay* display, int eventBase);
    void readEvents();       // main thread
    void scheduleReadEvents(); // when another call left events in Xlib's queue
    void readDisplays();       // m_lock held
    // One attempt, m_lock held; sets *stale when the server's configuration time moved on.
    int rotateLocked(std::uint32_t number, int target, bool firstTry, bool* stale);

    _XDisplay* m_display;
    int m_eventBase;
    std::mutex m_lock; // guards every use of m_display; one apply at a time
    QSocketNotifier* m_notifier = nullptr;
    std::atomic_bool m_readScheduled{false};
    mutable std::mutex m_displaysLock;
    QList<DisplayInfo> m_displays;
};
