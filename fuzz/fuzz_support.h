// What every fuzz target shares: Qt's messages kept quiet (a reader logs each
// piece it drops, which would drown the fuzzer's own output), the input as
// text or bytes, and a check that stops the run on a broken promise.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString textOf(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(bytesOf(data, size));
}

// A settings folder of this run's own ($XDG_CONFIG_HOME/Kelvora), made at the
// first call, before any setting is read.
QString settingsFolder();

// A promise of the reader the input broke: the fuzzer keeps the input.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace fuzz
