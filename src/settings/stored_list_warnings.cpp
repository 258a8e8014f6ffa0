#include "settings/stored_list_warnings.h"

#include <QLoggingCategory>
#include <QMap>
#include <QSet>
#include <mutex>

#include "platform/log_safe.h"

namespace settings {
namespace {

Q_LOGGING_CATEGORY(lcStoredLists, "orvane.settings")

std::mutex g_lock;
QMap<QString, QSet<QString>> g_said; // by key, guarded by g_lock

} // namespace

QString whyNotOneItem(qsizetype parts)
{
    if (parts < 2)
        return QStringLiteral("it has no \"=\"");
    if (parts > 2)
        return QStringLiteral("it has more than one \"=\"");
    return {};
}

void warnUnreadablePieces(const Key& key, const UnreadablePieces& pieces)
{
    const QString name = QLatin1String(key.name);
    const std::lock_guard lock(g_lock);
    QSet<QString>& said = g_said[name];
    QSet<QString> now;
    for (const UnreadablePiece& p : pieces) {
        const bool saidBefore = said.contains(p.piece) || now.contains(p.piece);
        now.insert(p.piece);
        if (saidBefore)
            continue;
        qCWarning(lcStoredLists).noquote().nospace()
            << "Stored " << name << ": the piece \"" << logSafe(p.piece) << "\" cannot be read (" << p.why
            << "); it is skipped and left out when the list is next written";
    }
    said = std::move(now);
}

} // namespace settings
