// A BLE central for tests: records what it is asked to do and reports the
// events a test makes up, each emitted on the central's own thread.
#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/queued_call.h"
#include "platform/ble_central.h"

class FakePeripheral final : public BlePeripheral {
public:
    FakePeripheral(QString identifier, QString name)
        : m_identifier(std::move(identifier)), m_name(std::move(name))
    {}
    QString identifier() const override { return m_identifier; }
    QString name() const override { return m_name; }

private:
    QString m_identifier;
    QString m_name;
};

inline BlePeripheralPtr fakePeripheral(const QString& identifier, const QString& name = QString())
{
    return std::make_shared<FakePeripheral>(identifier, name);
}

class FakeBleCentral final : public BleCentral {
public:
    struct Write {
        QString identifier;
        QString characteristic;
        QByteArray bytes;
    };

    void start() override { record(QStringLiteral("start")); }
    int state() const override { return m_state.load(); }
    void scanForPeripherals() override { record(QStringLiteral("scan")); }
    void connectPeripheral(const BlePeripheralPtr& p) override
    {
        record(QStringLiteral("connect ") + p->identifier());
    }
    void cancelPeripheralConnection(const BlePeripheralPtr& p) override
    {
        record(QStringLiteral("cancel ") + p->identifier());
    }
    void discoverServices(const BlePeripheralPtr& p) override
    {
        record(QStringLiteral("services ") + p->identifier());
    }
    void discoverCharacteristics(const BlePeripheralPtr& p, const BleService& s) override
    {
        record(QStringLiteral("characteristics %1 %2 %3").arg(p->identifier(), s.uuid, s.handle));
    }
    void setNotifyValue(const BlePeripheralPtr& p, const BleCharacteristic& c, bool on) override
    {
        record(QStringLiteral("notify %1 %2 %3")
                   .arg(p->identifier(), c.uuid, on ? QStringLiteral("on") : QStringLiteral("off")));
    }
    void writeWithoutResponse(const BlePeripheralPtr& p, const BleCharacteristic& c,
                              const QByteArray& bytes) override
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_writes.push_back({p->identifier(), c.uuid, bytes});
        }
        // A lock of the standard library: QWaitCondition's unlock inside QtCore
        // is hidden from ThreadSanitizer.
        std::unique_lock gate(m_gateLock);
        ++m_writesBegun;
        m_writeGate.notify_all();
        m_writeGate.wait(gate, [this] { return !m_holdWrites; });
    }

    // While held, a write is recorded and then waits (a link's send thread
    // inside its write) until released.
    void holdWrites()
    {
        const std::lock_guard gate(m_gateLock);
        m_holdWrites = true;
    }
    void releaseWrites()
    {
        const std::lock_guard gate(m_gateLock);
        m_holdWrites = false;
        m_writeGate.notify_all();
    }
    bool waitForWrites(int count)
    {
        std::unique_lock gate(m_gateLock);
        return m_writeGate.wait_for(gate, std::chrono::seconds(10), [&] { return m_writesBegun >= count; });
    }

    // Runs f on the central's thread, as a real central reports its events.
    template <typename F> void onOwnThread(F f)
    {
        QMetaObject::invokeMethod(this, queued_call::ordered(this, std::move(f)), Qt::QueuedConnection);
    }
    void reportState(int state)
    {
        onOwnThread([this, state] {
            m_state.store(state);
            emit stateUpdated(state);
        });
    }
    void advertise(const BlePeripheralPtr& p)
    {
        onOwnThread([this, p] { emit peripheralDiscovered(p); });
    }

    QStringList calls() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Counted under the lock: a copy shared with the recording thread would
    // be freed there without an order ThreadSanitizer can see.
    int count(const QString& call) const
    {
        const QMutexLocker lock(&m_mutex);
        return static_cast<int>(m_calls.count(call));
    }
    int countStartingWith(const QString& prefix) const
    {
        const QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const QString& call : m_calls)
            n += call.startsWith(prefix) ? 1 : 0;
        return n;
    }
    std::vector<Write> writes() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_writes;
    }
    // Forgets every call and write, for a test that starts again.
    void clearRecords()
    {
        const QMutexLocker lock(&m_mutex);
        m_calls.clear();
        m_writes.clear();
    }

private:
    void record(const QString& call)
    {
        const QMutexLocker lock(&m_mutex);
        m_calls.append(call);
    }

    std::atomic<int> m_state{0};
    mutable QMutex m_mutex;
    std::mutex m_gateLock;
    std::condition_variable m_writeGate;
    bool m_holdWrites = false;
    int m_writesBegun = 0;
    QStringList m_calls;
    std::vector<Write> m_writes;
};
