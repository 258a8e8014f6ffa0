// A link's send queue: packets (start byte and frame) waiting for the send
// thread, oldest first, under a condition lock whose condition is 1 while the
// queue holds a packet.
#pragma once

#include <QByteArray>
#include <deque>
#include <optional>
#include <utility>

#include "codec/protocol.h"
#include "links/condition_lock.h"

class SendQueue {
public:
    // Queues the start byte and the frame as one packet.
    void push(const QByteArray& frame)
    {
        sendDataLock.lock();
        QByteArray packet;
        packet.reserve(frame.size() + 1);
        packet.append(static_cast<char>(kStartByte));
        packet.append(frame);
        cachedSendDataArray.push_back(std::move(packet));
        sendDataLock.unlockWithCondition(1);
    }

    // Waits for a packet (or a wake) and takes the oldest, unless stopped()
    // says the send thread is to end.
    template <typename Stopped> std::optional<QByteArray> waitAndTake(Stopped stopped)
    {
        sendDataLock.lockWhenCondition(1);
        std::optional<QByteArray> packet;
        if (!stopped() && !cachedSendDataArray.empty()) {
            packet = std::move(cachedSendDataArray.front());
            cachedSendDataArray.pop_front();
        }
        sendDataLock.unlockWithCondition(cachedSendDataArray.empty() ? 0 : 1);
        return packet;
    }

    // Wakes a waiting send thread so that it looks at its stop flag.
    void wake()
    {
        sendDataLock.lock();
        sendDataLock.unlockWithCondition(1);
    }

    void clear()
    {
        sendDataLock.lock();
        cachedSendDataArray.clear();
        sendDataLock.unlockWithCondition(0);
    }

private:
    ConditionLock sendDataLock{0};
    std::deque<QByteArray> cachedSendDataArray;
};
