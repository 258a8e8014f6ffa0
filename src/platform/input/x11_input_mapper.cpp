#include "platform/input/x11_input_mapper.h"

#include <QThread>

#include "platform/input/x11_input_connection.h"
#include "platform/queued_call.h"

X11InputMapper::X11InputMapper(const QByteArray& displayName)
    : m_thread(new QThread), m_target(std::make_shared<Target>())
{
    m_target->mapper = this;
    m_connection =
        new X11InputConnection(displayName, [target = m_target](const QList<InputDevice>& devices) {
            const std::lock_guard lock(target->lock);
            if (X11InputMapper* mapper = target->mapper)
                QMetaObject::invokeMethod(
                    mapper, queued_call::ordered(mapper, [mapper, devices] { mapper->takeDevices(devices); }),
                    Qt::QueuedConnection);
        });
    m_thread->setObjectName(QStringLiteral("x11Input"));
    m_connection->moveToThread(m_thread);
    // Deleted on its own thread, as that thread ends.
    connect(m_thread, &QThread::finished, m_connection, &QObject::deleteLater);
    m_thread->start();
    QMetaObject::invokeMethod(m_connection,
                              queued_call::ordered(m_connection, [c = m_connection] { c->start(); }),
                              Qt::QueuedConnection);
}

X11InputMapper::~X11InputMapper()
{
    {
        const std::lock_guard lock(m_target->lock);
        m_target->mapper = nullptr;
    }
    queued_call::orderBeforeQueuedCalls(m_thread);
    m_thread->quit();
    // A stopped X server may hold the thread: it is left behind at exit then.
    if (m_thread->wait(1000))
        delete m_thread;
}

QList<InputDevice> X11InputMapper::devices() const
{
    const std::lock_guard lock(m_devicesLock);
    return m_devices;
}

void X11InputMapper::takeDevices(const QList<InputDevice>& devices)
{
    {
        const std::lock_guard lock(m_devicesLock);
        m_devices = devices;
    }
    emit devicesChanged();
}

void X11InputMapper::map(const InputDevice& device, const DisplayInfo& output)
{
    QMetaObject::invokeMethod(
        m_connection,
        queued_call::ordered(m_connection, [c = m_connection, device,
                                            connector = output.connector] { c->apply(device, connector); }),
        Qt::QueuedConnection);
}

void X11InputMapper::clear(const InputDevice& device)
{
    QMetaObject::invokeMethod(
        m_connection,
        queued_call::ordered(m_connection, [c = m_connection, device] { c->apply(device, QString()); }),
        Qt::QueuedConnection);
}
