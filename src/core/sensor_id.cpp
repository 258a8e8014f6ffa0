#include "core/sensor_id.h"

#include <algorithm>
#include <limits>

QString sensorIdString(std::int64_t uid)
{
    const auto bits = static_cast<std::uint64_t>(uid);
    QString text;
    text.reserve(16);
    for (int i = 0; i < 8; ++i)
        text += QString::number((bits >> (8 * i)) & 0xFFu, 16);
    return text;
}

bool isSensorIdString(const QString& text)
{
    if (text.size() < 8 || text.size() > 16)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

QString displayIdString(std::uint32_t number) { return QString::number(static_cast<std::int32_t>(number)); }

std::int32_t leadingInt32(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing once past the 32-bit range.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        if (value <= limit)
            value = value * 10 + (text.at(i).unicode() - u'0');
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

QString sensorIdFromTyped(const QString& typed) { return typed.trimmed().toLower(); }

bool isSensorIdText(const QString& text)
{
    if (text.isEmpty() || text.size() > 16)
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}
