#include "core/stored_links_text.h"

#include <QStringList>

#include "core/sensor_id.h"

namespace {

// Blanks around text, and then one pair of quotes around it, dropped.
QString unwrapped(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 2 || (trimmed.front() != u'"' && trimmed.front() != u'\'') ||
        trimmed.back() != trimmed.front())
        return trimmed;
    const QString inner = trimmed.mid(1, trimmed.size() - 2);
    // "a" = "b" is two quoted parts, not one quoted piece.
    return inner.contains(trimmed.front()) ? trimmed : inner.trimmed();
}

bool isDecimalNumber(const QString& text)
{
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

// Why the parts of a piece make no item, or empty when they do.
QString whyUnreadable(const QStringList& parts, const QString& sensor, const QString& value)
{
    if (parts.size() != 2)
        return settings::whyNotOneItem(parts.size());
    if (sensor.isEmpty())
        return QStringLiteral("its sensor ID is empty");
    if (!isSensorIdText(sensor))
        return QStringLiteral("its sensor ID is not 1 to 16 hexadecimal digits");
    if (!isDecimalNumber(value))
        return QStringLiteral("its value is no decimal number");
    return {};
}

} // namespace

void parseStoredLinks(const QString& text, StoredLinkMap& map, settings::UnreadablePieces* unreadable)
{
    const QStringList pieces = text.split(u'#');
    for (const QString& raw : pieces) {
        const QString piece = unwrapped(raw);
        if (piece.isEmpty())
            continue;
        const QStringList parts = piece.split(u'=');
        const QString sensor = parts.size() == 2 ? sensorIdFromTyped(unwrapped(parts.at(0))) : QString();
        const QString value = parts.size() == 2 ? unwrapped(parts.at(1)) : QString();
        if (parts.size() == 2 && value.isEmpty() && isSensorIdText(sensor))
            continue; // "id=": the sensor has no display
        const QString why = whyUnreadable(parts, sensor, value);
        if (why.isEmpty())
            map.insert(sensor, value);
        else if (unreadable)
            unreadable->append({piece, why});
    }
}

QString formatStoredLinks(const StoredLinkMap& map)
{
    QString text;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it != map.cbegin())
            text += u'#';
        text += it.key() + u'=' + it.value();
    }
    return text;
}
