// The KDE backend against a real kwin_wayland with two virtual 1024x768 outputs
// side by side, run through tests/harness/kwin-session.sh. Turns are read back
// over the protocol on a connection of their own, and with kscreen-doctor.
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include "platform/display/kde_display_backend.h"
#include "platform/display/make_display_backend.h"
#include "platform/rotate_result.h"
#include "compositor_process.h"
#include "display_test_support.h"
#include "log_capture.h"

namespace {

// Connector names the outputs are looked up by. init() expects the first at 0,0 and the second
// directly to its right at 1024,0.
const QString kFirst = QStringLiteral("Virtual-0");
const QString kSecond = QStringLiteral("Virtual-1");

// kscreen-doctor's geometry of each output, e.g. "0,0 768x1024".
QMap<QString, QString> kscreenGeometry()
{
    // Runs the tool as a child process and blocks for up to 20 s. If it cannot start or prints
    // nothing that matches, the map stays empty and value() gives an empty string, so a comparison
    // with a geometry fails.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set on a copy of the environment, so the child keeps the session's own variables while this
    // process is left as it was.
    env.insert(QStringLiteral("KSCREEN_BACKEND"), QStringLiteral("KWayland"));
    env.insert(QStringLiteral("KSCREEN_BACKEND_INPROCESS"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("kscreen-doctor"), {QStringLiteral("-o")});
    p.waitForFinished(20000);
    QMap<QString, QString> out;
    // Name and geometry have to stand on one line, as the text is matched line by line: "Output: 1
    // Virtual-0 enabled Geometry: 0,0 768x1024" gives the key Virtual-0 and the value "0,0
    // 768x1024".
    static const QRegularExpression line(QStringLiteral("Output: \\d+ (\\S+) .*Geometry: (\\S+ \\S+)"));
    // Colour escapes are taken out first; one standing between "Geometry: " and the numbers would
    // keep the pattern from matching.
    const QString text = QString::fromLocal8Bit(p.readAllStandardOutput())
                             .remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*m")));
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        if (const auto m = line.match(l); m.hasMatch())
            out.insert(m.captured(1), m.captured(2));
    }
    return out;
}

// What a fresh connection reads over the protocol.
QList<DisplayInfo> freshListing()
{
    // Each call opens a connection and drops it on return, so the list cannot come from the cache
    // of the backend under test. Without an answer the list is empty, byConnector() then gives an
    // empty DisplayInfo, and the caller's comparison fails instead of crashing.
    const auto backend = answered(KdeDisplayBackend::open());
    return backend ? backend->screens() : QList<DisplayInfo>();
}

} // namespace

// All tests share one running KWin, and init() only checks the starting layout without restoring
// it. A test that turns an output therefore has to turn it back to 0 before it ends, or the next
// test fails in init().
class KdeBackendTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_log.install(); }

    void init()
    {
        // A quarter turn left over from an earlier test shows up here as 768x1024 and ends the
        // test before its body runs.
        const QList<DisplayInfo> screens = freshListing();
        QCOMPARE(byConnector(screens, kFirst).geometry, QRect(0, 0, 1024, 768));
        QCOMPARE(byConnector(screens, kSecond).geometry, QRect(1024, 0, 1024, 768));
    }

    void cleanup() { m_log.endTest(); }

    void listsBothOutputs()
    {
        const auto backend = answered(KdeDisplayBackend::open());
        QVERIFY(backend);
        QCOMPARE(backend->name(), QStringLiteral("kde"));
        const QList<DisplayInfo> screens = backend->screens();
        QCOMPARE(screens.size(), 2);
        const DisplayInfo first = byConnector(screens, kFirst);
        const DisplayInfo second = byConnector(screens, kSecond);
        QCOMPARE(first.angle, 0);
        // Virtual outputs have no EDID: the uuid stands in for the serial.
        QVERIFY(!first.serial.isEmpty());
        QVERIFY(first.serial != second.serial);
        // Displays are addressed by number in rotate(), so two outputs must not share one, and the
        // check of an unknown number below relies on neither being 0.
        QVERIFY(first.number != 0 && second.number != 0 && first.number != second.number);
        // The same output keeps its number on another connection, so a number can be held on to
        // across connections.
        QCOMPARE(byConnector(freshListing(), kFirst).number, first.number);
        // With two different numbers that are not 0, their XOR equals neither of them: 5 and 3
        // give 6. That makes it a number no listed output has.
        QCOMPARE(backend->rotate(first.number ^ second.number, 90), rotate_result::NoSuchDisplay);
        // The number is valid here, so the refusal can only come from the angle.
        QCOMPARE(backend->rotate(first.number, 45), rotate_result::BadAngle);
    }

    void chosenForThisSession()
    {
        const auto backend = makeDisplayBackend();
        QCOMPARE(backend->name(), QStringLiteral("kde"));
        QCOMPARE(makeFallbackDisplayBackend(*backend), nullptr);
    }

    void rotatesAndBack()
    {
        const auto backend = answered(KdeDisplayBackend::open());
        QVERIFY(backend);
        // Made before the turn, so that a signal sent from inside rotate() is counted too.
        QSignalSpy changed(backend.get(), &DisplayBackend::screensChanged);
        const std::uint32_t first = byConnector(backend->screens(), kFirst).number;

        QCOMPARE(backend->rotate(first, 90), rotate_result::Ok);
        const QList<DisplayInfo> turned = freshListing();
        QCOMPARE(byConnector(turned, kFirst).angle, 90);
        QCOMPARE(byConnector(turned, kFirst).geometry, QRect(0, 0, 768, 1024));
        QCOMPARE(byConnector(turned, kSecond).angle, 0);
        // The second output starts at x = 768, the first one's new width. Left at 1024 it would
        // stand 256 pixels away from it.
        QCOMPARE(byConnector(turned, kSecond).geometry, QRect(768, 0, 1024, 768)); // moved up to it
        QCOMPARE(byConnector(turned, kFirst).number, first);
        // The backend's own list has to show the new angle as soon as rotate() returns, hence no
        // waiting here.
        QCOMPARE(byConnector(backend->screens(), kFirst).angle, 90);
        QCOMPARE(kscreenGeometry().value(kFirst), QStringLiteral("0,0 768x1024"));
        QTRY_VERIFY(changed.count() > 0);
        QVERIFY(m_log.contains(QStringLiteral("rotated from 0 to 90 degrees")));

        QCOMPARE(backend->rotate(first, 90), rotate_result::Ok); // already there
        QCOMPARE(backend->rotate(first, 0), rotate_result::Ok);
        // The way back needs the opposite move: left at 768, the second output would overlap the
        // first by 256 pixels.
        QCOMPARE(byConnector(freshListing(), kSecond).geometry, QRect(1024, 0, 1024, 768));
        QCOMPARE(kscreenGeometry().value(kSecond), QStringLiteral("1024,0 1024x768"));
    }

    void rotatesFromTwoThreads()
    {
        const auto backend = answered(KdeDisplayBackend::open());
        QVERIFY(backend);
        const QList<DisplayInfo> screens = backend->screens();
        const std::uint32_t first = byConnector(screens, kFirst).number;
        const std::uint32_t second = byConnector(screens, kSecond).number;
        // Turns asked from other threads go through the backend's queue, one at a time.
        QList<int> results;
        // Both threads are joined before this returns, so both requests are in by then; the
        // results arrive while the next line runs the event loop. Either turn may finish first,
        // which does not matter as both must be Ok.
        requestFromTwoThreads(*backend, this, results, first, 180, second, 270);
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results, (QList<int>{rotate_result::Ok, rotate_result::Ok}));
        const QList<DisplayInfo> turned = freshListing();
        QCOMPARE(byConnector(turned, kFirst).angle, 180);
        QCOMPARE(byConnector(turned, kSecond).angle, 270);
        QCOMPARE(backend->rotate(first, 0), rotate_result::Ok);
        QCOMPARE(backend->rotate(second, 0), rotate_result::Ok);
    }

    // KWin stopped while a sensor streams: no turn holds the event loop up, the
    // service counts as not answering, and once KWin continues the latest angle is made.
    void stoppedKwinHoldsNothingUp()
    {
        const pid_t kwin = pidFromEnvironment("ORVANE_KWIN_PID_FILE", true);
        // This also keeps kill() from getting 0 or a negative pid, which would signal a whole
        // group of processes.
        if (kwin <= 0)
            QSKIP("ORVANE_KWIN_PID_FILE is not set (run inside tests/harness/kwin-session.sh)");
        const auto backend = answered(KdeDisplayBackend::open());
        QVERIFY(backend);
        const std::uint32_t first = byConnector(backend->screens(), kFirst).number;
        const EventLoopWatch watch;

        // A stopped process keeps its sockets open, so the backend sees no disconnect, only
        // silence.
        QVERIFY(::kill(kwin, SIGSTOP) == 0);
        // Continues KWin when a failed check leaves the test early; otherwise the following tests
        // would face a stopped compositor. A second SIGCONT to a running process changes nothing,
        // so the guard can stay armed.
        const auto resume = qScopeGuard([&] { ::kill(kwin, SIGCONT); });
        streamTurns([&](int angle) { backend->requestRotation(first, angle); }, {90, 180}, 250, 3000);
        // 270 is not among the streamed angles, so finding it at the end shows that the last
        // request won.
        backend->requestRotation(first, 270);
        QTRY_VERIFY_WITH_TIMEOUT(!backend->answering(), 3000);
        QCOMPARE(backend->screens().size(), 2); // the last list stays
        QVERIFY2(
            watch.longestGapMs() < 150,
            qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(watch.longestGapMs())));

        ::kill(kwin, SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(backend->answering(), 3000);
        // Nothing is requested after SIGCONT, so the turn has to come from the request kept while
        // KWin was silent.
        QTRY_COMPARE_WITH_TIMEOUT(byConnector(backend->screens(), kFirst).angle, 270, 3000);
        QCOMPARE(byConnector(freshListing(), kFirst).angle, 270);
        QCOMPARE(backend->rotate(first, 0), rotate_result::Ok);
    }

    // KWin killed while a sensor streams and started again on the same socket: the
    // displays are kept meanwhile, the backend connects again by itself and makes
    // the latest angle, with no new report.
    void followsKwinRestart()
    {
        const pid_t kwin = pidFromEnvironment("ORVANE_KWIN_PID_FILE", true);
        const QString start = qEnvironmentVariable("ORVANE_KWIN_START");
        // Both are needed: with KWin killed and no command to start it, every later test would be
        // without a compositor.
        if (kwin <= 0 || start.isEmpty())
            QSKIP("ORVANE_KWIN_PID_FILE and ORVANE_KWIN_START are not set (run inside "
                  "tests/harness/kwin-session.sh)");
        const auto backend = answered(KdeDisplayBackend::open());
        QVERIFY(backend);
        const QList<DisplayInfo> before = backend->screens();
        const std::uint32_t first = byConnector(before, kFirst).number;
        QSignalSpy changed(backend.get(), &DisplayBackend::screensChanged);

        QVERIFY(::kill(kwin, SIGKILL) == 0);
        // Waits for the process to be gone, so that the turns below are asked for with no
        // compositor running.
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(kwin), 5000);
        streamTurns([&](int angle) { backend->requestRotation(first, angle); }, {90, 180}, 250, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!backend->answering(), 3000);
        QCOMPARE(backend->screens().size(), before.size());
        backend->requestRotation(first, 270);

        // execute() blocks until the command exits and returns its exit code, so the command has
        // to return after starting KWin rather than stay with it.
        QCOMPARE(QProcess::execute(start, {}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(backend->answering(), 15000);
        QVERIFY(changed.count() > 0);
        // The number survives the restart, which lets the request made before it still find its
        // output.
        QCOMPARE(byConnector(backend->screens(), kFirst).number, first);
        QTRY_COMPARE_WITH_TIMEOUT(byConnector(backend->screens(), kFirst).angle, 270, 3000);
        QCOMPARE(byConnector(freshListing(), kFirst).angle, 270);
        QCOMPARE(backend->rotate(first, 0), rotate_result::Ok);
    }

private:
    LogCapture m_log;
};

// Gives the event loop that signals and QTRY waits need without a GUI application, so the test
// process does not itself start as a Wayland client.
QTEST_GUILESS_MAIN(KdeBackendTest)
#include "kde_backend_test.moc"
