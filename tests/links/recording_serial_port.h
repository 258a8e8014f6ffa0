// A serial port that records what is written to it, from whichever thread,
// notices overlapping writes, and can hold writers at a gate.
#pragma once

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/queued_call.h"
#include "platform/serial_port.h"

class RecordingSerialPort final : public SerialPort {
public:
    explicit RecordingSerialPort(QString name = QStringLiteral("usbserial-test"), bool opens = true,
                                 OpenFailure failure = OpenFailure::None)
        : m_name(std::move(name)), m_opens(opens), m_failure(failure)
    {}

    QString name() const override { return m_name; }
    QString devicePath() const override
    {
        return m_devicePath.isEmpty() ? QStringLiteral("/dev/null-") + m_name : m_devicePath;
    }
    void setDevicePath(const QString& path) { m_devicePath = path; }
    bool isOpen() const override { return m_open.load(); }
    bool open() override
    {
        ++m_openCalls;
        m_open.store(m_opens);
        return m_opens;
    }
    // Like the real port: carried out on the port's own thread.
    void close() override
    {
        if (QThread::currentThread() != thread()) {
            QMetaObject::invokeMethod(this, queued_call::ordered(this, [this] { close(); }),
                                      Qt::QueuedConnection);
            return;
        }
        ++m_closeCalls;
        if (m_open.exchange(false))
            emit closed();
    }
    void write(const QByteArray& bytes) override
    {
        if (m_inWrite.exchange(true))
            m_overlapped.store(true);
        {
            std::unique_lock guard(m_mutex);
            ++m_writesBegun;
            m_changed.notify_all();
            m_changed.wait(guard, [this] { return !m_held; });
        }
        std::this_thread::yield(); // widen the window for an overlapping writer
        {
            const std::lock_guard guard(m_mutex);
            m_writes.push_back(bytes);
        }
        m_inWrite.store(false);
        m_changed.notify_all();
    }
    QString errorString() const override { return m_opens ? QString() : QStringLiteral("Permission denied"); }
    OpenFailure openFailure() const override { return m_opens ? OpenFailure::None : m_failure; }

    void holdWrites()
    {
        const std::lock_guard guard(m_mutex);
        m_held = true;
    }
    void releaseWrites()
    {
        {
            const std::lock_guard guard(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }
    bool waitForWritesBegun(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock guard(m_mutex);
        return m_changed.wait_for(guard, timeout, [&] { return m_writesBegun >= count; });
    }
    bool waitForWrites(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock guard(m_mutex);
        return m_changed.wait_for(guard, timeout, [&] { return m_writes.size() >= count; });
    }
    std::vector<QByteArray> writes() const
    {
        const std::lock_guard guard(m_mutex);
        return m_writes;
    }
    bool overlapped() const { return m_overlapped.load(); }
    int openCalls() const { return m_openCalls.load(); }
    int closeCalls() const { return m_closeCalls.load(); }

private:
    QString m_name;
    QString m_devicePath;
    bool m_opens;
    OpenFailure m_failure;
    std::atomic<bool> m_open{false};
    std::atomic<int> m_openCalls{0};
    std::atomic<int> m_closeCalls{0};
    std::atomic<bool> m_inWrite{false};
    std::atomic<bool> m_overlapped{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_writesBegun = 0;
    std::vector<QByteArray> m_writes;
};
