// Orvane: picks the platform's backends, wires them to the controller and
// shows the main window. File arguments are accepted and ignored.
#include <QApplication>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <memory>

#include "app/quit_on_signal.h"
#include "app/window_screenshot.h"
#include "core/view_controller.h"
#include "platform/bluetooth/bluez_central.h"
#include "platform/display/make_display_backend.h"
#include "platform/display/report_displays_unavailable.h"
#include "platform/display_backend.h"
#include "platform/notifications/freedesktop_notifier.h"
#include "platform/serial/sysfs_serial_port_manager.h"
#include "platform/translations/app_translations.h"
#include "chrome/application_hider.h"
#include "chrome/my_custom_window.h"
#include "chrome/orvane_resources.h"
#include "chrome/orvane_tray_icon.h"
#include "chrome/single_instance.h"
#include "platform/url/desktop_url_opener.h"
#include "view/main_view.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.kelvora.Orvane"));
    ensureOrvaneResources();
    quitOnTerminationSignals();
    // Orvane quits only when asked; hiding its window to the tray is not quitting.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start brings the running Orvane forward instead.
    SingleInstance singleInstance(QDBusConnection::sessionBus());
    switch (singleInstance.claim()) {
    case SingleInstance::Role::First: break;
    case SingleInstance::Role::Second: return 0;
    case SingleInstance::Role::Unreachable: return 1;
    }

    installAppTranslations();

    SysfsSerialPortManager serialPorts;
    FreedesktopNotifier notifier;
    ViewController::Platform platform;
    const std::unique_ptr<DisplayBackend> display = makeDisplayBackend();
    const std::unique_ptr<DisplayBackend> fallbackDisplay = makeFallbackDisplayBackend(*display);
    platform.display = display.get();
    platform.fallbackDisplay = fallbackDisplay.get();
    platform.serialPortManager = &serialPorts;
    platform.notifier = &notifier;
    DesktopUrlOpener urlOpener;
    platform.urlOpener = &urlOpener;
    // BlueZ on the system bus; the controller's BLE manager moves it to
    // "centralQueue" and starts it there.
    BluezCentral bleCentral;
    platform.bleCentral = &bleCentral;
    ViewController controller(platform);
    controller.viewDidLoad();
    reportDisplaysUnavailable(*display);

    MyCustomWindow window(&controller, new MainView(&controller));
    QObject::connect(&singleInstance, &SingleInstance::activateRequested, &window,
                     &MyCustomWindow::bringForward);
    std::unique_ptr<OrvaneTrayIcon> tray;
    if (OrvaneTrayIcon::available()) {
        tray = std::make_unique<OrvaneTrayIcon>(&controller, window.hider());
        window.hider()->setTrayAvailable(true);
        tray->show();
    } else {
        qInfo("No system tray here: the hide button minimises Orvane's window");
    }
    controller.viewWillAppear();
    window.show();
    if (const QString shot = WindowScreenshot::pathFromEnvironment(); !shot.isEmpty())
        new WindowScreenshot(&window, shot); // owned by the window
    controller.viewDidAppear();
    qInfo("Orvane %s: main window shown", ORVANE_VERSION);

    const int status = QApplication::exec();
    qInfo("Orvane quits");
    return status;
}
