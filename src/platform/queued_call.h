// A functor queued to another thread's event loop, ordered for ThreadSanitizer.
// Qt hands a queued call over under a lock inside QtCore, which a QtCore not
// built with ThreadSanitizer keeps from it: what the posting thread wrote then
// looks unordered with the call that reads it on the other thread. The wrapper
// releases when Qt has stored it (its last move) and the call acquires before
// it touches anything, both on the target thread's address. The other way too:
// the posting thread at times drops the last reference to the functor after the
// call ran, and frees what the call read (its captures, or blocks they shared).
// The call releases on the functor's address when done and the destructor
// acquires there, before the captures go.
#pragma once

#include <QObject>
#include <QThread>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace queued_call {

template <typename F> class Ordered {
public:
    Ordered(QThread* target, F f) : m_target(target), m_f(std::move(f)) { release(); }
    Ordered(Ordered&& other) noexcept : m_target(other.m_target), m_f(std::move(other.m_f)) { release(); }
    Ordered(const Ordered& other) : m_target(other.m_target), m_f(other.m_f) { release(); }
    Ordered& operator=(const Ordered&) = delete;
    Ordered& operator=(Ordered&&) = delete;
    ~Ordered()
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(this);
#endif
    }

    void operator()()
    {
#if defined(__SANITIZE_THREAD__)
        // QThread::currentThread() reads nothing of this object.
        __tsan_acquire(QThread::currentThread());
#endif
        m_f();
#if defined(__SANITIZE_THREAD__)
        __tsan_release(this);
#endif
    }

private:
    void release() const
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(m_target);
#else
        static_cast<void>(m_target);
#endif
    }

    QThread* m_target;
    F m_f;
};

// What this thread did so far, ordered before target's next queued call or
// orderAfterQueuedCalls(): before asking it to end, say.
inline void orderBeforeQueuedCalls(QThread* target)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(target);
#else
    static_cast<void>(target);
#endif
}

// For what Qt runs on this thread after other threads queued calls here (the
// destructor of an object deleted later): what they did before queuing them
// is ordered before what follows.
inline void orderAfterQueuedCalls()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(QThread::currentThread());
#endif
}

// f, to be queued to context's thread (QMetaObject::invokeMethod, Qt::QueuedConnection).
template <typename F> Ordered<F> ordered(const QObject* context, F f)
{
    return Ordered<F>(context->thread(), std::move(f));
}

} // namespace queued_call
