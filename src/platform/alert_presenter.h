// Shows the user a modal alert and waits until it is answered.
#pragma once

#include <QString>

struct Alert {
    QString messageText;
    QString informativeText;
    QString buttonTitle;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual void runModal(const Alert& alert) = 0;
};
