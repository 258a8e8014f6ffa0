#include "platform/display/display_number.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <numeric>

namespace display_number {

namespace {

bool unknownPart(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() || t.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0;
}

// Zero in any spelling the compositors use: "0", "0x00000000".
bool zeroSerial(const QString& s)
{
    QString t = s.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

QByteArray identityKey(const QString& vendor, const QString& product, const QString& serial)
{
    return (vendor + QLatin1Char('|') + product + QLatin1Char('|') + serial).toUtf8();
}

std::uint32_t nonZero(std::uint32_t h, const QByteArray& key)
{
    // A zero hash means "no display" elsewhere: hash again with a marker.
    while (h == 0)
        h = fnv1a32(std::string_view((key + '#').constData(), static_cast<std::size_t>(key.size()) + 1));
    return h;
}

} // namespace

std::uint32_t fnv1a32(std::string_view bytes)
{
    std::uint32_t h = 0x811c9dc5u;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x01000193u;
    }
    return h;
}

bool serialMissing(const QString& serial) { return unknownPart(serial) || zeroSerial(serial); }

std::uint32_t numberFor(const QString& vendor, const QString& product, const QString& serial,
                        const QString& connector)
{
    QByteArray key = identityKey(vendor, product, serial);
    if (!connector.isEmpty())
        key += '|' + connector.toUtf8();
    return nonZero(fnv1a32(std::string_view(key.constData(), static_cast<std::size_t>(key.size()))), key);
}

void assign(QList<DisplayInfo>& displays)
{
    QHash<QByteArray, int> identityCount;
    for (const DisplayInfo& d : displays)
        ++identityCount[identityKey(d.vendor, d.product, d.serial)];

    for (DisplayInfo& d : displays) {
        const bool shared = identityCount.value(identityKey(d.vendor, d.product, d.serial)) > 1;
        // Decided by the monitor's own identity, so its number stays when a twin comes or goes.
        const bool mixConnector = shared || serialMissing(d.serial);
        d.number = numberFor(d.vendor, d.product, d.serial, mixConnector ? d.connector : QString());
    }

    // A true 32-bit collision between different identities: settle it in connector
    // order, so the outcome does not depend on the order of the list.
    QList<int> order(displays.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return displays.at(a).connector < displays.at(b).connector; });
    QSet<std::uint32_t> taken;
    for (const int i : order) {
        DisplayInfo& d = displays[i];
        std::uint32_t salt = 0;
        while (taken.contains(d.number)) {
            ++salt;
            d.number = numberFor(d.vendor, d.product, d.serial,
                                 d.connector + QLatin1Char('#') + QString::number(salt));
        }
        taken.insert(d.number);
    }
}

} // namespace display_number
