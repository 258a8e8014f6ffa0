// The login helper: starts Orvane at login unless it is already running.
// Until start at login is built it only reports that it ran.
#include <QCoreApplication>
#include <QDebug>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInfo("orvane-helper: nothing to do yet");
    return 0;
}
