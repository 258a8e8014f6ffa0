// The settings menu's commands: the maker's web pages, the settings dialog
// and quitting.
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaMethod>

#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "settings/settings_store.h"
#include "core/controller/page_opener.h"
#include "status/service_links.h"

namespace {

QString serviceHost() { return settings::readString(settings::ServiceHost); }

QString appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(ORVANE_VERSION) : version;
}

} // namespace

void ViewController::SystemSettings_cmd()
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&ViewController::settingsDialogRequested)))
        qCInfo(lcServiceLinks, "The settings dialog is not available in this build");
    emit settingsDialogRequested();
}

void ViewController::HowToUse_cmd()
{
    openPage(*this, service_links::howToUseUrl(serviceHost()), "how-to-use");
}

void ViewController::ServiceOnLine_cmd()
{
    openPage(*this, settings::readString(settings::ChatPageUrl), "online service");
}

void ViewController::VersionCheck_cmd()
{
    openPage(*this, service_links::versionCheckUrl(serviceHost(), appVersion()), "version check");
}

void ViewController::AboutZenta_cmd()
{
    openPage(*this, service_links::aboutUrl(serviceHost(), appVersion(), process::currentEdition.load()),
             "about");
}

void ViewController::Exit_cmd()
{
    qCInfo(lcServiceLinks, "Quit chosen from the menu");
    // exit() rather than quit(): quitting must not wait on any window agreeing to close.
    QCoreApplication::exit(0);
}
