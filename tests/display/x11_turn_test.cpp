// The X11 RandR backend against a real Xephyr (run through
// tests/harness/xephyr-session.sh), whose one output RandR really turns: each
// turn is read back with xrandr as well as through the backend's own listing.
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "platform/rotate_result.h"
#include "platform/display/x11_display_backend.h"
#include "display_test_support.h"
#include "log_capture.h"

namespace {

QString xrandr(const QStringList& args = {})
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The screen's size and the output's rotation as xrandr prints them, e.g. "768x1024 left".
QString xrandrState()
{
    const QString text = xrandr();
    const QRegularExpressionMatch screen =
        QRegularExpression(QStringLiteral("current (\\d+) x (\\d+)")).match(text);
    const QRegularExpressionMatch output =
        QRegularExpression(
            QStringLiteral("\\n\\S+ connected (?:primary )?\\S+ (normal|left|inverted|right)? ?\\("))
            .match(text);
    return screen.captured(1) + QLatin1Char('x') + screen.captured(2) + QLatin1Char(' ') +
           (output.captured(1).isEmpty() ? QStringLiteral("normal") : output.captured(1));
}

} // namespace

class X11TurnTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_log.install(); }

    void cleanup() { m_log.endTest(); }

    void turnsEachWayAndBack()
    {
        const auto backend = answered(X11DisplayBackend::open());
        QVERIFY(backend);
        QSignalSpy changed(backend.get(), &DisplayBackend::screensChanged);
        const DisplayInfo before = backend->screens().value(0);
        QCOMPARE(before.geometry, QRect(0, 0, 1024, 768));

        struct Turn {
            int angle;
            const char* seen;
            QRect geometry;
        };
        for (const Turn& t :
             {Turn{90, "768x1024 left", {0, 0, 768, 1024}}, Turn{180, "1024x768 inverted", {0, 0, 1024, 768}},
              Turn{270, "768x1024 right", {0, 0, 768, 1024}},
              Turn{0, "1024x768 normal", {0, 0, 1024, 768}}}) {
            QCOMPARE(backend->rotate(before.number, t.angle), rotate_result::Ok);
            QCOMPARE(xrandrState(), QString::fromLatin1(t.seen));
            // The listing follows the server's RandR event.
            QTRY_COMPARE(backend->screens().value(0).angle, t.angle);
            QCOMPARE(backend->screens().value(0).geometry, t.geometry);
            QCOMPARE(backend->screens().value(0).number, before.number);
        }
        QTRY_VERIFY(changed.count() > 0);
        QVERIFY(m_log.contains(QStringLiteral("rotated from 0 to 90 degrees")));
    }

private:
    LogCapture m_log;
};

QTEST_GUILESS_MAIN(X11TurnTest)
#include "x11_turn_test.moc"
