// An alert presenter that answers every alert at once and keeps it.
#pragma once

#include <QList>

#include "platform/alert_presenter.h"

class RecordingAlertPresenter : public AlertPresenter {
public:
    void runModal(const Alert& alert) override { alerts.append(alert); }
    QList<Alert> alerts;
};
