// Orvane: reads its command line, picks the platform's backends, wires them to
// the controller and shows the main window. File arguments are accepted and ignored.
#include <QApplication>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QTextStream>
#include <QWindow>
#include <memory>

#include "app/command_line.h"
#include "app/control_command.h"
#include "app/gtk_accessibility.h"
#include "dbus/control_service.h"
#include "app/quit_on_signal.h"
#include "app/status_command.h"
#include "app/watch_command.h"
#include "app/wayland_exit.h"
#include "app/window_screenshot.h"
#include "app/x11_image_uploads.h"
#include "core/controller/view_controller.h"
#include "chrome/message_box_alert_presenter.h"
#include "platform/bluetooth/bluez_central.h"
#include "platform/display/make_display_backend.h"
#include "status/report_displays_unavailable.h"
#include "platform/display_backend.h"
#include "platform/input/make_input_mapper.h"
#include "platform/input_mapper.h"
#include "platform/fonts/installed_font.h"
#include "platform/notifications/freedesktop_notifier.h"
#include "platform/serial/sysfs_serial_port_manager.h"
#include "platform/translations/app_translations.h"
#include "chrome/application_hider.h"
#include "chrome/my_custom_window.h"
#include "chrome/orvane_resources.h"
#include "app/app_logging.h"
#include "chrome/orvane_tray_icon.h"
#include "dbus/single_instance.h"
#include "dbus/state_view_service.h"
#include "platform/url/desktop_url_opener.h"
#include "dialogs/settings/settings_dialog_opener.h"
#include "settings/settings_store.h"
#include "settings/stale_temporary_files.h"
#include "view/display_identifier.h"
#include "view/main_view.h"
#include "view/startup_warm_up.h"

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
}

// --help, --version, --status, the control commands and a refused command
// line: no window, no display.
int runWithoutWindow(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    nameApplication();
    installAppTranslations();
    // Read again, now that the texts of the help can be translated.
    const CommandLine cli = parseCommandLine(QCoreApplication::arguments());
    QTextStream out(stdout);
    switch (cli.action) {
    case CommandLine::Action::Help: out << cli.helpText; return 0;
    case CommandLine::Action::Version: out << "orvane " << ORVANE_VERSION << Qt::endl; return 0;
    case CommandLine::Action::Status: return printRunningState(cli.json);
    case CommandLine::Action::Watch: return watchRunningOrvane(cli.json);
    case CommandLine::Action::Control: return runControlCommand(cli);
    case CommandLine::Action::Refused:
        QTextStream(stderr) << cli.error << Qt::endl;
        return kCommandLineRefused;
    case CommandLine::Action::Run: break;
    }
    return 0;
}

int runWithWindow(const CommandLine& cli);

} // namespace

int main(int argc, char** argv)
{
    const CommandLine cli = parseCommandLine(argumentsOf(argc, argv));
    applyLogVerbosity(cli.verbose);
    if (cli.action != CommandLine::Action::Run)
        return runWithoutWindow(argc, argv);

    // Before any thread of ours reads the environment.
    x11_image_uploads::askBeforeConnecting();
    gtk_accessibility::keepOutBeforeConnecting();
    // Fontconfig reads its configuration while Qt connects to the display.
    installed_font::Preparation fontPreparation;
    QApplication app(argc, argv);
    fontPreparation.finish();
    x11_image_uploads::forgetAfterConnecting();
    gtk_accessibility::allowAfterConnecting();
    const int status = runWithWindow(cli);
    wayland_exit::endBeforeQtTeardown(status);
    return status;
}

namespace {

// Orvane with its window, inside the application object; its objects are gone on return.
int runWithWindow(const CommandLine& cli)
{
    nameApplication();
    QApplication::setDesktopFileName(QStringLiteral("com.kelvora.Orvane"));
    ensureOrvaneResources();
    // Orvane's texts in an installed font that has their glyphs: Qt then has no
    // fallback to search for. The font database and the pictures are read
    // while the window is set up.
    const QLocale texts = messagesLocale();
    StartupWarmUp warmUp(installed_font::forLanguage(QApplication::font(), fontLanguage(texts)));
    quitOnTerminationSignals();
    // Orvane quits only when asked; hiding its window to the tray is not quitting.
    QApplication::setQuitOnLastWindowClosed(false);

    installAppTranslations(texts);

    // The one way Orvane alerts the user, from start-up on.
    MessageBoxAlertPresenter alerts;

    // A second start brings the running Orvane forward instead.
    SingleInstance singleInstance(QDBusConnection::sessionBus());
    singleInstance.setStartedAtLogin(cli.atLogin);
    switch (singleInstance.claim()) {
    case SingleInstance::Role::First: break;
    case SingleInstance::Role::Second: return 0;
    case SingleInstance::Role::Unreachable:
        // No window of ours is up to say it in.
        alerts.runModal({singleInstance.unreachableText(), {}, {}, AlertStyle::Critical});
        return 1;
    }
    // What an Orvane ended in the middle of a settings write left behind.
    settings::removeStaleTemporaryFiles(settings::filePath());

    SysfsSerialPortManager serialPorts;
    FreedesktopNotifier notifier;
    ViewController::Platform platform;
    const std::unique_ptr<DisplayBackend> display = makeDisplayBackend();
    const std::unique_ptr<DisplayBackend> fallbackDisplay = makeFallbackDisplayBackend(*display);
    platform.display = display.get();
    platform.fallbackDisplay = fallbackDisplay.get();
    const std::unique_ptr<InputMapper> inputMapper = makeInputMapper(display->name());
    platform.inputMapper = inputMapper.get();
    platform.serialPortManager = &serialPorts;
    platform.notifier = &notifier;
    DesktopUrlOpener urlOpener;
    platform.urlOpener = &urlOpener;
    platform.alertPresenter = &alerts;
    // BlueZ on the system bus; the controller's BLE manager moves it to
    // "centralQueue" and starts it there.
    BluezCentral bleCentral;
    platform.bleCentral = &bleCentral;
    ViewController controller(platform);
    controller.viewDidLoad();
    reportDisplaysUnavailable(*display);
    StateViewService stateView(&controller, display.get());
    DisplayIdentifier identifier(&controller);
    ControlService control(&controller,
                           [&identifier](std::uint32_t number) { return identifier.identify(number); });
    if (singleInstance.ownsName()) {
        stateView.publish(QDBusConnection::sessionBus());
        control.publish(QDBusConnection::sessionBus());
    }

    auto* mainView = new MainView(&controller);
    QObject::connect(mainView, &MainView::identifyRequested, &identifier, &DisplayIdentifier::identify);
    MyCustomWindow window(&controller, mainView);
    QObject::connect(&singleInstance, &SingleInstance::activateRequested, &window,
                     &MyCustomWindow::bringForward);
    // The settings menu's first command, from the title bar or the tray.
    SettingsDialogOpener settingsDialog(&controller, &window);
    std::unique_ptr<OrvaneTrayIcon> tray;
    if (OrvaneTrayIcon::available()) {
        tray = std::make_unique<OrvaneTrayIcon>(&controller, window.hider(), [&window] {
            window.bringForward();
            window.bleSettingButtonClick();
        });
        window.hider()->setTrayAvailable(true);
        tray->show();
    } else {
        qCInfo(lcApp, "No system tray here: the hide button minimises Orvane's window");
    }
    // Where the keys go, for the log: the desktop moves it, Orvane's windows only ask.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [](QWindow* focused) {
        qCDebug(lcApp, "Keyboard focus: %s",
                focused ? qPrintable(QStringLiteral("window \"%1\"").arg(focused->title()))
                        : "on no window of Orvane's");
    });
    controller.viewWillAppear();
    window.show();
    if (const QString shot = WindowScreenshot::pathFromEnvironment(); !shot.isEmpty())
        new WindowScreenshot(&window, shot); // owned by the window
    controller.viewDidAppear();
    qCInfo(lcApp, "Orvane %s: main window shown", ORVANE_VERSION);

    const int status = QApplication::exec();
    qCInfo(lcApp, "Orvane quits");
    return status;
}

} // namespace
