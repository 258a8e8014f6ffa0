// The wlroots backend against a real headless phoc (wlroots 0.15) with three
// enabled outputs in a row aligned at the bottom (1920x1080 at 0,0, 1280x1024 at
// 1920,56, 1024x768 at 3200,312), run through tests/harness/phoc-session.sh.
// Every turn is read back with wlr-randr, a client of its own.
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include "platform/display/display_number.h"
#include "platform/rotate_result.h"
#include "platform/display/wlroots_display_backend.h"
#include "compositor_process.h"
#include "display_test_support.h"
#include "log_capture.h"

namespace {

struct Seen {
    QPoint position{-1, -1};
    QString transform;
};

// wlr-randr's heads by name: position and transform.
QMap<QString, Seen> wlrRandr()
{
    QProcess wlr;
    wlr.start(QStringLiteral("wlr-randr"), {});
    wlr.waitForFinished(10000);
    QMap<QString, Seen> out;
    QString name;
    static const QRegularExpression head(QStringLiteral("^(\\S+) \""));
    static const QRegularExpression position(QStringLiteral("^\\s+Position: (-?\\d+),(-?\\d+)"));
    static const QRegularExpression transform(QStringLiteral("^\\s+Transform: (\\S+)"));
    for (const QString& line : QString::fromLocal8Bit(wlr.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto h = head.match(line), p = position.match(line), t = transform.match(line);
        if (h.hasMatch())
            name = h.captured(1);
        else if (p.hasMatch())
            out[name].position = QPoint(p.captured(1).toInt(), p.captured(2).toInt());
        else if (t.hasMatch())
            out[name].transform = t.captured(1);
    }
    return out;
}

QList<QPoint> positions()
{
    const QMap<QString, Seen> seen = wlrRandr();
    return {seen.value(QStringLiteral("HEADLESS-1")).position,
            seen.value(QStringLiteral("HEADLESS-2")).position,
            seen.value(QStringLiteral("HEADLESS-3")).position};
}

const QList<QPoint> kRow = {{0, 0}, {1920, 56}, {3200, 312}};

} // namespace

class WlrootsPhocTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_log.install(); }

    void init() { QCOMPARE(positions(), kRow); }

    void cleanup() { m_log.endTest(); }

    void listsThreeHeads()
    {
        const auto backend = answered(WlrootsDisplayBackend::open());
        QVERIFY(backend);
        const QList<DisplayInfo> screens = backend->screens();
        QCOMPARE(screens.size(), 3);
        QCOMPARE(byConnector(screens, QStringLiteral("HEADLESS-1")).geometry, QRect(0, 0, 1920, 1080));
        QCOMPARE(byConnector(screens, QStringLiteral("HEADLESS-2")).geometry, QRect(1920, 56, 1280, 1024));
        QCOMPARE(byConnector(screens, QStringLiteral("HEADLESS-3")).geometry, QRect(3200, 312, 1024, 768));
        // Headless outputs are twins without a serial: the connector is part of each number,
        // the same from a second connection (as after a restart).
        const auto again = answered(WlrootsDisplayBackend::open());
        for (const DisplayInfo& d : screens) {
            QVERIFY(d.serial.isEmpty());
            QCOMPARE(d.number, display_number::numberFor(d.vendor, d.product, d.serial, d.connector));
            QCOMPARE(byConnector(again->screens(), d.connector).number, d.number);
        }
    }

    void turnKeepsTheRowAndTurnsBack()
    {
        const auto backend = answered(WlrootsDisplayBackend::open());
        QVERIFY(backend);
        QSignalSpy changed(backend.get(), &DisplayBackend::screensChanged);
        const std::uint32_t middle = byConnector(backend->screens(), QStringLiteral("HEADLESS-2")).number;

        QCOMPARE(backend->rotate(middle, 90), rotate_result::Ok);
        QCOMPARE(wlrRandr().value(QStringLiteral("HEADLESS-2")).transform, QStringLiteral("90"));
        QCOMPARE(wlrRandr().value(QStringLiteral("HEADLESS-1")).transform, QStringLiteral("normal"));
        // Still a row aligned at the bottom, the turned monitor the tallest.
        QCOMPARE(positions(), (QList<QPoint>{{0, 200}, {1920, 0}, {2944, 512}}));
        const DisplayInfo turned = byConnector(backend->screens(), QStringLiteral("HEADLESS-2"));
        QCOMPARE(turned.angle, 90);
        QCOMPARE(turned.geometry, QRect(1920, 0, 1024, 1280));
        QTRY_VERIFY(changed.count() > 0);

        QCOMPARE(backend->rotate(middle, 0), rotate_result::Ok);
        QCOMPARE(wlrRandr().value(QStringLiteral("HEADLESS-2")).transform, QStringLiteral("normal"));
        QCOMPARE(positions(), kRow);
    }

    void turnsFromTwoThreads()
    {
        const auto backend = answered(WlrootsDisplayBackend::open());
        QVERIFY(backend);
        const QList<DisplayInfo> screens = backend->screens();
        const std::uint32_t first = byConnector(screens, QStringLiteral("HEADLESS-1")).number;
        const std::uint32_t last = byConnector(screens, QStringLiteral("HEADLESS-3")).number;
        // Turns asked from other threads go through the backend's queue, one at a time.
        QList<int> results;
        requestFromTwoThreads(*backend, this, results, first, 180, last, 270);
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results, (QList<int>{rotate_result::Ok, rotate_result::Ok}));
        QCOMPARE(wlrRandr().value(QStringLiteral("HEADLESS-1")).transform, QStringLiteral("180"));
        QCOMPARE(wlrRandr().value(QStringLiteral("HEADLESS-3")).transform, QStringLiteral("270"));
        QCOMPARE(backend->rotate(first, 0), rotate_result::Ok);
        QCOMPARE(backend->rotate(last, 0), rotate_result::Ok);
        QCOMPARE(positions(), kRow);
    }

    // phoc stopped while a sensor alternates between two angles and ends on a third:
    // once phoc continues, the last angle is made with no new report.
    void stopWhileStreamingEndsOnTheLatest()
    {
        const pid_t phoc = pidFromEnvironment("ORVANE_PHOC_PID_FILE", true);
        if (phoc <= 0 || processName(phoc) != "phoc")
            QSKIP("ORVANE_PHOC_PID_FILE names no phoc (run inside tests/harness/phoc-session.sh)");
        const auto backend = answered(WlrootsDisplayBackend::open());
        QVERIFY(backend);
        const std::uint32_t middle = byConnector(backend->screens(), QStringLiteral("HEADLESS-2")).number;

        QVERIFY(::kill(phoc, SIGSTOP) == 0);
        const auto resume = qScopeGuard([&] { ::kill(phoc, SIGCONT); });
        streamTurns([&](int angle) { backend->requestRotation(middle, angle); }, {90, 180}, 250, 4000);
        backend->requestRotation(middle, 270);
        QVERIFY(!backend->answering());
        QCOMPARE(backend->screens().size(), 3); // the last list stays

        ::kill(phoc, SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(backend->answering(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(byConnector(backend->screens(), QStringLiteral("HEADLESS-2")).angle, 270,
                                  3000);
        QCOMPARE(wlrRandr().value(QStringLiteral("HEADLESS-2")).transform, QStringLiteral("270"));
        QCOMPARE(backend->rotate(middle, 0), rotate_result::Ok);
        QCOMPARE(positions(), kRow);
    }

private:
    LogCapture m_log;
};

QTEST_GUILESS_MAIN(WlrootsPhocTest)
#include "wlroots_phoc_test.moc"
