/*
 * Reduces a display name to its number, builds the socket path from that and tries a throwaway
 * connection, first to the abstract name, then to the file. A name that yields no number counts as
 * listening, so true is no proof of a server.
 */
#include "platform/display/x11_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace x11_socket {

namespace {

// A non-blocking connect: a listener takes it (or its queue is full), nobody refuses it.
bool listens(const QByteArray& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const qsizetype offset = abstract ? 1 : 0;
    if (path.size() + offset >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path + offset, path.constData(), static_cast<std::size_t>(path.size()));
    // An abstract name is measured by length alone, so a counted trailing zero would become part
    // of it. With the 17 characters of /tmp/.X11-unix/X1, both forms add 18 to the offset.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // cannot ask: let the connection say
    const int done = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    // Saved first, as close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    return done == 0 || error == EAGAIN || error == EINPROGRESS;
}

} // namespace

std::optional<int> localDisplayNumber(const QByteArray& displayName)
{
    const qsizetype colon = displayName.lastIndexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray host = displayName.left(colon);
    if (!host.isEmpty() && host != "unix")
        return std::nullopt;
    QByteArray number = displayName.mid(colon + 1);
    // ":1.0" gives "1": the screen suffix plays no part in the socket's name.
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    bool ok = false;
    const int value = number.toInt(&ok);
    // toInt() accepts signs, so "+1" would pass as 1 and "-0" as 0.
    if (!ok || value < 0 || number.isEmpty() || number.startsWith('+') || number.startsWith('-'))
        return std::nullopt;
    return value;
}

bool serverListens(const QByteArray& displayName)
{
    const std::optional<int> number = localDisplayNumber(displayName);
    if (!number)
        return true;
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(*number);
    return listens(path, true) || listens(path, false);
}

} // namespace x11_socket
