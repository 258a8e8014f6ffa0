// The Mutter backend against a real headless GNOME compositor with two virtual
// monitors (run through tests/harness/gnome-session.sh). Rotations are read back
// with a reader of its own, independently of the backend's parsing.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>

#include "platform/display/make_display_backend.h"
#include "platform/display/mutter_display_backend.h"
#include "platform/rotate_result.h"
#include "display_test_support.h"
#include "log_capture.h"

namespace {

// The transform starts at -1 so that a connector missing from the map, for which value() gives a
// default object, cannot pass for an unturned monitor.
struct LogicalMonitor {
    int x = 0, y = 0;
    int transform = -1;
    bool primary = false;
};

// The service and its interface share this name, so the constant is passed for both.
const QString kService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");

// The logical monitors of GetCurrentState by connector, read here on their own
// rather than through the backend's parser. (No gdbus: a fork from a threaded
// test is refused under ThreadSanitizer.)
QMap<QString, LogicalMonitor> currentLayout(std::uint32_t* serial = nullptr)
{
    // A blocking call that leaves the backend under test out of it. A failed call does not carry
    // the four values of a good reply, so it gives an empty map and leaves the caller's serial
    // untouched.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCurrentState")));
    QMap<QString, LogicalMonitor> out;
    if (reply.arguments().size() != 4)
        return out;
    if (serial)
        *serial = reply.arguments().at(0).toUInt();
    // The third value is the array of logical monitors. It is const so that beginStructure() and
    // its kin pick the overloads that read; the others are for writing.
    const QDBusArgument logical = reply.arguments().at(2).value<QDBusArgument>();
    logical.beginArray();
    while (!logical.atEnd()) {
        LogicalMonitor lm;
        double scale = 0;
        uint transform = 0;
        QStringList connectors;
        QVariantMap props;
        logical.beginStructure();
        // The fields have to be read in the order and with the types they have on the wire: two
        // ints, a double, an unsigned int and a bool. That is why transform is read as uint and
        // converted afterwards.
        logical >> lm.x >> lm.y >> scale >> transform >> lm.primary;
        logical.beginArray();
        // Inside the inner array atEnd() refers to that array, and after endArray() to the outer
        // one again, so each begin needs its matching end.
        while (!logical.atEnd()) {
            QString connector, vendor, product, serialText;
            logical.beginStructure();
            logical >> connector >> vendor >> product >> serialText;
            logical.endStructure();
            connectors.append(connector);
        }
        logical.endArray();
        logical >> props;
        logical.endStructure();
        lm.transform = int(transform);
        // Mirrored monitors share one logical monitor, so each of its connectors gets the same
        // entry.
        for (const QString& c : connectors)
            out.insert(c, lm);
    }
    logical.endArray();
    return out;
}

// Puts the virtual monitors side by side: Meta-0 turned by transform0, Meta-1 at x1.
QString applyLayout(std::uint32_t transform0, int x1, std::uint32_t serial)
{
    // Comes before the call is put together because QtDBus can only marshal custom types that have
    // been registered.
    mutter_state::registerTypes();
    // x1 has to fit the turned width of Meta-0: 1280 when it is upright or upside down, 720 after
    // a quarter turn.
    const QList<MutterLogicalMonitorConfig> monitors = {
        {0, 0, 1.0, transform0, true, {{QStringLiteral("Meta-0"), QStringLiteral("1280x720@60.000"), {}}}},
        {x1, 0, 1.0, 0, false, {{QStringLiteral("Meta-1"), QStringLiteral("1024x768@60.000"), {}}}}};
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("ApplyMonitorsConfig"));
    // The explicit uint makes both numbers go out as D-Bus type u; a plain int would go out as i
    // and not match the method's signature.
    call << QVariant::fromValue(uint(serial)) << QVariant::fromValue(uint(1)) << QVariant::fromValue(monitors)
         << QVariantMap();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    // Empty on success, otherwise the error text, so callers test with isEmpty().
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}

} // namespace

// The tests turn monitors through the backend and check the outcome with currentLayout(). They
// share one running compositor and may leave it turned, because init() puts the layout back before
// each test. Those that stop the compositor have to continue it on every way out, as init() itself
// makes blocking calls to it.
class MutterBackendTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_log.install(); }

    void init()
    {
        // Tests look for messages such as "rotated from 0 to 90 degrees", which an earlier test
        // may have logged as well.
        m_log.clear();
        std::uint32_t serial = 0;
        // Layout and serial come from the same reply, so the serial handed to applyLayout()
        // belongs to the state just read.
        const auto layout = currentLayout(&serial);
        // Applies a layout only when something differs. A missing monitor has transform -1 and so
        // leads here too.
        if (layout.value(QStringLiteral("Meta-0")).transform != 0 ||
            layout.value(QStringLiteral("Meta-1")).transform != 0 ||
            layout.value(QStringLiteral("Meta-1")).x != 1280)
            QVERIFY2(applyLayout(0, 1280, serial).isEmpty(), "cannot reset the layout");
        // Read again, since an accepted call does not by itself show where the monitor ended up.
        QCOMPARE(currentLayout().value(QStringLiteral("Meta-1")).x, 1280);
    }

    void cleanup() { m_log.endTest(); }

    void listsBothMonitors()
    {
        MutterDisplayBackend backend;
        // The constructor returns before the compositor has answered, so the list is only read
        // after this wait.
        QVERIFY(backend.waitUntilAnswering());
        const QList<DisplayInfo> screens = backend.screens();
        QCOMPARE(screens.size(), 2);
        const DisplayInfo first = byConnector(screens, QStringLiteral("Meta-0"));
        const DisplayInfo second = byConnector(screens, QStringLiteral("Meta-1"));
        QCOMPARE(first.geometry, QRect(0, 0, 1280, 720));
        QCOMPARE(second.geometry, QRect(1280, 0, 1024, 768));
        QCOMPARE(first.vendor, QStringLiteral("MetaVendor"));
        QVERIFY(first.primary);
        QVERIFY(!second.primary);
        QCOMPARE(first.angle, 0);
        QVERIFY(first.number != 0 && second.number != 0 && first.number != second.number);
        // The same monitors get the same numbers from a second backend (as after a restart).
        MutterDisplayBackend again;
        QVERIFY(again.waitUntilAnswering());
        QCOMPARE(byConnector(again.screens(), QStringLiteral("Meta-0")).number, first.number);
    }

    void rotatesAndKeepsTheOtherAdjacent()
    {
        MutterDisplayBackend backend;
        QVERIFY(backend.waitUntilAnswering());
        // Made before the turn, so that a signal sent while rotate() runs is not missed.
        QSignalSpy changed(&backend, &DisplayBackend::screensChanged);
        const std::uint32_t first = byConnector(backend.screens(), QStringLiteral("Meta-0")).number;

        QCOMPARE(backend.rotate(first, 90), rotate_result::Ok);
        auto layout = currentLayout();
        // Transforms count quarter turns: 90 degrees is 1, 180 is 2 and 270 is 3.
        QCOMPARE(layout.value(QStringLiteral("Meta-0")).transform, 1);
        QCOMPARE(layout.value(QStringLiteral("Meta-1")).transform, 0);
        QCOMPARE(layout.value(QStringLiteral("Meta-1")).x, 720); // right next to the turned 720-wide monitor
        QCOMPARE(layout.value(QStringLiteral("Meta-1")).y, 0);
        // The turn sends a whole layout, so the primary flag has to be carried over with it.
        QVERIFY(layout.value(QStringLiteral("Meta-0")).primary);
        QTRY_VERIFY(changed.count() > 0);

        const DisplayInfo turned = byConnector(backend.screens(), QStringLiteral("Meta-0"));
        QCOMPARE(turned.angle, 90);
        QCOMPARE(turned.geometry, QRect(0, 0, 720, 1280));
        QCOMPARE(turned.number, first);
        QVERIFY(m_log.contains(QStringLiteral("rotated from 0 to 90 degrees")));

        // Already there: nothing to apply.
        QCOMPARE(backend.rotate(first, 90), rotate_result::Ok);

        // Without this the signals of the first turn would already satisfy the wait at the end.
        changed.clear();
        QCOMPARE(backend.rotate(first, 0), rotate_result::Ok);
        layout = currentLayout();
        QCOMPARE(layout.value(QStringLiteral("Meta-0")).transform, 0);
        QCOMPARE(layout.value(QStringLiteral("Meta-1")).x, 1280);
        QTRY_VERIFY(changed.count() > 0);
    }

    void staleSerialIsReadAgainAndRetried()
    {
        MutterDisplayBackend backend;
        QVERIFY(backend.waitUntilAnswering());
        const std::uint32_t second = byConnector(backend.screens(), QStringLiteral("Meta-1")).number;
        QList<std::uint32_t> sent;
        // The serial is passed by reference, so lowering it changes what is sent: 7 goes out as 6,
        // which the compositor refuses as out of date.
        backend.setBeforeApplyHook([&](std::uint32_t& serial) {
            // The configuration changed since our read: Mutter only moves its serial on
            // hotplug, so hand in the serial of an older configuration.
            sent.append(serial);
            serial -= 1;
        });
        QCOMPARE(backend.rotate(second, 270), rotate_result::Ok);
        // If the hook ran before the retry too, that attempt would carry a stale serial as well
        // and the turn could not succeed.
        QCOMPARE(sent.size(), 1); // the hook runs before the first apply only
        QCOMPARE(currentLayout().value(QStringLiteral("Meta-1")).transform, 3);
        QVERIFY(m_log.contains(QStringLiteral("was stale, reading it again")));
    }

    void chosenForThisSession()
    {
        const auto backend = makeDisplayBackend();
        QCOMPARE(backend->name(), QStringLiteral("mutter"));
        QVERIFY(backend->usable());
        QCOMPARE(makeFallbackDisplayBackend(*backend), nullptr); // GNOME on Wayland has no second way
    }

    void refusals()
    {
        MutterDisplayBackend backend;
        QVERIFY(backend.waitUntilAnswering());
        const std::uint32_t first = byConnector(backend.screens(), QStringLiteral("Meta-0")).number;
        QCOMPARE(backend.rotate(first + 1, 90), rotate_result::NoSuchDisplay);
        QCOMPARE(backend.rotate(first, 45), rotate_result::BadAngle);
        // Neither refused request may have touched the layout.
        QCOMPARE(currentLayout().value(QStringLiteral("Meta-0")).transform, 0);
    }

    void rotatesFromOtherThreadsOneAtATime()
    {
        MutterDisplayBackend backend;
        QVERIFY(backend.waitUntilAnswering());
        const QList<DisplayInfo> screens = backend.screens();
        const std::uint32_t first = byConnector(screens, QStringLiteral("Meta-0")).number;
        const std::uint32_t second = byConnector(screens, QStringLiteral("Meta-1")).number;
        QList<int> results;
        // Both requests are in when this returns, as the threads are joined inside; the results
        // come in while the next line runs the event loop.
        requestFromTwoThreads(backend, this, results, first, 180, second, 90);
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results, (QList<int>{rotate_result::Ok, rotate_result::Ok}));
        const auto layout = currentLayout();
        QCOMPARE(layout.value(QStringLiteral("Meta-0")).transform, 2);
        QCOMPARE(layout.value(QStringLiteral("Meta-1")).transform, 1);
        // Half a turn leaves Meta-0 1280 wide, so Meta-1 stays where it was although it is turned
        // itself.
        QCOMPARE(layout.value(QStringLiteral("Meta-1")).x, 1280);
    }

    // A compositor that holds its name but does not answer: nothing waits on it
    // longer than the call timeout, the event loop keeps running, and the turn asked
    // for meanwhile is made once it answers, the latest angle winning.
    void stoppedCompositorHoldsNothingUp()
    {
        const pid_t mutter = static_cast<pid_t>(qEnvironmentVariableIntValue("ORVANE_MUTTER_PID"));
        // The variable reads as 0 when unset or not a number. Going on would make kill() signal
        // the test's own process group.
        if (mutter <= 0)
            QSKIP("ORVANE_MUTTER_PID is not set (run inside tests/harness/gnome-session.sh)");
        MutterDisplayBackend backend;
        QVERIFY(backend.waitUntilAnswering());
        const std::uint32_t first = byConnector(backend.screens(), QStringLiteral("Meta-0")).number;
        QList<int> results;
        // requestRotation() gives no result to its caller, so the outcomes are gathered from the
        // signal.
        connect(&backend, &DisplayBackend::rotationFinished, this,
                [&](std::uint32_t, int, int result) { results.append(result); });

        int ticks = 0;
        qint64 longestGapMs = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            // restart() returns the time since the last tick and starts over. Should something
            // block the loop for 800 ms, the next tick records a gap of about 800 instead of about
            // 20.
            longestGapMs = std::max(longestGapMs, sinceTick.restart());
        });
        ticker.start(20);

        // The stopped process keeps its bus connection and name, so calls to it are accepted and
        // then go unanswered, rather than failing at once for lack of an owner.
        QVERIFY(::kill(mutter, SIGSTOP) == 0);
        // Continues the compositor if a check fails and leaves the test early; a second SIGCONT
        // after the one below has no effect.
        const auto resume = qScopeGuard([&] { ::kill(mutter, SIGCONT); });
        QElapsedTimer clock;
        clock.start();
        backend.requestRotation(first, 90);
        QVERIFY(clock.elapsed() < 100); // the request only leaves
        QTRY_VERIFY_WITH_TIMEOUT(!backend.answering(), 5000);
        // Asked for once the first request has gone unanswered, so this is the angle that has to
        // be kept for later.
        backend.requestRotation(first, 180); // the latest angle wins
        QCOMPARE(backend.screens().size(), 2); // the last list, from the cache
        // Keeps the event loop running until 2.5 s after the stop, so that the gap and tick checks
        // cover the whole silent time.
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() > 2500, 4000);
        QVERIFY2(longestGapMs < 500,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(longestGapMs)));
        // A tick every 20 ms makes about 125 in 2.5 s; asking for more than 50 leaves room for a
        // slow machine.
        QVERIFY(ticks > 50);
        // The first request ends with a result of its own instead of staying open until the
        // compositor is back.
        QVERIFY(!results.isEmpty() && results.first() == rotate_result::Unreachable);

        ::kill(mutter, SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(backend.answering(), 5000);
        // Transform 2 is the 180 degrees asked for last; the earlier 90 would show as 1. No
        // request is made after SIGCONT.
        QTRY_COMPARE_WITH_TIMEOUT(currentLayout().value(QStringLiteral("Meta-0")).transform, 2, 5000);
        QTRY_COMPARE(results.last(), rotate_result::Ok);
        QTRY_COMPARE(byConnector(backend.screens(), QStringLiteral("Meta-0")).angle, 180);
        QCOMPARE(currentLayout().value(QStringLiteral("Meta-1")).x, 1280);
    }

    // Made while the compositor is stopped: the backend is there at once, says
    // after a moment that the service does not answer, and lists the monitors once
    // it answers.
    void madeWhileTheCompositorIsStopped()
    {
        const pid_t mutter = static_cast<pid_t>(qEnvironmentVariableIntValue("ORVANE_MUTTER_PID"));
        if (mutter <= 0)
            QSKIP("ORVANE_MUTTER_PID is not set (run inside tests/harness/gnome-session.sh)");
        // Stopped before the backend exists, so that even its first call gets no answer.
        QVERIFY(::kill(mutter, SIGSTOP) == 0);
        auto resume = qScopeGuard([&] { ::kill(mutter, SIGCONT); });
        QElapsedTimer clock;
        clock.start();
        MutterDisplayBackend backend;
        QVERIFY2(clock.elapsed() < 100, qPrintable(QStringLiteral("made in %1 ms").arg(clock.elapsed())));
        // No event loop has run since the backend was made, so this is its starting state.
        QVERIFY(!backend.answering());
        QSignalSpy answering(&backend, &DisplayBackend::answeringChanged);
        // The signal comes although answering() was false from the start: it tells that the
        // service was tried and stayed silent, which the starting value alone cannot.
        QTRY_COMPARE(answering.count(), 1);
        QCOMPARE(answering.at(0).at(0).toBool(), false);
        // The next line continues the compositor itself, so the guard has nothing left to do.
        resume.dismiss();
        ::kill(mutter, SIGCONT);
        QVERIFY(backend.waitUntilAnswering(5000));
        QCOMPARE(backend.screens().size(), 2);
    }

private:
    LogCapture m_log;
};

// Starts no GUI application, so the test needs no display of its own, but still has the event loop
// that replies, timers and signals arrive through.
QTEST_GUILESS_MAIN(MutterBackendTest)
#include "mutter_backend_test.moc"
