#include "platform/display/x11_randr_connection.h"

#include <QSocketNotifier>
#include <algorithm>
#include <mutex>
#include <set>

#include <cmath>
#include <vector>

#include "platform/angle_mapping.h"
#include "platform/display_log.h"
#include "platform/display/display_number.h"
#include "platform/display/edid_identity.h"
#include "platform/display/monitor_bounds.h"
#include "platform/display/monitor_layout.h"
#include "platform/queued_call.h"
#include "platform/x11_connect_lock.h"
#include "platform/rotate_result.h"
#include "platform/display/x11_display_backend.h"
#include "platform/display/x11_turn_plan.h"
#include "platform/log_safe.h"

// Last: Xlib defines macros (Status, None, Bool, ...) that clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

static_assert(angle_mapping::kRandrRotate0 == RR_Rotate_0 && angle_mapping::kRandrRotate90 == RR_Rotate_90 &&
              angle_mapping::kRandrRotate180 == RR_Rotate_180 &&
              angle_mapping::kRandrRotate270 == RR_Rotate_270);

namespace {

// Xlib's default error handler ends the process. Errors on our own connections are
// recorded for the call that caused them; others go to whoever handled them before.
std::mutex g_displaysLock;
std::set<Display*> g_ourDisplays;
XErrorHandler g_previousHandler = nullptr;
XIOErrorHandler g_previousIOHandler = nullptr;
thread_local int* t_errorSink = nullptr;

int onXError(Display* display, XErrorEvent* event)
{
    bool ours = false;
    {
        const std::lock_guard lock(g_displaysLock);
        ours = g_ourDisplays.count(display) != 0;
    }
    if (ours) {
        char text[128] = {};
        XGetErrorText(display, event->error_code, text, sizeof text);
        qCDebug(lcDisplay, "X11: error %d (%s) from request %d.%d", event->error_code, text,
                event->request_code, event->minor_code);
        if (t_errorSink && *t_errorSink == Success)
            *t_errorSink = event->error_code;
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

// Xlib's default handler of a broken connection ends the process, before the
// connection's own exit handler runs; ours are dropped and made again instead.
int onXIOError(Display* display)
{
    bool ours = false;
    {
        const std::lock_guard lock(g_displaysLock);
        ours = g_ourDisplays.count(display) != 0;
    }
    if (!ours && g_previousIOHandler)
        return g_previousIOHandler(display);
    return 0;
}

// Collects the X errors of the calls made while it lives, on this thread.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : m_display(display), m_outer(t_errorSink)
    {
        t_errorSink = &m_error;
    }
    ~ErrorTrap() { t_errorSink = m_outer; }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Waits for the server to answer everything sent so far, then says what failed.
    int sync()
    {
        XSync(m_display, False);
        return m_error;
    }

private:
    Display* m_display;
    int* m_outer;
    int m_error = Success;
};

struct ResourcesDeleter {
    void operator()(XRRScreenResources* r) const { XRRFreeScreenResources(r); }
};
struct OutputDeleter {
    void operator()(XRROutputInfo* o) const { XRRFreeOutputInfo(o); }
};
struct CrtcDeleter {
    void operator()(XRRCrtcInfo* c) const { XRRFreeCrtcInfo(c); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesDeleter>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcDeleter>;

struct Crtc {
    RRCrtc id = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
    RRMode mode = 0;
    Rotation rotation = RR_Rotate_0;
    Rotation rotations = RR_Rotate_0;
    std::vector<RROutput> outputs;
};

struct Snapshot {
    Resources resources;
    std::vector<Crtc> crtcs; // the active ones
    QList<DisplayInfo> displays;
    QList<int> crtcOfDisplay; // index into crtcs, display for display
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0; // of the screen
};

QByteArray edidOf(Display* display, RROutput output)
{
    QByteArray edid;
    for (const char* name : {"EDID", "EdidData"}) {
        const Atom atom = XInternAtom(display, name, True);
        if (atom == None)
            continue;
        unsigned char* data = nullptr;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        if (XRRGetOutputProperty(display, output, atom, 0, 256, False, False, AnyPropertyType, &type, &format,
                                 &count, &after, &data) == Success &&
            data) {
            if (format == 8 && count >= 128)
                edid = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(count));
            XFree(data);
        }
        if (!edid.isEmpty())
            break;
    }
    return edid;
}

QSize modeSize(const XRRScreenResources* res, RRMode mode)
{
    for (int i = 0; i < res->nmode; ++i) {
        if (res->modes[i].id == mode)
            return QSize(static_cast<int>(res->modes[i].width), static_cast<int>(res->modes[i].height));
    }
    return {};
}

Snapshot snapshot(Display* display)
{
    Snapshot s;
    const Window root = DefaultRootWindow(display);
    s.resources.reset(XRRGetScreenResourcesCurrent(display, root));
    if (s.resources && s.resources->noutput == 0) {
        // A server that emulates RandR 1.2 (Xephyr) makes its output and CRTC only
        // when someone asks it to probe.
        s.resources.reset(XRRGetScreenResources(display, root));
    }
    if (!s.resources)
        return s;
    XRRGetScreenSizeRange(display, root, &s.minWidth, &s.minHeight, &s.maxWidth, &s.maxHeight);
    XRRScreenResources* res = s.resources.get();
    const RROutput primary = XRRGetOutputPrimary(display, root);

    for (int i = 0; i < res->noutput; ++i) {
        const std::unique_ptr<XRROutputInfo, OutputDeleter> info(
            XRRGetOutputInfo(display, res, res->outputs[i]));
        if (!info || info->connection != RR_Connected || info->crtc == 0)
            continue;
        auto it =
            std::find_if(s.crtcs.begin(), s.crtcs.end(), [&](const Crtc& c) { return c.id == info->crtc; });
        if (it == s.crtcs.end()) {
            const CrtcInfo ci(XRRGetCrtcInfo(display, res, info->crtc));
            if (!ci || ci->mode == None)
                continue;
            QString problem;
            if (!monitor_bounds::monitorRect(QPoint(ci->x, ci->y),
                                             QSize(static_cast<int>(ci->width), static_cast<int>(ci->height)),
                                             0, 1.0, false, &problem)) {
                qCWarning(lcDisplay, "X11: CRTC %lu is described malformed (%s); its output is not listed",
                          static_cast<unsigned long>(info->crtc), qPrintable(problem));
                continue;
            }
            Crtc c;
            c.id = info->crtc;
            c.x = ci->x;
            c.y = ci->y;
            c.width = ci->width;
            c.height = ci->height;
            c.mode = ci->mode;
            c.rotation = ci->rotation;
            c.rotations = ci->rotations;
            c.outputs.assign(ci->outputs, ci->outputs + ci->noutput);
            s.crtcs.push_back(c);
            it = s.crtcs.end() - 1;
        }
        DisplayInfo d;
        d.connector = QString::fromLocal8Bit(info->name, info->nameLen);
        if (const auto id = parseEdidIdentity(edidOf(display, res->outputs[i]))) {
            d.vendor = id->vendor;
            d.product = id->product;
            d.serial = id->serial;
        }
        d.geometry = QRect(it->x, it->y, static_cast<int>(it->width), static_cast<int>(it->height));
        d.angle = angle_mapping::angleForRandrRotation(it->rotation).value_or(0);
        d.primary = res->outputs[i] == primary;
        s.displays.append(d);
        s.crtcOfDisplay.append(static_cast<int>(it - s.crtcs.begin()));
    }
    display_number::assign(s.displays);
    return s;
}

Status setCrtc(Display* display, XRRScreenResources* res, const Crtc& c, int x, int y, Rotation rotation)
{
    return XRRSetCrtcConfig(display, res, c.id, CurrentTime, x, y, c.mode, rotation,
                            const_cast<RROutput*>(c.outputs.data()), static_cast<int>(c.outputs.size()));
}

Status disableCrtc(Display* display, XRRScreenResources* res, RRCrtc crtc)
{
    return XRRSetCrtcConfig(display, res, crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
}

} // namespace

void onConnectionBroken(Display* display, void* data)
{
    // Xlib would end the process here; the connection is dropped and made again instead.
    auto* connection = static_cast<X11RandrConnection*>(data);
    if (connection->m_display == display)
        connection->m_broken = true;
}

namespace {

// A connection with RandR 1.2 or later, or nothing (and why, in the log; *noRandr
// set when the server is there but lacks it).
Display* connectWithRandr(const QByteArray& displayName, int* eventBase, bool quiet, bool* noRandr)
{
    Display* display = nullptr;
    {
        const std::lock_guard lock(x11_connect::lock());
        display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    }
    if (!display) {
        if (!quiet)
            qCInfo(lcDisplay, "X11: cannot connect to the X server %s",
                   displayName.isEmpty() ? qgetenv("DISPLAY").constData() : displayName.constData());
        return nullptr;
    }
    int errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 2)) {
        qCInfo(lcDisplay, "X11: the X server %s has no RandR 1.2, displays cannot be turned",
               DisplayString(display));
        XCloseDisplay(display);
        *noRandr = true;
        return nullptr;
    }
    qCInfo(lcDisplay, "X11: using RandR %d.%d on %s", major, minor, DisplayString(display));
    return display;
}

} // namespace

// The configuration as last read, kept current by the server's RandR events.
struct X11RandrConnection::State {
    Snapshot last;
};

X11RandrConnection::X11RandrConnection(QByteArray displayName)
    : m_displayName(std::move(displayName)),
      m_serverName(m_displayName.isEmpty() ? qgetenv("DISPLAY") : m_displayName),
      m_state(std::make_unique<State>())
{}

X11RandrConnection::~X11RandrConnection()
{
    // Frees the backend's connections to it, made on the backend's thread.
    queued_call::orderAfterQueuedCalls();
    m_state.reset(); // its resources belong to the connection
    if (m_display) {
        delete m_notifier;
        m_notifier = nullptr;
        Display* display = std::exchange(m_display, nullptr);
        XCloseDisplay(display);
        const std::lock_guard lock(g_displaysLock);
        g_ourDisplays.erase(display);
    }
    // The error handler stays: another connection of Xlib may still report through it.
}

bool X11RandrConnection::attach(_XDisplay* display, int eventBase)
{
    {
        const std::lock_guard lock(g_displaysLock);
        if (g_ourDisplays.empty()) {
            const XErrorHandler previous = XSetErrorHandler(onXError);
            if (previous != onXError)
                g_previousHandler = previous;
            const XIOErrorHandler previousIO = XSetIOErrorHandler(onXIOError);
            if (previousIO != onXIOError)
                g_previousIOHandler = previousIO;
        }
        g_ourDisplays.insert(display);
    }
    m_display = display;
    m_serverName = DisplayString(display);
    m_eventBase = eventBase;
    m_broken = false;
    XSetIOErrorExitHandler(display, onConnectionBroken, this);
    XRRSelectInput(display, DefaultRootWindow(display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask |
                       RROutputPropertyNotifyMask);
    XFlush(display);
    return readSnapshot();
}

bool X11RandrConnection::readSnapshot()
{
    ErrorTrap trap(m_display);
    Snapshot s = snapshot(m_display);
    trap.sync();
    if (broken())
        return false;
    m_displays = s.displays;
    m_state->last = std::move(s);
    return true;
}

bool X11RandrConnection::broken() const { return m_broken; }

void X11RandrConnection::watch()
{
    if (!m_display)
        return;
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11RandrConnection::readEvents);
    // Events that came along with the first replies sit in Xlib's queue already.
    readEvents();
}

void X11RandrConnection::detach()
{
    qCWarning(lcDisplay, "X11: the connection to the X server %s is lost", m_serverName.constData());
    delete m_notifier;
    m_notifier = nullptr;
    Display* display = std::exchange(m_display, nullptr);
    {
        const std::lock_guard lock(g_displaysLock);
        g_ourDisplays.erase(display);
    }
    XCloseDisplay(display);
    emit lost();
}

void X11RandrConnection::reconnect()
{
    if (m_display) {
        emit connected();
        return;
    }
    int eventBase = 0;
    bool noRandr = false;
    // Said once: the first attempt's failure; the later ones are the back-off's.
    Display* display = connectWithRandr(m_displayName, &eventBase, m_everTried, &noRandr);
    m_everTried = true;
    if (!display) {
        if (noRandr && !m_everConnected)
            emit unusable();
        else
            emit connectFailed();
        return;
    }
    if (!attach(display, eventBase)) {
        detach(); // broke again while it was read
        return;
    }
    qCInfo(lcDisplay, "X11: connected to the X server %s%s", m_serverName.constData(),
           m_everConnected ? " again" : "");
    m_everConnected = true;
    watch();
    tellDisplaysRead();
    emit connected();
}

void X11RandrConnection::probe()
{
    if (!m_display) {
        emit lost();
        return;
    }
    XSync(m_display, False);
    if (broken()) {
        detach();
        return;
    }
    emit answered();
}

void X11RandrConnection::readEvents()
{
    if (!m_display)
        return;
    bool changed = false;
    {
        ErrorTrap trap(m_display);
        while (!broken() && XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == m_eventBase + RRScreenChangeNotify || event.type == m_eventBase + RRNotify) {
                XRRUpdateConfiguration(&event);
                changed = true;
            }
        }
    }
    if (broken()) {
        detach();
        return;
    }
    if (changed) {
        qCDebug(lcDisplay, "X11: RandR configuration changed");
        readDisplays();
    }
}

void X11RandrConnection::readDisplays()
{
    if (!readSnapshot()) {
        detach();
        return;
    }
    tellDisplaysRead();
}

void X11RandrConnection::turn(std::uint32_t number, int angle)
{
    // Changes that came since the last read first: the turn starts from the
    // configuration as the server has it, without asking it again.
    readEvents();
    if (!m_display) {
        emit lost();
        return;
    }
    const int result = rotate(number, angle);
    if (broken()) {
        detach();
        return;
    }
    emit turned(number, angle, result);
    // The turn's own RandR events, and any that its replies carried along.
    readEvents();
}

int X11RandrConnection::rotate(std::uint32_t number, int target)
{
    for (int attempt = 0;; ++attempt) {
        if ((attempt > 0 || !m_state->last.resources) && !readSnapshot())
            return rotate_result::Unreachable;
        bool stale = false;
        const int result = rotateOnce(number, target, attempt == 0, &stale);
        if (!stale || attempt > 0 || broken())
            return result;
        qCInfo(lcDisplay, "X11: display %u: the configuration changed since it was read, reading it again",
               number);
    }
}

int X11RandrConnection::rotateOnce(std::uint32_t number, int target, bool firstTry, bool* stale)
{
    const Snapshot& s = m_state->last;
    const int index =
        static_cast<int>(std::find_if(s.displays.begin(), s.displays.end(),
                                      [&](const DisplayInfo& d) { return d.number == number; }) -
                         s.displays.begin());
    if (!s.resources || index >= s.displays.size()) {
        qCWarning(lcDisplay, "X11: display %u is not attached, not rotating", number);
        return rotate_result::NoSuchDisplay;
    }
    const DisplayInfo& display = s.displays.at(index);
    const qsizetype turned = s.crtcOfDisplay.at(index);
    const Crtc& crtc = s.crtcs.at(static_cast<std::size_t>(turned));
    if (display.angle == target) {
        qCInfo(lcDisplay, "X11: display %u (%s) is already at %d degrees", number,
               qPrintable(logSafe(display.connector)), target);
        return rotate_result::Ok;
    }

    XRRScreenResources* res = s.resources.get();
    Display* dpy = m_display;
    const Window root = DefaultRootWindow(dpy);
    const int screen = DefaultScreen(dpy);
    const QSize oldSize(DisplayWidth(dpy, screen), DisplayHeight(dpy, screen));
    const QSize oldSizeMm(DisplayWidthMM(dpy, screen), DisplayHeightMM(dpy, screen));
    QList<x11_turn_plan::Crtc> crtcs;
    for (const Crtc& c : s.crtcs)
        crtcs.append({QRect(c.x, c.y, static_cast<int>(c.width), static_cast<int>(c.height)),
                      modeSize(res, c.mode), c.rotation, c.rotations});
    const x11_turn_plan::Plan plan = x11_turn_plan::plan(
        crtcs, turned, target,
        {oldSize, oldSizeMm, QSize(s.minWidth, s.minHeight), QSize(s.maxWidth, s.maxHeight)});
    if (plan.outcome == x11_turn_plan::Outcome::NotOffered) {
        qCWarning(lcDisplay, "X11: display %u (%s) cannot be turned to %d degrees (its CRTC offers 0x%x)",
                  number, qPrintable(logSafe(display.connector)), target, unsigned(crtc.rotations));
        return rotate_result::Unsupported;
    }
    if (plan.outcome == x11_turn_plan::Outcome::TooLarge) {
        qCWarning(lcDisplay, "X11: display %u (%s): turned layout %dx%d exceeds the largest screen %dx%d",
                  number, qPrintable(logSafe(display.connector)), plan.screenSize.width(),
                  plan.screenSize.height(), s.maxWidth, s.maxHeight);
        return rotate_result::Unsupported;
    }

    // A CRTC must fit inside the screen at every step: switch off the ones that move
    // or change size, resize the screen, then switch them on where they belong.
    Status status = RRSetConfigSuccess;
    ErrorTrap applyTrap(dpy);
    X11DisplayBackend::noteRequestSent(number, target);
    XGrabServer(dpy);
    if (plan.resize) {
        for (const x11_turn_plan::Change& change : plan.changes) {
            if (status == RRSetConfigSuccess)
                status = disableCrtc(dpy, res, s.crtcs.at(static_cast<std::size_t>(change.crtc)).id);
        }
        if (status == RRSetConfigSuccess)
            XRRSetScreenSize(dpy, root, plan.screenSize.width(), plan.screenSize.height(),
                             plan.screenSizeMm.width(), plan.screenSizeMm.height());
    }
    for (const x11_turn_plan::Change& change : plan.changes) {
        if (status == RRSetConfigSuccess)
            status = setCrtc(dpy, res, s.crtcs.at(static_cast<std::size_t>(change.crtc)), change.rect.x(),
                             change.rect.y(), change.rotation);
    }
    XUngrabServer(dpy);
    const int error = applyTrap.sync();

    if (status == RRSetConfigSuccess && error == Success) {
        qCInfo(lcDisplay, "X11: display %u (%s) rotated from %d to %d degrees", number,
               qPrintable(logSafe(display.connector)), display.angle, target);
        return rotate_result::Ok;
    }

    // Put back what was there, so a refused turn leaves no monitor dark.
    {
        ErrorTrap restoreTrap(dpy);
        const Resources fresh(XRRGetScreenResourcesCurrent(dpy, root));
        XRRScreenResources* now = fresh ? fresh.get() : res;
        XGrabServer(dpy);
        if (plan.resize) {
            for (const x11_turn_plan::Change& change : plan.changes)
                disableCrtc(dpy, now, s.crtcs.at(static_cast<std::size_t>(change.crtc)).id);
            XRRSetScreenSize(dpy, root, oldSize.width(), oldSize.height(), oldSizeMm.width(),
                             oldSizeMm.height());
        }
        for (const x11_turn_plan::Change& change : plan.changes) {
            const Crtc& c = s.crtcs.at(static_cast<std::size_t>(change.crtc));
            setCrtc(dpy, now, c, c.x, c.y, c.rotation);
        }
        XUngrabServer(dpy);
        if (const int restoreError = restoreTrap.sync(); restoreError != Success)
            qCWarning(lcDisplay,
                      "X11: display %u (%s): could not fully restore the previous layout (X error %d)",
                      number, qPrintable(logSafe(display.connector)), restoreError);
    }
    if (status == RRSetConfigInvalidConfigTime && firstTry) {
        // Another client changed the configuration since our read: read it again. (X.Org
        // checks this only for the RandR 1.0 request; other servers may for this one.)
        *stale = true;
        return rotate_result::Refused;
    }
    qCWarning(lcDisplay,
              "X11: display %u (%s): rotation from %d to %d degrees refused (status %d, X error %d)", number,
              qPrintable(logSafe(display.connector)), display.angle, target, int(status), error);
    return rotate_result::Refused;
}

QList<DisplayInfo> X11RandrConnection::lastDisplays() const
{
    const std::lock_guard lock(m_lastDisplaysLock);
    return m_lastDisplays;
}

void X11RandrConnection::tellDisplaysRead()
{
    {
        const std::lock_guard lock(m_lastDisplaysLock);
        m_lastDisplays = m_displays;
    }
    emit displaysRead();
}
