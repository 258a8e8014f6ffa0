#include "core/state_event_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

QString quotedIfNeeded(const QString& text)
{
    bool plain = !text.isEmpty();
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"') {
            escaped += QLatin1Char('\\') + c;
            plain = false;
        } else if (c == u'\n') {
            escaped += QStringLiteral("\\n");
            plain = false;
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            plain = false;
        } else {
            plain = plain && !c.isSpace() && c != u'=';
            escaped += c;
        }
    }
    return plain ? escaped : QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString formatEventLine(const QString& kind, const QVariantMap& details, bool json)
{
    if (json) {
        QJsonObject object = QJsonObject::fromVariantMap(details);
        object.insert(QStringLiteral("event"), kind);
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    QStringList parts{kind};
    for (auto it = details.cbegin(); it != details.cend(); ++it) {
        const QVariant& value = it.value();
        const QString text = value.typeId() == QMetaType::Bool
                                 ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                 : value.toString();
        parts << it.key() + QLatin1Char('=') + quotedIfNeeded(text);
    }
    return parts.join(QLatin1Char(' '));
}
