#include "chrome/message_box_alert_presenter.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

#include "chrome/chrome_logging.h"

void MessageBoxAlertPresenter::runModal(const Alert& alert)
{
    qCWarning(lcChrome).noquote() << "Told the user:" << alert.messageText << alert.informativeText;
    const QMessageBox::Icon icon =
        alert.style == AlertStyle::Critical ? QMessageBox::Critical : QMessageBox::Warning;
    // Over the dialog whose button asked for it, if any.
    QMessageBox box(icon, QStringLiteral("Orvane"), alert.messageText, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setInformativeText(alert.informativeText);
    if (alert.buttonTitle.isEmpty()) {
        box.setStandardButtons(QMessageBox::Ok);
    } else {
        QPushButton* button = box.addButton(alert.buttonTitle, QMessageBox::AcceptRole);
        box.setDefaultButton(button);
    }
    box.exec();
}
