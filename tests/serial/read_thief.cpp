#include "read_thief.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/serial/tty_read_set.h"

ReadThief::ReadThief(const QString& ttyPath) : m_set(TtyReadSet::forThisThread())
{
    const QByteArray path = ttyPath.toLocal8Bit();
    m_first = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    m_second = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_first >= 0)
        m_firstWatch = m_set->add(m_first, [this](std::uint32_t) { steal(m_first); });
}

ReadThief::~ReadThief()
{
    m_set->remove(m_firstWatch);
    m_set->remove(m_secondWatch);
    if (m_first >= 0)
        ::close(m_first);
    if (m_second >= 0)
        ::close(m_second);
}

void ReadThief::surround()
{
    if (m_second >= 0 && m_secondWatch == 0)
        m_secondWatch = m_set->add(m_second, [this](std::uint32_t) { steal(m_second); });
}

void ReadThief::steal(int fd)
{
    char bytes[64];
    if (m_armed && ::read(fd, bytes, sizeof bytes) > 0) {
        m_armed = false;
        ++m_stolen;
    }
}
