#include "core/process_values.h"
#include "core/view_controller.h"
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
    // Start at login is applied here once it exists.
    settings::sync();
    if (ViewController* controller = process::currentController())
        controller->RefreshUILabels();
}
