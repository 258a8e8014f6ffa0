// The life every display backend shares, written once in DisplayBackend: a
// protocol double that records what reaches it, and timers fired by hand.
#include <QSignalSpy>
#include <QTest>
#include <map>

#include "platform/rotate_result.h"
#include "platform/display_backend.h"

namespace {

using Kind = BackendTimers::Kind;

class ManualTimers : public BackendTimers {
public:
    void start(Kind kind, int ms) override { m_armed[kind] = ms; }
    void stop(Kind kind) override { m_armed.erase(kind); }
    // The delay the timer was started with, or 0 when it does not run.
    int armed(Kind kind) const { return m_armed.count(kind) ? m_armed.at(kind) : 0; }
    void fire(Kind kind)
    {
        QVERIFY2(m_armed.erase(kind) == 1, "fired a timer that does not run");
        fired(kind);
    }

private:
    std::map<Kind, int> m_armed;
};

struct Sent {
    std::uint32_t number = 0;
    int target = 0;
    bool operator==(const Sent&) const = default;
};

// A protocol that sends nothing anywhere: it records each configuration and
// answers when the test says.
class ProtocolDouble : public DisplayBackend {
public:
    explicit ProtocolDouble(bool connectionBased) : m_connectionBased(connectionBased)
    {
        auto timers = std::make_unique<ManualTimers>();
        m_timers = timers.get();
        setTimers(std::move(timers));
    }
    QString name() const override { return QStringLiteral("double"); }
    QList<DisplayInfo> screens() override
    {
        QList<DisplayInfo> out;
        for (const std::uint32_t number : listed) {
            DisplayInfo d;
            d.number = number;
            out.append(d);
        }
        return out;
    }
    void announceScreens() { emit screensChanged(); }

    ManualTimers& timers() { return *m_timers; }
    QList<std::uint32_t> listed{7};
    QList<Sent> sent;
    int probes = 0;
    int reconnectAttempts = 0;
    bool listening = false; // whether a reconnect attempt can start
    int abandoned = 0;
    std::optional<int> resultAfterTimeOut;

    using DisplayBackend::connected;
    using DisplayBackend::connectionLost;
    using DisplayBackend::finishRotation;
    using DisplayBackend::serviceAnswered;
    using DisplayBackend::serviceUnusable;
    using DisplayBackend::startedConnecting;

protected:
    int startRotation(std::uint32_t number, int target) override
    {
        sent.append({number, target});
        return Pending;
    }
    std::optional<int> rotationTimedOut() override { return resultAfterTimeOut; }
    void probe() override { ++probes; }
    bool reconnects() const override { return m_connectionBased; }
    bool reconnect() override
    {
        ++reconnectAttempts;
        return listening;
    }
    void abandonConnection() override { ++abandoned; }

private:
    const bool m_connectionBased;
    ManualTimers* m_timers = nullptr;
};

struct Finished {
    std::uint32_t number = 0;
    int angle = 0;
    int result = 0;
    bool operator==(const Finished&) const = default;
};

QList<Finished> finished(const QSignalSpy& spy)
{
    QList<Finished> out;
    for (const QList<QVariant>& args : spy)
        out.append({args.at(0).value<std::uint32_t>(), args.at(1).toInt(), args.at(2).toInt()});
    return out;
}

} // namespace

QT_BEGIN_NAMESPACE
namespace QTest {
template <> char* toString(const Sent& s)
{
    return qstrdup(qPrintable(QStringLiteral("display %1 to %2").arg(s.number).arg(s.target)));
}
template <> char* toString(const Finished& f)
{
    return qstrdup(
        qPrintable(QStringLiteral("display %1 to %2: %3").arg(f.number).arg(f.angle).arg(f.result)));
}
} // namespace QTest
QT_END_NAMESPACE

class BackendLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    // A sensor streams while the compositor stops: the first apply runs out of time,
    // the service counts as not answering, is asked again until it answers, and
    // then the display's latest angle is made, once.
    void aTimedOutApplyIsMadeAgainAsTheLatestOnceTheServiceAnswers()
    {
        ProtocolDouble backend(true);
        QSignalSpy results(&backend, &DisplayBackend::rotationFinished);
        QSignalSpy answering(&backend, &DisplayBackend::answeringChanged);
        backend.requestRotation(7, 90);
        QCOMPARE(backend.timers().armed(Kind::Apply), backend.timing().applyTimeoutMs);
        for (const int angle : {180, 90, 180, 270})
            backend.requestRotation(7, angle); // each replaces the waiting one
        QCOMPARE(backend.sent, (QList<Sent>{{7, 90}}));

        backend.timers().fire(Kind::Apply);
        QCOMPARE(backend.serviceState(), DisplayBackend::ServiceState::NotAnswering);
        QCOMPARE(answering.count(), 1);
        QCOMPARE(answering.at(0).at(0).toBool(), false);
        QCOMPARE(backend.probes, 1);
        QCOMPARE(backend.sent.size(), 1); // nothing more goes to a service that does not answer
        QTRY_COMPARE(finished(results), (QList<Finished>{{7, 90, rotate_result::Unreachable},
                                                         {7, 270, rotate_result::Unreachable}}));
        backend.timers().fire(Kind::Probe);
        QCOMPARE(backend.probes, 2);
        QCOMPARE(backend.timers().armed(Kind::Probe), backend.timing().probeIntervalMs);

        backend.serviceAnswered();
        QVERIFY(backend.answering());
        QCOMPARE(backend.timers().armed(Kind::Probe), 0);
        QCOMPARE(backend.sent, (QList<Sent>{{7, 90}, {7, 270}}));
        backend.finishRotation(rotate_result::Ok);
        QTRY_COMPARE(finished(results).last(), (Finished{7, 270, rotate_result::Ok}));
        QCOMPARE(answering.count(), 2);
    }

    void anApplyShownLateStillCountsAsDone()
    {
        ProtocolDouble backend(true);
        QSignalSpy results(&backend, &DisplayBackend::rotationFinished);
        backend.resultAfterTimeOut = rotate_result::Ok;
        backend.requestRotation(7, 180);
        backend.timers().fire(Kind::Apply);
        QVERIFY(backend.answering());
        QTRY_COMPARE(finished(results), (QList<Finished>{{7, 180, rotate_result::Ok}}));
    }

    // The compositor is killed with a turn in flight: the turn waits, the backend
    // tries the socket again after 200, 400, 800 and then every 1600 ms, gives an
    // attempt that hangs 3 s, and makes the turn once it is connected again.
    void aLostConnectionReconnectsWithABoundedBackOff()
    {
        ProtocolDouble backend(true);
        QSignalSpy results(&backend, &DisplayBackend::rotationFinished);
        backend.requestRotation(7, 90);
        backend.connectionLost();
        QCOMPARE(backend.serviceState(), DisplayBackend::ServiceState::Gone);
        QCOMPARE(backend.timers().armed(Kind::Apply), 0);
        QTRY_COMPARE(finished(results), (QList<Finished>{{7, 90, rotate_result::Unreachable}}));
        backend.requestRotation(7, 180); // the latest while gone

        QList<int> delays;
        for (int i = 0; i < 5; ++i) {
            delays.append(backend.timers().armed(Kind::Reconnect));
            backend.timers().fire(Kind::Reconnect);
        }
        QCOMPARE(delays, (QList<int>{200, 400, 800, 1600, 1600}));
        QCOMPARE(backend.reconnectAttempts, 5);

        backend.listening = true;
        backend.timers().fire(Kind::Reconnect);
        QCOMPARE(backend.timers().armed(Kind::Connect), backend.timing().connectTimeoutMs);
        backend.timers().fire(Kind::Connect); // the attempt hangs
        QCOMPARE(backend.abandoned, 1);
        QCOMPARE(backend.timers().armed(Kind::Reconnect), 1600);
        backend.timers().fire(Kind::Reconnect);
        QCOMPARE(backend.sent, (QList<Sent>{{7, 90}}));

        backend.connected();
        QVERIFY(backend.answering());
        QCOMPARE(backend.timers().armed(Kind::Connect), 0);
        QCOMPARE(backend.timers().armed(Kind::Reconnect), 0);
        QCOMPARE(backend.sent, (QList<Sent>{{7, 90}, {7, 180}}));

        backend.finishRotation(rotate_result::Ok);
        backend.connectionLost(); // a new loss starts from the shortest delay again
        QCOMPARE(backend.timers().armed(Kind::Reconnect), 200);
    }

    // A compositor that is back lists its displays a moment after it answers: the
    // turn kept for a display not listed yet waits for it, not refused as unplugged.
    void aKeptTurnWaitsForItsDisplayToBeListedAgain()
    {
        ProtocolDouble backend(true);
        backend.requestRotation(7, 90);
        backend.connectionLost();
        backend.listed.clear();
        backend.timers().fire(Kind::Reconnect);
        backend.connected();
        QCOMPARE(backend.sent, (QList<Sent>{{7, 90}}));
        backend.listed = {7};
        backend.announceScreens();
        QCOMPARE(backend.sent, (QList<Sent>{{7, 90}, {7, 90}}));
        backend.finishRotation(rotate_result::Ok);
        backend.announceScreens(); // made: nothing more to send
        QCOMPARE(backend.sent.size(), 2);
    }

    // A service that is followed by its name, not by a connection, is not reconnected.
    void aLostServiceWithoutAConnectionWaitsForItsAnswer()
    {
        ProtocolDouble backend(false);
        backend.requestRotation(7, 270);
        backend.connectionLost();
        QCOMPARE(backend.timers().armed(Kind::Reconnect), 0);
        backend.serviceAnswered();
        QCOMPARE(backend.sent, (QList<Sent>{{7, 270}, {7, 270}}));
    }

    // The first connection is made on the event loop: a turn asked for meanwhile
    // waits for it; a quick one says nothing, a slow one says the service does not
    // answer and is tried again (a connection) or asked again (a service on a bus).
    void theFirstConnectionIsNeverWaitedFor_data()
    {
        QTest::addColumn<bool>("connectionBased");
        QTest::addColumn<bool>("slow");
        QTest::newRow("connection, made at once") << true << false;
        QTest::newRow("connection, stopped compositor") << true << true;
        QTest::newRow("bus service, stopped") << false << true;
    }

    void theFirstConnectionIsNeverWaitedFor()
    {
        QFETCH(bool, connectionBased);
        QFETCH(bool, slow);
        ProtocolDouble backend(connectionBased);
        QSignalSpy answering(&backend, &DisplayBackend::answeringChanged);
        backend.startedConnecting();
        QVERIFY(!backend.answering());
        QCOMPARE(backend.serviceState(), DisplayBackend::ServiceState::Connecting);
        backend.requestRotation(7, 90);
        QVERIFY(backend.sent.isEmpty());
        QCOMPARE(backend.timers().armed(Kind::Connect),
                 connectionBased ? backend.timing().connectTimeoutMs : 0);
        if (slow) {
            backend.timers().fire(Kind::Grace);
            QCOMPARE(answering.count(), 1);
            QCOMPARE(answering.at(0).at(0).toBool(), false);
            if (connectionBased) {
                backend.timers().fire(Kind::Connect); // the stopped compositor holds the attempt
                QCOMPARE(backend.abandoned, 1);
                QCOMPARE(backend.timers().armed(Kind::Reconnect), backend.timing().reconnectFirstMs);
                backend.listening = true;
                backend.timers().fire(Kind::Reconnect);
                QCOMPARE(backend.reconnectAttempts, 1);
            } else {
                QCOMPARE(backend.probes, 1);
            }
        }
        if (connectionBased)
            backend.connected();
        else
            backend.serviceAnswered();
        QVERIFY(backend.answering());
        QCOMPARE(backend.sent, (QList<Sent>{{7, 90}}));
        QCOMPARE(answering.count(), slow ? 2 : 0);
        for (const Kind kind : {Kind::Grace, Kind::Connect, Kind::Reconnect, Kind::Probe})
            QCOMPARE(backend.timers().armed(kind), 0);
    }

    // A compositor without the means to turn displays is found only once the first
    // connection is made: nothing is kept or tried again after that.
    void aServiceWithoutTheMeansToTurnIsGivenUp()
    {
        ProtocolDouble backend(true);
        QSignalSpy unusable(&backend, &DisplayBackend::becameUnusable);
        QSignalSpy results(&backend, &DisplayBackend::rotationFinished);
        backend.startedConnecting();
        backend.requestRotation(7, 90);
        backend.serviceUnusable();
        QVERIFY(!backend.usable());
        QCOMPARE(unusable.count(), 1);
        for (const Kind kind : {Kind::Grace, Kind::Connect, Kind::Reconnect})
            QCOMPARE(backend.timers().armed(kind), 0);
        backend.requestRotation(7, 180);
        backend.announceScreens();
        QVERIFY(backend.sent.isEmpty());
        QTRY_COMPARE(finished(results), (QList<Finished>{{7, 90, rotate_result::Unreachable},
                                                         {7, 180, rotate_result::Unreachable}}));
    }

    void anglesAreCheckedBeforeTheProtocol_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("sentTarget"); // -1: nothing sent
        QTest::addColumn<int>("result");
        QTest::newRow("45 is no quarter turn") << 45 << -1 << rotate_result::BadAngle;
        QTest::newRow("-90 is 270") << -90 << 270 << DisplayBackend::Pending;
        QTest::newRow("450 is 90") << 450 << 90 << DisplayBackend::Pending;
    }

    void anglesAreCheckedBeforeTheProtocol()
    {
        QFETCH(int, angle);
        QFETCH(int, sentTarget);
        QFETCH(int, result);
        ProtocolDouble backend(true);
        QSignalSpy results(&backend, &DisplayBackend::rotationFinished);
        backend.requestRotation(7, angle);
        QCOMPARE(backend.sent, (sentTarget < 0 ? QList<Sent>{} : QList<Sent>{{7, sentTarget}}));
        if (result == DisplayBackend::Pending)
            backend.finishRotation(rotate_result::Ok);
        // The outcome names the angle that was asked for.
        QTRY_COMPARE(
            finished(results),
            (QList<Finished>{{7, angle, result == DisplayBackend::Pending ? rotate_result::Ok : result}}));
    }
};

QTEST_GUILESS_MAIN(BackendLifecycleTest)
#include "backend_lifecycle_test.moc"
