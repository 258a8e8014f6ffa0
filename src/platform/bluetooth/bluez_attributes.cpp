#include "bluez_attributes.h"

#include <QRegularExpression>

QString bluezUuidToCentral(const QString& uuid)
{
    static const QRegularExpression base(
        QStringLiteral("^0000([0-9a-fA-F]{4})-0000-1000-8000-00805[fF]9[bB]34[fF][bB]$"));
    const QRegularExpressionMatch match = base.match(uuid);
    if (match.hasMatch())
        return match.captured(1).toUpper();
    return uuid.toUpper();
}

std::uint32_t bluezFlagsToProperties(const QStringList& flags)
{
    struct Bit {
        const char* flag;
        std::uint32_t bit;
    };
    static constexpr Bit kBits[] = {
        {"broadcast", 0x01},
        {"read", 0x02},
        {"write-without-response", 0x04},
        {"write", 0x08},
        {"notify", 0x10},
        {"indicate", 0x20},
        {"authenticated-signed-writes", 0x40},
        {"extended-properties", 0x80},
    };
    std::uint32_t properties = 0;
    for (const QString& flag : flags)
        for (const Bit& bit : kBits)
            if (flag == QLatin1String(bit.flag))
                properties |= bit.bit;
    return properties;
}
