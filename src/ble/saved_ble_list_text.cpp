#include "ble/saved_ble_list_text.h"

#include <QStringList>

void parseSavedBleList(const QString& text, BLEDeviceItemList& list, settings::UnreadablePieces* unreadable)
{
    // Blanks at the end belong to the last name; only line ends are dropped there.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && (text.at(end - 1) == u'\n' || text.at(end - 1) == u'\r'))
        --end;
    const QString trimmed = text.mid(begin, end - begin);
    if (trimmed.isEmpty())
        return;
    const QStringList pieces = trimmed.split(u'#');
    for (const QString& piece : pieces) {
        const QStringList fields = piece.split(u'=');
        if (fields.size() != 2) {
            if (unreadable && !piece.isEmpty())
                unreadable->append({piece, settings::whyNotOneItem(fields.size())});
            continue;
        }
        BLEDeviceItem item;
        item.deviceUUID = fields.at(0);
        item.deviceName = fields.at(1);
        list.append(item);
    }
}

namespace {
QString storableName(QString name)
{
    name.replace(u'#', u'_');
    name.replace(u'=', u'_');
    return name;
}
} // namespace

QString formatSavedBleList(const BLEDeviceItemList& list)
{
    QString text;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += u'#';
        text += list.at(i).deviceUUID + u'=' + storableName(list.at(i).deviceName);
    }
    return text;
}
