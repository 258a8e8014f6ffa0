#include "chrome/settings_menu.h"

#include <QCoreApplication>
#include <QMenu>

#include "chrome/pause_turning_action.h"
#include "core/process_values.h"
#include "core/controller/view_controller.h"

namespace {

using Command = void (ViewController::*)();

void addCommand(QMenu* menu, const QString& title, ViewController* controller, Command command)
{
    QAction* action = menu->addAction(title);
    // Like a menu without a target: the command goes to whichever controller runs the window.
    QObject::connect(action, &QAction::triggered, menu, [controller, command] {
        ViewController* target = controller ? controller : process::currentController();
        if (target)
            (target->*command)();
    });
}

} // namespace

void addSettingsMenuEntries(QMenu* menu, ViewController* controller)
{
    addCommand(menu, QCoreApplication::translate("SettingsMenu", "系统设置"), controller,
               &ViewController::SystemSettings_cmd);
    addPauseTurningAction(menu, controller);
    menu->addSeparator();
    addCommand(menu, QCoreApplication::translate("SettingsMenu", "如何使用"), controller,
               &ViewController::HowToUse_cmd);
    addCommand(menu, QCoreApplication::translate("SettingsMenu", "在线客服"), controller,
               &ViewController::ServiceOnLine_cmd);
    addCommand(menu, QCoreApplication::translate("SettingsMenu", "检查更新"), controller,
               &ViewController::VersionCheck_cmd);
    menu->addSeparator();
    addCommand(menu, QCoreApplication::translate("SettingsMenu", "关于Zenta"), controller,
               &ViewController::AboutZenta_cmd);
    addCommand(menu, QCoreApplication::translate("SettingsMenu", "退出系统"), controller,
               &ViewController::Exit_cmd);
}

QMenu* buildSettingsMenu(ViewController* controller, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("settingsMenu"));
    addSettingsMenuEntries(menu, controller);
    return menu;
}
