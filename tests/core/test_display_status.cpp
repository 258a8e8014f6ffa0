// Turns that wait for the display service, and what the status line says about
// the displays: one that could not be turned, none to turn, a silent service.
#include "controller_fixture.h"
#include "core/mounting_offsets.h"
#include "platform/display/rotate_result.h"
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

    // Back, with the same displays upright: nothing in the table changed, yet the
    // display is turned again at once, and the next report goes through too.
    display.setSkipsTurnsMadeAlready(true);
    attach({11, 22});
    display.setServiceAnswering(true);
    drain();
    EXPECT_FALSE(hasError(error_code::DisplayServiceNotAnswering));
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}, {11, 90}}));
    EXPECT_EQ(sensorItem(kA)->refreshFlg, 1);
    report(2);
    EXPECT_EQ(sensorItem(kA)->refreshFlg, 0);
    EXPECT_EQ(display.calls(), (QList<RotateCall>{{11, 90}, {11, 90}})); // it stands so already
}

// A display that comes back stands as its sensor last reported, at once and with
// its mounting offset: a real sensor reports only when it is turned, so waiting for
// its next report leaves the monitor wrong for as long as it stands still.
TEST_F(DisplayStatusTest, ADisplayThatComesBackStandsAsItsSensorLastReportedAtOnce)
{
    constexpr std::int64_t kC = 0xC03; // linked, never reported
    enum class Return { Restarted, RestartedAsItStood, Replugged, RestartedWhileDisabled };
    struct Case {
        const char* what;
        Return how;
        QList<RotateCall> requests; // what reaches the compositor after the return
    };
    const Case cases[] = {
        {"the service restarts with every display upright", Return::Restarted, {{11, 180}, {22, 180}}},
        {"the service comes back with its displays as they stood", Return::RestartedAsItStood, {}},
        {"display 22 is unplugged and plugged back", Return::Replugged, {{22, 180}}},
        {"sensors are disabled", Return::RestartedWhileDisabled, {}},
    };
    // 11, 22 and 33 at the given angles.
    const auto listed = [](int at11, int at22) {
        QList<DisplayInfo> screens = FakeDisplayBackend::monitors({11, 22, 33});
        screens[0].angle = at11;
        screens[1].angle = at22;
        return screens;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::write(settings::SensorMountingOffsetList, QString());
        mounting::forgetCached();
        makeController();
        display.setSkipsTurnsMadeAlready(true);
        attach({11, 22, 33});
        for (const auto& [uid, instance] : {std::pair{kA, 1u}, {kB, 2u}, {kC, 3u}})
            controller->CreateSensorDevice(sensor(uid, instance)); // linked to 11, 22 and 33
        drain();
        ASSERT_EQ(linkedNumber(kC), 33u);
        ASSERT_TRUE(mounting::setOffset(sensorIdString(kB), 90)); // mounted turned right
        report(1); // 180
        report(2, kB); // 90, and 90 of its mounting
        const qsizetype before = display.calls().size();
        ASSERT_EQ(display.calls().mid(before - 2), (QList<RotateCall>{{11, 180}, {22, 180}}));

        setSensorsDisabled(c.how == Return::RestartedWhileDisabled);
        switch (c.how) {
        case Return::RestartedWhileDisabled:
        case Return::Restarted:
        case Return::RestartedAsItStood:
            display.setServiceAnswering(false);
            attach({});
            display.setScreens(c.how == Return::RestartedAsItStood ? listed(180, 180) : listed(0, 0));
            display.setServiceAnswering(true);
            break;
        case Return::Replugged:
            display.setScreens({listed(180, 180)[0], listed(180, 180)[2]});
            drain();
            ASSERT_EQ(linkedNumber(kB), 0u);
            display.setScreens(listed(180, 0));
            break;
        }
        drain();
        EXPECT_EQ(display.calls().mid(before), c.requests);
        // Still, the next report goes through as after any change of the display table.
        EXPECT_EQ(sensorItem(kA)->refreshFlg, 1);
        EXPECT_EQ(sensorItem(kB)->refreshFlg, 1);
        setSensorsDisabled(false);
    }
}

// The turn kept by the backend and the controller's latest orientation are one request,
// whether the compositor answers at once or later.
TEST_F(DisplayStatusTest, ATurnThatFoundTheServiceSilentIsMadeWhenItAnswersLatestFirst)
{
    for (const bool answersLater : {false, true}) {
        SCOPED_TRACE(answersLater ? "answered later" : "answered at once");
        makeController();
        attach({11, 22});
        controller->CreateSensorDevice(sensor(kA, 1));
        drain();
        const qsizetype before = display.calls().size();
        display.setServiceAnswering(false);
        display.setRotateResult(rotate_result::Unreachable);
        report(2);
        report(1);
        // Nothing is sent to a service that does not answer: the turns wait.
        EXPECT_EQ(display.calls().mid(before), (QList<RotateCall>{}));
        EXPECT_FALSE(hasError(error_code::DisplayNotTurned)); // waits, not refused

        display.setRotateResult(rotate_result::Ok);
        display.setHoldAnswers(answersLater);
        // Answered at once, the display stands so before the second ask; answered later,
        // the second ask finds the first in flight.
        display.setSkipsTurnsMadeAlready(!answersLater);
        display.setServiceAnswering(true);
        drain();
        EXPECT_EQ(display.calls().mid(before), (QList<RotateCall>{{11, 180}}));
        if (answersLater) {
            display.answer(rotate_result::Ok);
            drain();
            EXPECT_EQ(display.calls().mid(before), (QList<RotateCall>{{11, 180}}));
            display.setHoldAnswers(false);
        }
        report(4); // upright for the next case
    }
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
