#include "app/watch_command.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QTextStream>
#include <cstdio>

#include "app/quit_on_signal.h"
#include "app/status_command.h"
#include "core/state_event_text.h"
#include "dbus/single_instance.h"
#include "dbus/state_view_service.h"

namespace {

class EventPrinter : public QObject {
    Q_OBJECT
public:
    explicit EventPrinter(bool json) : m_json(json) {}

public slots:
    void print(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() != 2)
            return;
        QVariantMap details;
        arguments.at(1).value<QDBusArgument>() >> details;
        QTextStream out(stdout);
        out << formatEventLine(arguments.at(0).toString(), details, m_json) << '\n';
        out.flush(); // a script reads each line as it comes
        std::fflush(stdout);
    }

private:
    bool m_json;
};

} // namespace

int watchRunningOrvane(bool json)
{
    QString why;
    std::optional<QDBusConnection> bus = runningOrvaneBus(why);
    if (!bus) {
        QTextStream(stderr) << why << Qt::endl;
        return 1;
    }
    EventPrinter printer(json);
    // By the service's name: the bus delivers only what its owner sends, a restarted Orvane's too.
    if (!bus->connect(QLatin1String(SingleInstance::serviceName), QLatin1String(StateViewService::objectPath),
                      QLatin1String(StateViewService::interfaceName), QStringLiteral("Event"), &printer,
                      SLOT(print(QDBusMessage)))) {
        QTextStream(stderr) << QCoreApplication::translate("WatchCommand",
                                                           "Orvane's events cannot be watched: %1")
                                   .arg(bus->lastError().message())
                            << Qt::endl;
        return 1;
    }
    quitOnTerminationSignals();
    return QCoreApplication::exec();
}

#include "watch_command.moc"
