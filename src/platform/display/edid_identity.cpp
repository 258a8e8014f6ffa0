#include "platform/display/edid_identity.h"

#include <cstdint>

namespace {

constexpr int kBlockSize = 128;
constexpr int kFirstDescriptor = 54;
constexpr int kDescriptorSize = 18;
constexpr unsigned char kSerialTag = 0xff;
constexpr unsigned char kNameTag = 0xfc;

unsigned byteAt(const QByteArray& b, int i) { return static_cast<unsigned char>(b.at(i)); }

// A descriptor's text ends at a line feed; embedded NULs read as spaces.
QString descriptorText(const QByteArray& edid, int offset)
{
    QByteArray text;
    for (int i = offset + 5; i < offset + kDescriptorSize; ++i) {
        const char c = edid.at(i);
        if (c == '\n')
            break;
        text.append(c == '\0' ? ' ' : c);
    }
    return QString::fromLatin1(text);
}

QString descriptor(const QByteArray& edid, unsigned char tag)
{
    for (int d = 0; d < 4; ++d) {
        const int offset = kFirstDescriptor + d * kDescriptorSize;
        // Display descriptors start with a zero pixel clock; byte 3 is the tag.
        if (byteAt(edid, offset) == 0 && byteAt(edid, offset + 1) == 0 && byteAt(edid, offset + 3) == tag)
            return descriptorText(edid, offset);
    }
    return {};
}

} // namespace

std::optional<EdidIdentity> parseEdidIdentity(const QByteArray& edid)
{
    static const QByteArray header = QByteArray::fromHex("00ffffffffffff00");
    if (edid.size() < kBlockSize || !edid.startsWith(header))
        return std::nullopt;

    EdidIdentity id;
    const unsigned v = byteAt(edid, 8) << 8 | byteAt(edid, 9);
    const char letters[3] = {static_cast<char>('A' - 1 + ((v >> 10) & 0x1f)),
                             static_cast<char>('A' - 1 + ((v >> 5) & 0x1f)),
                             static_cast<char>('A' - 1 + (v & 0x1f))};
    id.vendor = QString::fromLatin1(letters, 3);

    id.product = descriptor(edid, kNameTag);
    if (id.product.isEmpty()) {
        const unsigned code = byteAt(edid, 10) | byteAt(edid, 11) << 8;
        id.product = QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
    }
    id.serial = descriptor(edid, kSerialTag);
    if (id.serial.isEmpty()) {
        const std::uint32_t serial = byteAt(edid, 12) | byteAt(edid, 13) << 8 | byteAt(edid, 14) << 16 |
                                     static_cast<std::uint32_t>(byteAt(edid, 15)) << 24;
        id.serial = QStringLiteral("0x%1").arg(serial, 8, 16, QLatin1Char('0'));
    }
    return id;
}
