// The wlroots backend against a real headless sway with two outputs, run as an
// unprivileged user through tests/harness/sway-session.sh. Rotations are read back
// with swaymsg as well as with the backend's own listing.
//
// sway 1.7 (Debian 12) reports outputs without a mode list, which headless outputs
// are, as disabled over wlr-output-management (it marks a head enabled only when it
// has a current mode), so no geometry reaches a client. Where that is so, the tests
// that need listed heads say so and skip; wlroots_protocol_test covers the same
// paths against a compositor double.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "platform/rotate_result.h"
#include "status/error_msg_maner.h"
#include "temporary_config_home.h"
#include "platform/display/wlroots_display_backend.h"
#include "display_test_support.h"
#include "log_capture.h"

namespace {

// swaymsg -t get_outputs, by output name.
QMap<QString, QJsonObject> swayOutputs()
{
    QProcess p;
    p.start(QStringLiteral("swaymsg"),
            {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")});
    p.waitForFinished(10000);
    QMap<QString, QJsonObject> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        out.insert(v[QStringLiteral("name")].toString(), v.toObject());
    return out;
}

QString swayTransform(const QString& name)
{
    return swayOutputs().value(name).value(QStringLiteral("transform")).toString();
}

int activeSwayOutputs()
{
    int n = 0;
    for (const QJsonObject& o : swayOutputs())
        n += o.value(QStringLiteral("active")).toBool();
    return n;
}

} // namespace

class WlrootsBackendTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_log.install(); }

    void cleanup() { m_log.endTest(); }

    void init()
    {
        const QByteArray name(QTest::currentTestFunction());
        if (name == "connects" || name == "nothingListedIsSaidInTheStatusLine")
            return;
        const auto probe = answered(WlrootsDisplayBackend::open());
        QVERIFY(probe);
        if (probe->screens().isEmpty() && activeSwayOutputs() > 0)
            QSKIP("this sway reports its headless outputs as disabled over wlr-output-management "
                  "(no mode list), so there are no heads to list or turn here");
    }

    void connects()
    {
        const auto backend = answered(WlrootsDisplayBackend::open());
        QVERIFY(backend);
        QCOMPARE(backend->name(), QStringLiteral("wlroots"));
        QCOMPARE(activeSwayOutputs(), 2);
        QCOMPARE(backend->rotate(12345, 90), rotate_result::NoSuchDisplay);
    }

    // This sway lists its headless outputs as disabled: the window says that there is
    // nothing to turn rather than showing an empty row.
    void nothingListedIsSaidInTheStatusLine()
    {
        const auto backend = answered(WlrootsDisplayBackend::open());
        QVERIFY(backend);
        if (!backend->screens().isEmpty())
            QSKIP("this compositor lists its outputs");
        TemporaryConfigHome config;
        QVERIFY(config.use());
        ViewController::Platform platform;
        platform.display = backend.get();
        ViewController controller(platform);
        controller.viewDidLoad();
        controller.RefreshDisplayItems();
        controller.myRefreshErrorMsgLabel();
        const QString line = controller.statusLabels().errorText;
        QVERIFY2(line.contains(
                     QStringLiteral("The display service (wlroots) lists no display that is switched on")),
                 qPrintable(line));
        QCOMPARE(QString::number(error_code::NoUsableDisplay),
                 process::errorMsgManer()->errorMsgMapTable().firstKey());
    }

    void listsBothHeads()
    {
        const auto backend = answered(WlrootsDisplayBackend::open());
        QVERIFY(backend);
        const QList<DisplayInfo> screens = backend->screens();
        QCOMPARE(screens.size(), 2);
        const DisplayInfo first = byConnector(screens, QStringLiteral("HEADLESS-1"));
        const DisplayInfo second = byConnector(screens, QStringLiteral("HEADLESS-2"));
        QCOMPARE(first.geometry, QRect(0, 0, 1280, 720));
        QCOMPARE(second.geometry.size(), QSize(1024, 768));
        QVERIFY(first.number != 0 && second.number != 0 && first.number != second.number);
    }

    void rotatesAndBack()
    {
        const auto backend = answered(WlrootsDisplayBackend::open());
        QVERIFY(backend);
        QSignalSpy changed(backend.get(), &DisplayBackend::screensChanged);
        const std::uint32_t first = byConnector(backend->screens(), QStringLiteral("HEADLESS-1")).number;

        QCOMPARE(backend->rotate(first, 90), rotate_result::Ok);
        QCOMPARE(swayTransform(QStringLiteral("HEADLESS-1")), QStringLiteral("90"));
        QCOMPARE(swayTransform(QStringLiteral("HEADLESS-2")), QStringLiteral("normal"));
        const QList<DisplayInfo> turned = backend->screens();
        QCOMPARE(byConnector(turned, QStringLiteral("HEADLESS-1")).angle, 90);
        QCOMPARE(byConnector(turned, QStringLiteral("HEADLESS-1")).geometry, QRect(0, 0, 720, 1280));
        QCOMPARE(byConnector(turned, QStringLiteral("HEADLESS-2")).geometry.topLeft(), QPoint(720, 0));
        QTRY_VERIFY(changed.count() > 0);
        QVERIFY(m_log.contains(QStringLiteral("rotated from 0 to 90 degrees")));

        // A second connection (as after a restart) sees the same numbers and the turn.
        const auto again = answered(WlrootsDisplayBackend::open());
        QCOMPARE(byConnector(again->screens(), QStringLiteral("HEADLESS-1")).number, first);
        QCOMPARE(byConnector(again->screens(), QStringLiteral("HEADLESS-1")).angle, 90);

        QCOMPARE(backend->rotate(first, 0), rotate_result::Ok);
        QCOMPARE(swayTransform(QStringLiteral("HEADLESS-1")), QStringLiteral("normal"));
        QCOMPARE(byConnector(backend->screens(), QStringLiteral("HEADLESS-2")).geometry.topLeft(),
                 QPoint(1280, 0));
    }

    void refusalsAndThreads()
    {
        const auto backend = answered(WlrootsDisplayBackend::open());
        QVERIFY(backend);
        const QList<DisplayInfo> screens = backend->screens();
        const std::uint32_t first = byConnector(screens, QStringLiteral("HEADLESS-1")).number;
        const std::uint32_t second = byConnector(screens, QStringLiteral("HEADLESS-2")).number;
        QCOMPARE(backend->rotate(first ^ second, 90), rotate_result::NoSuchDisplay);
        QCOMPARE(backend->rotate(first, 100), rotate_result::BadAngle);

        // Asked for from other threads, made one at a time on the backend's thread.
        QList<int> results;
        requestFromTwoThreads(*backend, this, results, first, 180, second, 270);
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results, (QList<int>{rotate_result::Ok, rotate_result::Ok}));
        QCOMPARE(swayTransform(QStringLiteral("HEADLESS-1")), QStringLiteral("180"));
        QCOMPARE(swayTransform(QStringLiteral("HEADLESS-2")), QStringLiteral("270"));

        QCOMPARE(backend->rotate(first, 0), rotate_result::Ok);
        QCOMPARE(backend->rotate(second, 0), rotate_result::Ok);
    }

private:
    LogCapture m_log;
};

QTEST_GUILESS_MAIN(WlrootsBackendTest)
#include "wlroots_backend_test.moc"
