#include "pty_pair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return;
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        ::close(master);
        return;
    }
    m_slavePath = QString::fromLocal8Bit(ptsname(master));
    m_master = master;
}

PtyPair::~PtyPair() { closeMaster(); }

QByteArray PtyPair::readMaster(int timeoutMs)
{
    QByteArray bytes;
    pollfd fd{m_master, POLLIN, 0};
    while (m_master >= 0 && ::poll(&fd, 1, timeoutMs) > 0 && (fd.revents & POLLIN)) {
        char buffer[256];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
        timeoutMs = 50; // the rest of a burst
    }
    return bytes;
}

bool PtyPair::writeMaster(const QByteArray& bytes)
{
    return m_master >= 0 && ::write(m_master, bytes.constData(), static_cast<size_t>(bytes.size())) ==
                                static_cast<ssize_t>(bytes.size());
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
