// A target other threads call through (a receiver's pointer, a callback) that
// its owner may replace or withdraw at any time, the owner's destructor
// included. Replacing returns once no call into the old target is under way,
// and none starts after: the owner may then destroy what the old one refers
// to. A thread that replaces the target from inside a call into it does not
// wait for itself.
//
// A call runs outside the lock, so it may take other locks and post work
// elsewhere; it must not wait for the thread that replaces the target.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

template <typename Target> class GuardedTarget {
public:
    GuardedTarget() = default;
    GuardedTarget(const GuardedTarget&) = delete;
    GuardedTarget& operator=(const GuardedTarget&) = delete;

    // Runs call(target) if a target is set; false when none is.
    template <typename Call> bool call(Call&& call)
    {
        const std::shared_ptr<Slot> slot = enter();
        if (!slot)
            return false;
        const Inside inside(*this, slot.get());
        std::forward<Call>(call)(slot->target);
        return true;
    }

    // Sets the target (an empty one withdraws it) and waits until no other
    // thread is inside a call to the one it replaces.
    void set(Target target)
    {
        std::unique_lock lock(m_lock);
        const std::shared_ptr<Slot> old = std::move(m_current);
        if (target)
            m_current = std::make_shared<Slot>(std::move(target));
        if (!old)
            return;
        const int mine = callsOfThisThreadInside(old.get());
        m_left.wait(lock, [&] { return old->inside == mine; });
    }

private:
    struct Slot {
        explicit Slot(Target t) : target(std::move(t)) {}
        Target target;
        int inside = 0; // calls under way, under m_lock
    };

    // The calls this thread is inside, innermost first.
    struct Frame {
        const Slot* slot;
        const Frame* outer;
    };
    static inline thread_local const Frame* t_innermost = nullptr;

    class Inside {
    public:
        Inside(GuardedTarget& guard, Slot* slot) : m_guard(guard), m_slot(slot), m_frame{slot, t_innermost}
        {
            t_innermost = &m_frame;
        }
        ~Inside()
        {
            t_innermost = m_frame.outer;
            m_guard.leave(m_slot);
        }
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;

    private:
        GuardedTarget& m_guard;
        Slot* m_slot;
        Frame m_frame;
    };

    std::shared_ptr<Slot> enter()
    {
        const std::lock_guard lock(m_lock);
        if (m_current)
            ++m_current->inside;
        return m_current;
    }

    void leave(Slot* slot)
    {
        const std::lock_guard lock(m_lock);
        --slot->inside;
        // Only a replaced slot has anyone waiting for it.
        if (slot != m_current.get())
            m_left.notify_all();
    }

    static int callsOfThisThreadInside(const Slot* slot)
    {
        int count = 0;
        for (const Frame* f = t_innermost; f; f = f->outer)
            count += f->slot == slot ? 1 : 0;
        return count;
    }

    std::mutex m_lock;
    std::condition_variable m_left;
    std::shared_ptr<Slot> m_current;
};
