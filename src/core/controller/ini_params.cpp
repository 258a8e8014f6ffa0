#include <QLoggingCategory>

#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "settings/autostart_log.h"
#include "settings/global_params.h"
#include "settings/settings_store.h"

void ViewController::LoadIniParam()
{
    GlobalParams* params = process::globalParams();
    params->setAutoRun(settings::readBool(settings::AutoRun));
    params->setMinMe(settings::readBool(settings::MinMe));
    params->setDisableSensor(settings::readBool(settings::DisableSensor));
}

void ViewController::SaveIniParam()
{
    GlobalParams* params = process::globalParams();
    settings::write(settings::AutoRun, params->autoRun());
    settings::write(settings::MinMe, params->minMe());
    settings::write(settings::DisableSensor, params->disableSensor());

    // The stored key keeps what was asked; autoRun in memory shows what was reached.
    ViewController* controller = process::currentController();
    if (!controller) {
        qCWarning(lcAutostart, "No controller runs: start at login is not applied");
    } else if (params->autoRun()) {
        if (controller->setCurrentAppLaunchesAtStartup(1) == 0)
            params->setAutoRun(false);
    } else {
        if (controller->setCurrentAppLaunchesAtStartup(0) == 0)
            params->setAutoRun(true);
    }

    settings::sync();
    if (controller)
        controller->RefreshUILabels();
}
