// The rotation trace: off unless asked for, and when on, two lines per request in
// the form the benchmark parses, stamped in order.
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>

#include "controller_fixture.h"
#include "platform/latency_trace.h"
#include "log_capture.h"
#include "platform/rotate_result.h"

namespace {

class LatencyTraceTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        attach({11, 22});
        controller->CreateSensorDevice(sensor(0xA01));
        drain();
        log.install();
    }
    void TearDown() override
    {
        QLoggingCategory::setFilterRules(QString());
        ControllerTest::TearDown();
    }
    QStringList latencyLines() const { return log.of("orvane.latency"); }
    LogCapture log;
};

TEST_F(LatencyTraceTest, OffByDefault)
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES is set in this environment";
    controller->ScreenOrientationMessageHandler(2, 0xA01, kConnectionSerial);
    EXPECT_TRUE(latencyLines().isEmpty()) << latencyLines().join('\n').toStdString();
    EXPECT_EQ(display.calls().size(), 1); // the rotation itself still happened
}

TEST_F(LatencyTraceTest, RequestSentAndReturnedInOrder)
{
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.latency=true"));
    display.setRotateResult(rotate_result::Refused); // a failed request is traced with its result
    controller->ScreenOrientationMessageHandler(2, 0xA01, kConnectionSerial);
    drain(); // the lines are written once the turn is done; the refused turn's fallback follows

    const QRegularExpression sent(QStringLiteral("^rotation request .* sent at (\\d+) us$"));
    const QRegularExpression returned(QStringLiteral("^rotation request .* returned (-?\\d+) at (\\d+) us$"));
    // Two lines a request: the refused one, then its fallback's.
    ASSERT_EQ(latencyLines().size(), 4) << latencyLines().join('\n').toStdString();
    const auto s = sent.match(latencyLines()[0]);
    const auto r = returned.match(latencyLines()[1]);
    ASSERT_TRUE(s.hasMatch()) << latencyLines()[0].toStdString();
    ASSERT_TRUE(r.hasMatch()) << latencyLines()[1].toStdString();
    EXPECT_EQ(r.captured(1), QString::number(rotate_result::Refused));
    const long long sentAt = s.captured(1).toLongLong();
    const long long returnedAt = r.captured(2).toLongLong();
    EXPECT_LE(sentAt, returnedAt);
    EXPECT_LE(returnedAt, latency::nowMicros()); // the same clock as other processes read
}

} // namespace
