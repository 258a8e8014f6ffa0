// Shows the user a modal alert and waits until it is answered. The program
// has one presenter (a message box, in the widgets layer); every part that
// alerts is given it, and a test gives a presenter of its own.
#pragma once

#include <QString>
#include <QtGlobal>

enum class AlertStyle { Warning, Critical };

struct Alert {
    QString messageText;
    QString informativeText;
    QString buttonTitle; // empty: the standard OK button
    AlertStyle style = AlertStyle::Warning;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual void runModal(const Alert& alert) = 0;
};

// Shows the alert through the presenter; with none (no window to show it
// in), the alert is only written to the log.
inline void runModalOrLog(AlertPresenter* presenter, const Alert& alert)
{
    if (presenter) {
        presenter->runModal(alert);
        return;
    }
    qWarning("Alert not shown, no window to show it in: %s %s", qUtf8Printable(alert.messageText),
             qUtf8Printable(alert.informativeText));
}
