// A display backend for logic tests: monitors set in code, every rotate()
// recorded, its result chosen by the test. Safe to call from any thread.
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

    QString name() const override { return m_name; }
    QList<DisplayInfo> screens() override;
    int rotate(std::uint32_t number, int angle) override;

private:
    const QString m_name;
    mutable std::mutex m_lock;
    QList<DisplayInfo> m_screens;
    QList<RotateCall> m_calls;
    int m_result = 0;
    int m_screensCalls = 0;
};
