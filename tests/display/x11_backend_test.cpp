// The X11 RandR backend against a real Xvfb (run through tests/harness/xvfb-session.sh).
// Xvfb lists its one output but refuses every turn, which is the failure path the
// layer above falls back from.
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>

#include "platform/display/make_display_backend.h"
#include "platform/rotate_result.h"
#include "platform/display/x11_display_backend.h"
#include "display_test_support.h"
#include "log_capture.h"

class X11BackendTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_log.install(); }

    void cleanup() { m_log.endTest(); }

    void listsTheScreen()
    {
        const auto backend = answered(X11DisplayBackend::open());
        QVERIFY(backend);
        QCOMPARE(backend->name(), QStringLiteral("x11"));
        const QList<DisplayInfo> screens = backend->screens();
        QCOMPARE(screens.size(), 1);
        QCOMPARE(screens.at(0).geometry, QRect(0, 0, 1280, 1024));
        QCOMPARE(screens.at(0).angle, 0);
        QVERIFY(!screens.at(0).connector.isEmpty());
        QVERIFY(screens.at(0).number != 0);
        QCOMPARE(answered(X11DisplayBackend::open())->screens().at(0).number, screens.at(0).number);
    }

    void chosenForThisSession()
    {
        const auto backend = makeDisplayBackend();
        QCOMPARE(backend->name(), QStringLiteral("x11"));
        QCOMPARE(makeFallbackDisplayBackend(*backend), nullptr); // no GNOME here
    }

    void refusedTurnReportsFailureAndChangesNothing()
    {
        const auto backend = answered(X11DisplayBackend::open());
        QVERIFY(backend);
        const DisplayInfo before = backend->screens().value(0);
        for (const int angle : {90, 180, 270}) {
            const int result = backend->rotate(before.number, angle);
            QVERIFY2(result != rotate_result::Ok, qPrintable(QString::number(angle)));
        }
        QCOMPARE(backend->rotate(before.number, 0), rotate_result::Ok); // already there
        QCOMPARE(backend->rotate(before.number + 1, 90), rotate_result::NoSuchDisplay);
        QCOMPARE(backend->rotate(before.number, 30), rotate_result::BadAngle);
        const DisplayInfo after = backend->screens().value(0);
        QCOMPARE(after.geometry, before.geometry);
        QCOMPARE(after.angle, 0);
        QVERIFY(m_log.contains(QStringLiteral("cannot be turned to 90 degrees")));
    }

    void safeFromSeveralThreads()
    {
        const auto backend = answered(X11DisplayBackend::open());
        QVERIFY(backend);
        const std::uint32_t number = backend->screens().value(0).number;
        QList<int> results;
        connect(backend.get(), &DisplayBackend::rotationFinished, this,
                [&](std::uint32_t, int, int result) { results.append(result); });
        std::atomic_int badListings{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 10; ++i) {
                    backend->requestRotation(number, 90);
                    if (backend->screens().size() != 1)
                        ++badListings;
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        // Turns that wait behind another for the same display are replaced by it, so
        // fewer than 40 are made; each one is refused and every listing is intact.
        QTRY_VERIFY(!results.isEmpty());
        QTest::qWait(200);
        QVERIFY(results.size() <= 40);
        QCOMPARE(results.count(rotate_result::Ok), 0);
        QCOMPARE(badListings.load(), 0);
    }

    void reportsRandrChanges()
    {
        const auto backend = answered(X11DisplayBackend::open());
        QVERIFY(backend);
        QSignalSpy changed(backend.get(), &DisplayBackend::screensChanged);
        const QString output = backend->screens().value(0).connector;
        // An output property change is a RandR event like any other.
        QCOMPARE(QProcess::execute(QStringLiteral("xrandr"),
                                   {QStringLiteral("--output"), output, QStringLiteral("--set"),
                                    QStringLiteral("non-desktop"), QStringLiteral("0")}),
                 0);
        QTRY_VERIFY(changed.count() > 0);
    }

private:
    LogCapture m_log;
};

QTEST_GUILESS_MAIN(X11BackendTest)
#include "x11_backend_test.moc"
