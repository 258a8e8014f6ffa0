#include "chrome/startup_alert.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(lcAlert, "orvane.alert")
} // namespace

void showStartupAlert(const QString& text)
{
    qCWarning(lcAlert).noquote() << "Told the user:" << text;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Orvane"), text, QMessageBox::Ok);
    bool ok = false;
    const int timeoutMs = qEnvironmentVariableIntValue("ORVANE_ALERT_TIMEOUT_MS", &ok);
    if (ok && timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}
