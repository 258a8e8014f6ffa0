// Whether an X server listens for a display name, asked of its socket without
// waiting: a stopped server still takes the connection, nobody there refuses it.
#pragma once

#include <QByteArray>
#include <optional>

namespace x11_socket {

// The display number of a local display name (":1", ":1.0", "unix:1"); nothing for
// a remote or malformed one.
std::optional<int> localDisplayNumber(const QByteArray& displayName);

// False only when the name is local and nothing listens on its socket (abstract
// or in /tmp/.X11-unix); a remote name is not asked here.
bool serverListens(const QByteArray& displayName);

} // namespace x11_socket
