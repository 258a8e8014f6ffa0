// The wlroots backend's side of zwlr_output_manager_v1 against a compositor double:
// heads and modes, the configuration it sends, and each answer a compositor can give.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "display_test_support.h"
#include "fake_output_manager.h"
#include "log_capture.h"
#include "platform/display/display_number.h"
#include "platform/rotate_result.h"
#include "platform/display/wlroots_display_backend.h"

namespace {

using Head = FakeOutputManager::Head;

// A socket in $XDG_RUNTIME_DIR that takes connections and never answers, as a
// stopped compositor's does.
class SilentSocket {
public:
    explicit SilentSocket(const QByteArray& name)
        : m_name(name), m_path(qgetenv("XDG_RUNTIME_DIR") + '/' + name),
          m_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_path.constData(), sizeof address.sun_path - 1);
        m_listening = bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      listen(m_fd, 8) == 0;
    }
    ~SilentSocket()
    {
        ::close(m_fd);
        ::unlink(m_path.constData());
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    bool listening() const { return m_listening; }
    const QByteArray& name() const { return m_name; }

private:
    QByteArray m_name;
    QByteArray m_path;
    int m_fd;
    bool m_listening = false;
};

// A 1920x1200 monitor, a 2560x1440 one at scale 2 to its right, and a switched-off panel.
QList<Head> threeHeads()
{
    Head dp{QStringLiteral("DP-1"),
            QStringLiteral("DEL"),
            QStringLiteral("U2415"),
            QStringLiteral("AAA"),
            {{1280, 800}, {1920, 1200}},
            1,
            true,
            0,
            0,
            0,
            1.0};
    Head hdmi{QStringLiteral("HDMI-A-1"),
              QStringLiteral("GSM"),
              QStringLiteral("LG"),
              QStringLiteral("BBB"),
              {{2560, 1440}},
              0,
              true,
              1920,
              0,
              0,
              2.0};
    Head panel{QStringLiteral("eDP-1"),
               QStringLiteral("BOE"),
               QStringLiteral("0x0747"),
               QString(),
               {{1920, 1080}},
               0,
               false,
               0,
               0,
               0,
               1.0};
    return {dp, hdmi, panel};
}

Head headNamed(const QList<Head>& heads, const QString& name)
{
    for (const Head& h : heads) {
        if (h.name == name)
            return h;
    }
    return {};
}

} // namespace

class WlrootsProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_log.install();
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void cleanup() { m_log.endTest(); }

    void listsEnabledHeadsWithGeometryAndIdentity()
    {
        FakeOutputManager compositor(threeHeads());
        const auto backend = answered(WlrootsDisplayBackend::open(compositor.socketName()));
        QVERIFY(backend);
        const QList<DisplayInfo> screens = backend->screens();
        QCOMPARE(screens.size(), 2); // the panel is off
        const DisplayInfo dp = byConnector(screens, QStringLiteral("DP-1"));
        const DisplayInfo hdmi = byConnector(screens, QStringLiteral("HDMI-A-1"));
        QCOMPARE(dp.geometry, QRect(0, 0, 1920, 1200)); // the current mode, not the first
        QCOMPARE(hdmi.geometry, QRect(1920, 0, 1280, 720)); // divided by its scale
        QCOMPARE(dp.vendor, QStringLiteral("DEL"));
        QCOMPARE(dp.number, display_number::numberFor(QStringLiteral("DEL"), QStringLiteral("U2415"),
                                                      QStringLiteral("AAA")));
        QVERIFY(compositor.protocolError().isEmpty());
    }

    // Values no monitor has, from a broken or hostile compositor: no output is
    // listed (so none is turned), and nothing overflows on the way.
    void headOutOfBoundsListsNothing_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("side"); // of the current mode
        QTest::newRow("far right") << 2147483000 << 1.0 << 1440;
        QTest::newRow("scale 0") << 1920 << 0.0 << 1440;
        QTest::newRow("huge mode") << 1920 << 2.0 << 2147483647;
    }

    void headOutOfBoundsListsNothing()
    {
        QFETCH(int, x);
        QFETCH(double, scale);
        QFETCH(int, side);
        QList<Head> heads = threeHeads();
        heads[1].x = x;
        heads[1].scale = scale;
        heads[1].modes = {{side, side}};
        FakeOutputManager compositor(heads);
        const auto backend = answered(WlrootsDisplayBackend::open(compositor.socketName()));
        QVERIFY(backend);
        QVERIFY(backend->screens().isEmpty());
        QVERIFY(m_log.contains(QStringLiteral("malformed")));
    }

    void rotationSendsTheTransformAndEveryPosition()
    {
        FakeOutputManager compositor(threeHeads());
        const auto backend = answered(WlrootsDisplayBackend::open(compositor.socketName()));
        QVERIFY(backend);
        QSignalSpy changed(backend.get(), &DisplayBackend::screensChanged);
        const std::uint32_t dp = byConnector(backend->screens(), QStringLiteral("DP-1")).number;

        QCOMPARE(backend->rotate(dp, 90), rotate_result::Ok);
        QVERIFY2(compositor.protocolError().isEmpty(), qPrintable(compositor.protocolError()));
        const QList<Head> heads = compositor.heads();
        QCOMPARE(headNamed(heads, QStringLiteral("DP-1")).transform, 1);
        QCOMPARE(headNamed(heads, QStringLiteral("DP-1")).currentMode, 1); // mode untouched
        QCOMPARE(headNamed(heads, QStringLiteral("HDMI-A-1")).x, 1200); // next to the turned 1200-wide one
        QCOMPARE(headNamed(heads, QStringLiteral("HDMI-A-1")).transform, 0);
        QCOMPARE(headNamed(heads, QStringLiteral("HDMI-A-1")).scale, 2.0);
        QVERIFY(!headNamed(heads, QStringLiteral("eDP-1")).enabled); // stays off

        // The backend's own view is up to date when rotate() returns.
        const DisplayInfo turned = byConnector(backend->screens(), QStringLiteral("DP-1"));
        QCOMPARE(turned.angle, 90);
        QCOMPARE(turned.geometry, QRect(0, 0, 1200, 1920));
        QTRY_VERIFY(changed.count() > 0);

        QCOMPARE(backend->rotate(dp, 90), rotate_result::Ok); // already there: nothing sent
        QCOMPARE(compositor.applies(), 1);
        QCOMPARE(backend->rotate(dp, 0), rotate_result::Ok);
        QCOMPARE(headNamed(compositor.heads(), QStringLiteral("HDMI-A-1")).x, 1920);
    }

    void compositorAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("applies");
        QTest::addColumn<int>("transform");
        QTest::newRow("failed") << "failed" << rotate_result::Refused << 1 << 0;
        QTest::newRow("cancelled, then applied") << "cancelled" << rotate_result::Ok << 2 << 2;
    }

    void compositorAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(int, applies);
        QFETCH(int, transform);
        FakeOutputManager compositor(threeHeads());
        const auto backend = answered(WlrootsDisplayBackend::open(compositor.socketName()));
        QVERIFY(backend);
        const std::uint32_t dp = byConnector(backend->screens(), QStringLiteral("DP-1")).number;
        if (answer == QLatin1String("failed"))
            compositor.failNextApply();
        else
            compositor.cancelNextApply();
        QCOMPARE(backend->rotate(dp, 180), result);
        QCOMPARE(compositor.applies(), applies);
        QCOMPARE(headNamed(compositor.heads(), QStringLiteral("DP-1")).transform, transform);
        QVERIFY2(compositor.protocolError().isEmpty(), qPrintable(compositor.protocolError()));
    }

    void unpluggedHeadIsDropped()
    {
        FakeOutputManager compositor(threeHeads());
        const auto backend = answered(WlrootsDisplayBackend::open(compositor.socketName()));
        QVERIFY(backend);
        QSignalSpy changed(backend.get(), &DisplayBackend::screensChanged);
        const std::uint32_t hdmi = byConnector(backend->screens(), QStringLiteral("HDMI-A-1")).number;
        compositor.unplug(QStringLiteral("HDMI-A-1"));
        QTRY_VERIFY(changed.count() > 0); // read on the main thread by the socket notifier
        QCOMPARE(backend->screens().size(), 1);
        QCOMPARE(backend->rotate(hdmi, 90), rotate_result::NoSuchDisplay);
        // The configuration leaves the gone head out and is still complete.
        const std::uint32_t dp = byConnector(backend->screens(), QStringLiteral("DP-1")).number;
        QCOMPARE(backend->rotate(dp, 270), rotate_result::Ok);
        QVERIFY2(compositor.protocolError().isEmpty(), qPrintable(compositor.protocolError()));
    }

    void concurrentRotationsFromOtherThreads()
    {
        FakeOutputManager compositor(threeHeads());
        const auto backend = answered(WlrootsDisplayBackend::open(compositor.socketName()));
        QVERIFY(backend);
        const QList<DisplayInfo> screens = backend->screens();
        const std::uint32_t dp = byConnector(screens, QStringLiteral("DP-1")).number;
        const std::uint32_t hdmi = byConnector(screens, QStringLiteral("HDMI-A-1")).number;
        // Turns asked for from other threads run one at a time on the backend's
        // thread; each display's last turn wins.
        QList<int> results;
        connect(backend.get(), &DisplayBackend::rotationFinished, this,
                [&](std::uint32_t, int, int result) { results.append(result); });
        std::thread a([&] {
            for (const int angle : {90, 180, 270, 0})
                backend->requestRotation(dp, angle);
        });
        std::thread b([&] {
            for (const int angle : {270, 0, 90, 180})
                backend->requestRotation(hdmi, angle);
        });
        a.join();
        b.join();
        QTRY_VERIFY(!results.isEmpty() &&
                    headNamed(compositor.heads(), QStringLiteral("DP-1")).transform == 0 &&
                    headNamed(compositor.heads(), QStringLiteral("HDMI-A-1")).transform == 2);
        QTRY_COMPARE(results.count(rotate_result::Ok), results.size());
        QCOMPARE(headNamed(compositor.heads(), QStringLiteral("DP-1")).transform, 0);
        QCOMPARE(headNamed(compositor.heads(), QStringLiteral("HDMI-A-1")).transform, 2);
        QVERIFY2(compositor.protocolError().isEmpty(), qPrintable(compositor.protocolError()));
    }

    void compositorGoneIsAFailureNotACrash()
    {
        auto compositor = std::make_unique<FakeOutputManager>(threeHeads());
        const QByteArray socket = compositor->socketName();
        const auto backend = answered(WlrootsDisplayBackend::open(socket));
        QVERIFY(backend);
        const QList<DisplayInfo> before = backend->screens();
        const std::uint32_t dp = byConnector(before, QStringLiteral("DP-1")).number;
        compositor.reset();
        QVERIFY(backend->rotate(dp, 90) != rotate_result::Ok);
        // A lost compositor has not unplugged anything: the last list stays.
        QTRY_VERIFY(!backend->answering());
        QCOMPARE(backend->screens().size(), before.size());

        // Started again on the same socket: followed, listed again, and the turn that
        // could not be made meanwhile is made.
        QSignalSpy changed(backend.get(), &DisplayBackend::screensChanged);
        backend->requestRotation(dp, 180);
        compositor = std::make_unique<FakeOutputManager>(threeHeads(), socket);
        QCOMPARE(compositor->socketName(), socket);
        QTRY_VERIFY_WITH_TIMEOUT(backend->answering(), 5000);
        QVERIFY(changed.count() > 0);
        QCOMPARE(backend->screens().size(), before.size());
        QTRY_COMPARE(headNamed(compositor->heads(), QStringLiteral("DP-1")).transform, 2);
        QVERIFY2(compositor->protocolError().isEmpty(), qPrintable(compositor->protocolError()));
    }

    void noCompositor() { QVERIFY(!WlrootsDisplayBackend::open("orvane-no-such-socket")); }

    // A compositor stopped when the backend is made holds nothing up: the backend is
    // there at once, without displays, and says after a moment that it waits.
    void aStoppedCompositorHoldsNothingAtStart()
    {
        SilentSocket stopped("orvane-stopped");
        QVERIFY(stopped.listening());
        QElapsedTimer clock;
        clock.start();
        const auto backend = WlrootsDisplayBackend::open(stopped.name());
        QVERIFY2(clock.elapsed() < 100, qPrintable(QStringLiteral("made in %1 ms").arg(clock.elapsed())));
        QVERIFY(backend);
        QVERIFY(!backend->answering());
        QSignalSpy answering(backend.get(), &DisplayBackend::answeringChanged);
        QTRY_COMPARE(answering.count(), 1);
        QCOMPARE(answering.at(0).at(0).toBool(), false);
        QVERIFY(m_log.contains(QStringLiteral("does not answer yet")));
        QVERIFY(backend->screens().isEmpty());
    }

    // Found once the first connection is made: the backend says it cannot turn
    // displays, and does not try again.
    void aCompositorWithoutTheOutputManagerIsNotUsable()
    {
        FakeOutputManager compositor(threeHeads(), QByteArray(), false);
        const auto backend = WlrootsDisplayBackend::open(compositor.socketName());
        QVERIFY(backend);
        QSignalSpy unusable(backend.get(), &DisplayBackend::becameUnusable);
        QTRY_COMPARE(unusable.count(), 1);
        QVERIFY(!backend->usable());
        QVERIFY(m_log.contains(QStringLiteral("offers no zwlr_output_manager_v1")));
        QCOMPARE(backend->rotate(1, 90), rotate_result::Unreachable);
        QTest::qWait(backend->timing().reconnectFirstMs * 2);
        QVERIFY(!m_log.contains(QStringLiteral("again")));
    }

private:
    QTemporaryDir m_runtime;
    LogCapture m_log;
};

QTEST_GUILESS_MAIN(WlrootsProtocolTest)
#include "wlroots_protocol_test.moc"
