// Lets other threads queue work for an object that may be destroyed while they
// run (the controller at quit): the owner clears the guard first thing in its
// destructor, and nothing is posted once it is cleared.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <utility>

#include "platform/queued_call.h"

class ControllerGuard {
public:
    explicit ControllerGuard(QObject* target) : m_target(target) {}

    // Queues fn on the target's thread, unless the target is gone. Work queued
    // before the target is destroyed is dropped with it.
    template <typename Function> void post(Function&& fn)
    {
        const std::lock_guard lock(m_lock);
        if (m_target)
            QMetaObject::invokeMethod(m_target, queued_call::ordered(m_target, std::forward<Function>(fn)),
                                      Qt::QueuedConnection);
    }

    void clear()
    {
        const std::lock_guard lock(m_lock);
        m_target = nullptr;
    }

private:
    std::mutex m_lock;
    QObject* m_target;
};
