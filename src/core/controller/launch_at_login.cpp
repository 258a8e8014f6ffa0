// Start at login, two ways at once: the login helper's autostart entry, and
// Orvane's own entry among the user's autostart entries (the login items).
#include <QCoreApplication>
#include <optional>

#include "core/controller/view_controller.h"
#include "platform/alert_presenter.h"
#include "settings/autostart_log.h"
#include "settings/login_helper_registration.h"
#include "settings/login_items_list.h"
#include "shared/login_launcher.h"

namespace {

const QString kOwnEntryFileName = QStringLiteral("com.kelvora.Orvane.desktop");

Alert startAtLoginFailedAlert()
{
    return {QCoreApplication::translate("LaunchAtLogin", "错误提示"),
            QCoreApplication::translate("LaunchAtLogin",
                                        "设置登录自动启动失败！请在Dock栏右键点击应用然后“选项-》登录时打开"),
            QCoreApplication::translate("LaunchAtLogin", "确定")};
}

} // namespace

LoginPrograms ViewController::loginPrograms() const
{
    LoginPrograms programs = m_platform.loginPrograms;
    if (programs.orvane.isEmpty() || programs.helper.isEmpty()) {
        const LoginPrograms own = LoginPrograms::ofThisProgram();
        if (programs.orvane.isEmpty())
            programs.orvane = own.orvane;
        if (programs.helper.isEmpty())
            programs.helper = own.helper;
    }
    return programs;
}

std::int32_t ViewController::setCurrentAppLaunchesAtStartup(std::int32_t enable)
{
    const LoginPrograms programs = loginPrograms();
    // The helper is always asked first; its answer alone can make the change succeed.
    const bool helperResult =
        login_helper::setEnabled(programs.helper, static_cast<std::uint8_t>(enable) != 0);
    const QString appPath = programs.orvane;
    std::optional<LoginItemsList> list = LoginItemsList::create();

    std::int32_t result = 0;
    if (enable != 0) {
        if (list)
            enableLoginItemWithLoginItemsReference(*list, appPath);
        result = (currentAppIsLaunchesAtStartup() != 0 || helperResult) ? 1 : 0;
        if (result == 0) {
            qCWarning(lcAutostart, "Start at login could not be turned on either way");
            const Alert alert = startAtLoginFailedAlert();
            runModalOrLog(m_platform.alertPresenter, alert);
        }
    } else {
        if (list) {
            disableLoginItemWithLoginItemsReference(*list, appPath);
            // An entry for the helper written by hand starts Orvane as well.
            disableLoginItemWithLoginItemsReference(*list, programs.helper);
        }
        result = (currentAppIsLaunchesAtStartup() == 0 || helperResult) ? 1 : 0;
        if (result == 0)
            qCWarning(lcAutostart, "Start at login could not be turned off either way");
    }
    qCInfo(lcAutostart, "Start at login %s for %s: %s (login helper %s)", enable != 0 ? "on" : "off",
           qUtf8Printable(appPath), result ? "done" : "failed", helperResult ? "done" : "failed");
    return result;
}

std::int32_t ViewController::currentAppIsLaunchesAtStartup()
{
    const std::optional<LoginItemsList> list = LoginItemsList::create();
    if (!list)
        return 0;
    return loginItemExistsWithLoginItemReference(*list, loginPrograms().orvane);
}

void ViewController::enableLoginItemWithLoginItemsReference(LoginItemsList& list, const QString& path)
{
    desktop_entry::Entry entry;
    entry.name = QStringLiteral("Orvane");
    entry.comment = QStringLiteral("Turns displays as their Zenta sensors turn");
    entry.exec = {path, QLatin1String(login_launcher::startedAtLoginArgument)};
    entry.tryExec = path;
    list.insertItem(kOwnEntryFileName, entry);
}

void ViewController::disableLoginItemWithLoginItemsReference(LoginItemsList& list, const QString& path)
{
    // Every entry of Orvane's goes, not only the first.
    for (const LoginItemsList::Item& item : list.snapshot())
        if (LoginItemsList::runs(item, path))
            list.removeItem(item);
}

std::int32_t ViewController::loginItemExistsWithLoginItemReference(const LoginItemsList& list,
                                                                   const QString& path)
{
    for (const LoginItemsList::Item& item : list.snapshot())
        if (LoginItemsList::runs(item, path))
            return 1;
    return 0;
}
