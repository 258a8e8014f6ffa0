// Turns that wait for the display service, and what the status line says about
// the displays: one that could not be turned, none to turn, a silent service.
#include "controller_fixture.h"
#include "platform/rotate_result.h"
#include "status/error_msg_maner.h"

namespace {
constexpr std::int64_t kA = 0xA01;
constexpr std::int64_t kB = 0xB02;
} // namespace

class DisplayStatusTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        attach({11, 22});
        controller->CreateSensorDevice(sensor(kA, 1)); // linked to 11, shown as display 1
        drain();
    }
    void report(std::uint8_t code, std::int64_t uid = kA)
    {
        controller->ScreenOrientationMessageHandler(code, uid, kConnectionSerial);
        drain();
    }
    QString statusLine()
    {
        drain();
        controller->myRefreshErrorMsgLabel();
        return controller->statusLabels().errorText;
    }
    static bool hasError(int code)
    {
        return process::errorMsgManer()->errorMsgMapTable().contains(QString::number(code));
    }
};

TEST_F(DisplayStatusTest, ARefusedTurnNamesTheDisplayUntilALaterTurnSucceeds)
{
    struct Case {
        const char* what;
        bool withFallback;
        int primary;
        int second;
        bool shown;
    };
    const Case cases[] = {
        {"primary turns", true, rotate_result::Ok, rotate_result::Ok, false},
        {"primary refuses, fallback turns", true, rotate_result::Refused, rotate_result::Ok, false},
        {"both refuse", true, rotate_result::Refused, rotate_result::Unsupported, true},
        {"primary refuses, no fallback", false, rotate_result::Unsupported, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeController(c.withFallback);
        attach({11, 22});
        controller->CreateSensorDevice(sensor(kA, 1));
        drain();
        display.setRotateResult(c.primary);
        fallback.setRotateResult(c.second);
        report(2);
        EXPECT_EQ(hasError(error_code::DisplayNotTurned), c.shown);
        EXPECT_EQ(statusLine().contains(QStringLiteral("Display 1 (FAKE-0) could not be turned to 90°")),
                  c.shown)
            << statusLine().toStdString();

        // A later turn of that display that succeeds clears it.
        display.setRotateResult(rotate_result::Ok);
        report(1);
        EXPECT_FALSE(hasError(error_code::DisplayNotTurned));
        report(4); // back to 0 degrees for the next case
    }
}

TEST_F(DisplayStatusTest, ARefusedDisplayLeavesTheStatusLineWhenItGoes)
{
    makeController(/*withFallback=*/false);
    attach({11, 22});
    controller->CreateSensorDevice(sensor(kA, 1));
    controller->CreateSensorDevice(sensor(kB, 2)); // linked to 22
    drain();
    display.setRotateResult(rotate_result::Refused);
    report(2);
    report(3, kB);
    const QString both = statusLine();
    EXPECT_TRUE(both.contains(QStringLiteral("Display 1 (FAKE-0) could not be turned to 90°")))
        << both.toStdString();
    EXPECT_TRUE(both.contains(QStringLiteral("Display 2 (FAKE-1) could not be turned to 270°")))
        << both.toStdString();
    controller->howToFixButtonClick(); // the help link carries the code

    attach({22});
    const QString left = statusLine();
    EXPECT_FALSE(left.contains(QStringLiteral("turned to 90°"))) << left.toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("could not be turned to 270°"))) << left.toStdString();
    attach({});
    EXPECT_FALSE(hasError(error_code::DisplayNotTurned));
}

TEST_F(DisplayStatusTest, AServiceThatListsNoDisplaySaysSo)
{
    EXPECT_FALSE(hasError(error_code::NoUsableDisplay));
    attach({});
    EXPECT_TRUE(statusLine().contains(QStringLiteral("The display service (fake-primary) lists no display")))
        << statusLine().toStdString();
    EXPECT_TRUE(controller->statusLabels().errorVisible);
    attach({11});
    EXPECT_FALSE(hasError(error_code::NoUsableDisplay));
}

TEST_F(DisplayStatusTest, ASilentServiceKeepsTheTableAndIsAppliedAgainWhenBack)
{
    report(2);
    ASSERT_EQ(display.calls(), (QList<RotateCall>{{11, 90}}));

    // The service goes: it lists nothing while it does not answer.
    display.setServiceAnswering(false);
    attach({});
    EXPECT_EQ(controller->GetDisplayIndexByDisplayID(QStringLiteral("11")), 0);
    EXPECT_EQ(linkedNumber(kA), 11u);
    EXPECT_TRUE(statusLine().contains(QStringLiteral("The display service (fake-primary) is not answering")))
        << statusLine().toStdString();
    EXPECT_FALSE(hasError(error_code::NoUsableDisplay));

    // Back, with the same displays: nothing in the table changed, yet every sensor's
    // next report is applied again (the restarted service shows every display at 0).
    attach({11, 22});
    display.setServiceAnswering(true);
    drain();
    EXPECT_FALSE(hasError(error_code::DisplayServiceNotAnswering));
    EXPECT_EQ(sensorItem(kA)->refreshFlg, 1);
    report(2);
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}, {11, 90}}));
}

TEST_F(DisplayStatusTest, ATurnThatFoundTheServiceSilentIsMadeWhenItAnswersLatestFirst)
{
    display.setServiceAnswering(false);
    display.setRotateResult(rotate_result::Unreachable);
    report(2);
    report(1);
    // Nothing is sent to a service that does not answer: the turns wait.
    EXPECT_EQ(display.calls(), (QList<RotateCall>{}));
    EXPECT_FALSE(hasError(error_code::DisplayNotTurned)); // waits, not refused

    display.setRotateResult(rotate_result::Ok);
    display.setServiceAnswering(true);
    drain();
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 180}}));
}

// At start the first connection is under way: nothing is said while it is quick,
// and a service found without the means to turn says that instead.
TEST_F(DisplayStatusTest, TheFirstConnectionSaysNothingUntilItIsKnown)
{
    for (const bool usable : {true, false}) {
        SCOPED_TRACE(usable ? "answers" : "cannot turn displays");
        display.startConnecting();
        makeController(/*withFallback=*/false);
        EXPECT_FALSE(hasError(error_code::DisplayServiceNotAnswering));
        EXPECT_FALSE(hasError(error_code::NoUsableDisplay));
        if (usable) {
            display.setServiceAnswering(true);
            attach({11});
            EXPECT_FALSE(hasError(error_code::DisplayServiceNotAnswering));
            EXPECT_EQ(controller->GetDisplayIndexByDisplayID(QStringLiteral("11")), 0);
        } else {
            attach({});
            display.giveUp();
            EXPECT_TRUE(statusLine().contains(QStringLiteral("Displays cannot be turned in this session")))
                << statusLine().toStdString();
            EXPECT_FALSE(hasError(error_code::DisplayServiceNotAnswering));
            EXPECT_FALSE(hasError(error_code::NoUsableDisplay));
        }
    }
}

TEST_F(DisplayStatusTest, TurnsWaitForTheAnswerInOrderAndTheLatestReplacesAWaitingOne)
{
    controller->CreateSensorDevice(sensor(kB, 2)); // linked to 22
    drain();
    display.setHoldAnswers(true);
    report(2); // sent at once
    report(1); // waits
    report(3, kB); // waits, another display
    report(3); // replaces the waiting 180 of display 11
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}}));

    display.answer(rotate_result::Ok);
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}, {11, 270}}));
    display.answer(rotate_result::Ok);
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}, {11, 270}, {22, 270}}));

    // A failure that arrives later still reaches the fallback, outside the handler.
    display.answer(rotate_result::Refused);
    EXPECT_TRUE(fallback.calls().isEmpty());
    drain();
    EXPECT_EQ(fallback.calls(), (QList<RotateCall>{{22, 270}}));
}
