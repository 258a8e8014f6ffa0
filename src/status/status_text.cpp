#include "status/status_text.h"

#include <QCoreApplication>

#include "status/error_msg_maner.h"

namespace status_text {

QString errorLineText(bool hasSensors, const QMap<QString, QString>& errorTable)
{
    QString text;
    if (!hasSensors)
        text = QCoreApplication::translate("StatusLine", "尚未发现Zenta");
    for (auto it = errorTable.cbegin(); it != errorTable.cend(); ++it) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += it.value();
    }
    return text;
}

bool errorLineVisible(bool hasSensors, const QMap<QString, QString>& errorTable)
{
    return !hasSensors || !errorTable.isEmpty();
}

QString errorCodeQuery(bool hasSensors, const QMap<QString, QString>& errorTable)
{
    QString codes;
    if (!hasSensors)
        codes = QString::number(error_code::NoSensor);
    for (auto it = errorTable.cbegin(); it != errorTable.cend(); ++it) {
        if (!codes.isEmpty())
            codes += QLatin1Char('+');
        codes += it.key();
    }
    return QStringLiteral("&errorCodeIDs=") + codes;
}

int firstUserGuideCode(const QMap<QString, QString>& errorTable)
{
    for (auto it = errorTable.cbegin(); it != errorTable.cend(); ++it) {
        if (!error_code::hasMakerPage(it.key().toInt()))
            return it.key().toInt();
    }
    return 0;
}

QString forDisplay(const QString& errorText)
{
    QString shown = errorText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace status_text
