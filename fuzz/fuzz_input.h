// The fuzzer's bytes read as the values of a structured input: numbers,
// choices among a few, texts. Reads past the end give zeros and empty texts.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <type_traits>

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }

    template <typename T> T take()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if constexpr (std::is_same_v<T, bool>)
            return (take<std::uint8_t>() & 1) != 0;
        T value{};
        const std::size_t n = std::min(sizeof(T), m_size - m_pos);
        std::memcpy(&value, m_data + m_pos, n);
        m_pos += n;
        return value;
    }

    // One of 0 .. count - 1.
    unsigned pick(unsigned count) { return count == 0 ? 0 : take<std::uint8_t>() % count; }

    QByteArray bytes(std::size_t most)
    {
        const std::size_t wanted = take<std::uint8_t>() % (most + 1);
        const std::size_t n = std::min(wanted, m_size - m_pos);
        QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), static_cast<qsizetype>(n));
        m_pos += n;
        return out;
    }

    // One of the given texts, or now and then one of the input's own.
    template <std::size_t N> QString text(const char* const (&known)[N])
    {
        const unsigned choice = pick(N + 1);
        return choice < N ? QString::fromUtf8(known[choice]) : QString::fromUtf8(bytes(24));
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace fuzz
