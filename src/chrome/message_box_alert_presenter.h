// Alerts as application-modal message boxes, over the window the user works in.
#pragma once

#include "platform/alert_presenter.h"

class MessageBoxAlertPresenter : public AlertPresenter {
public:
    void runModal(const Alert& alert) override;
};
