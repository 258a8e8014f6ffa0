#include "chrome/message_box_alert_presenter.h"

#include <QMessageBox>
#include <QPushButton>

void MessageBoxAlertPresenter::runModal(const Alert& alert)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Orvane"), alert.messageText);
    box.setInformativeText(alert.informativeText);
    QPushButton* button = box.addButton(alert.buttonTitle, QMessageBox::AcceptRole);
    box.setDefaultButton(button);
    box.exec();
}
