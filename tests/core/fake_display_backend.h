// A display backend for logic tests: monitors set in code, every rotate()
// recorded, its result chosen by the test, given at once or held until the
// test answers. Safe to call from any thread.
#pragma once

#include <QList>
#include <QString>
#include <mutex>

#include "platform/display_backend.h"

struct RotateCall {
    std::uint32_t number = 0;
    int angle = 0;
    bool operator==(const RotateCall&) const = default;
};

class FakeDisplayBackend : public DisplayBackend {
    Q_OBJECT
public:
    explicit FakeDisplayBackend(QString name = QStringLiteral("fake"));

    // Monitors with the given numbers, laid out left to right, 1920x1080 each.
    static QList<DisplayInfo> monitors(const QList<std::uint32_t>& numbers);

    // Replaces the monitors and emits screensChanged.
    void setScreens(const QList<DisplayInfo>& screens);
    void setRotateResult(int result);
    QList<RotateCall> calls() const;
    int screensCalls() const;

    // As every real backend does: a turn of a display that stands at that angle
    // already ends at once, with no request (and no call recorded).
    void setSkipsTurnsMadeAlready(bool skips);
    // Holds every answer until answer() gives it, as a compositor that is slow to reply.
    void setHoldAnswers(bool hold);
    void answer(int result);
    // The service stops or starts answering.
    void setServiceAnswering(bool answering)
    {
        if (answering)
            serviceAnswered();
        else
            serviceNotAnswering();
    }

    // The first connection is under way; it ends in setServiceAnswering(true), or in
    // giveUp() where the service cannot turn displays.
    void startConnecting() { startedConnecting(); }
    void giveUp() { serviceUnusable(); }

    QString name() const override { return m_name; }
    QList<DisplayInfo> screens() override;

protected:
    int startRotation(std::uint32_t number, int angle) override;

private:
    const QString m_name;
    mutable std::mutex m_lock;
    QList<DisplayInfo> m_screens;
    QList<RotateCall> m_calls;
    int m_result = 0;
    bool m_hold = false;
    bool m_skipsMadeAlready = false;
    int m_screensCalls = 0;
};
