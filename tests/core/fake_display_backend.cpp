#include "fake_display_backend.h"

#include <algorithm>

FakeDisplayBackend::FakeDisplayBackend(QString name) : m_name(std::move(name))
{
    // A held answer waits for the test, however long it takes.
    Timing timing;
    timing.applyTimeoutMs = 24 * 3600 * 1000;
    setTiming(timing);
}

QList<DisplayInfo> FakeDisplayBackend::monitors(const QList<std::uint32_t>& numbers)
{
    QList<DisplayInfo> list;
    int x = 0;
    for (const std::uint32_t number : numbers) {
        DisplayInfo info;
        info.number = number;
        info.connector = QStringLiteral("FAKE-%1").arg(list.size());
        info.geometry = QRect(x, 0, 1920, 1080);
        info.primary = list.isEmpty();
        x += 1920;
        list.append(info);
    }
    return list;
}

void FakeDisplayBackend::setScreens(const QList<DisplayInfo>& screens)
{
    {
        const std::lock_guard lock(m_lock);
        m_screens = screens;
    }
    emit screensChanged();
}

void FakeDisplayBackend::setRotateResult(int result)
{
    const std::lock_guard lock(m_lock);
    m_result = result;
}

QList<RotateCall> FakeDisplayBackend::calls() const
{
    const std::lock_guard lock(m_lock);
    return m_calls;
}

int FakeDisplayBackend::screensCalls() const
{
    const std::lock_guard lock(m_lock);
    return m_screensCalls;
}

QList<DisplayInfo> FakeDisplayBackend::screens()
{
    const std::lock_guard lock(m_lock);
    ++m_screensCalls;
    return m_screens;
}

void FakeDisplayBackend::setHoldAnswers(bool hold)
{
    const std::lock_guard lock(m_lock);
    m_hold = hold;
}

void FakeDisplayBackend::answer(int result)
{
    {
        const std::lock_guard lock(m_lock);
        if (result == 0 && !m_calls.isEmpty()) {
            for (DisplayInfo& screen : m_screens) {
                if (screen.number == m_calls.last().number)
                    screen.angle = m_calls.last().angle;
            }
        }
    }
    finishRotation(result);
}

void FakeDisplayBackend::setSkipsTurnsMadeAlready(bool skips)
{
    const std::lock_guard lock(m_lock);
    m_skipsMadeAlready = skips;
}

int FakeDisplayBackend::startRotation(std::uint32_t number, int angle)
{
    const std::lock_guard lock(m_lock);
    if (m_skipsMadeAlready && std::any_of(m_screens.cbegin(), m_screens.cend(), [&](const DisplayInfo& d) {
            return d.number == number && d.angle == angle;
        }))
        return 0;
    m_calls.append({number, angle});
    noteRequestSent(number, angle);
    if (m_hold)
        return Pending;
    if (m_result == 0) {
        for (DisplayInfo& screen : m_screens) {
            if (screen.number == number)
                screen.angle = angle;
        }
    }
    return m_result;
}
