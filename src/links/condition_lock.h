// A lock that carries an integer condition: it can be taken whatever the
// condition, or only once the condition has a given value, and is released
// with a new condition. The send queue of a link waits on it.
#pragma once

#include <condition_variable>
#include <mutex>

class ConditionLock {
public:
    explicit ConditionLock(int condition = 0) : m_condition(condition) {}
    ConditionLock(const ConditionLock&) = delete;
    ConditionLock& operator=(const ConditionLock&) = delete;

    void lock()
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait(guard, [this] { return !m_held; });
        m_held = true;
    }

    void lockWhenCondition(int condition)
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait(guard, [this, condition] { return !m_held && m_condition == condition; });
        m_held = true;
    }

    void unlockWithCondition(int condition)
    {
        {
            const std::lock_guard guard(m_mutex);
            m_held = false;
            m_condition = condition;
        }
        m_changed.notify_all();
    }

    int condition() const
    {
        const std::lock_guard guard(m_mutex);
        return m_condition;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_condition;
};
