// Orvane: picks the platform's backends, wires them to the controller and
// shows the main window. File arguments are accepted and ignored.
#include <QApplication>
#include <QLoggingCategory>

#include "app/quit_on_signal.h"
#include "core/view_controller.h"
#include "view/main_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.kelvora.Orvane"));
    quitOnTerminationSignals();

    ViewController::Platform platform;
    ViewController controller(platform);
    controller.viewDidLoad();

    MainWindow window(&controller);
    controller.viewWillAppear();
    window.show();
    controller.viewDidAppear();
    qInfo("Orvane %s: main window shown", ORVANE_VERSION);

    const int status = QApplication::exec();
    qInfo("Orvane quits");
    return status;
}
