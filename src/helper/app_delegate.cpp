#include "helper/app_delegate.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QLoggingCategory>
#include <QProcess>

#include "helper/main_app_path.h"
#include "shared/login_launcher.h"

Q_LOGGING_CATEGORY(lcHelper, "orvane.helper")

AppDelegate::AppDelegate(const QDBusConnection& bus, QString helperPath, QObject* parent)
    : QObject(parent), mainAppIdentifier(QLatin1String(login_launcher::mainAppIdentifier)), m_bus(bus),
      m_helperPath(std::move(helperPath))
{}

AppDelegate::~AppDelegate()
{
    if (m_listening)
        m_bus.disconnect(mainAppIdentifier, QLatin1String(login_launcher::path),
                         QLatin1String(login_launcher::interface), QLatin1String(login_launcher::name), this,
                         SLOT(killLauncher(QString)));
}

bool AppDelegate::listenForKillLauncher()
{
    // Only the owner of Orvane's name may end the helper, whoever else is on the bus.
    m_listening = m_bus.connect(mainAppIdentifier, QLatin1String(login_launcher::path),
                                QLatin1String(login_launcher::interface), QLatin1String(login_launcher::name),
                                this, SLOT(killLauncher(QString)));
    if (!m_listening)
        qCWarning(lcHelper, "Could not listen for %s on the session bus: %s", login_launcher::name,
                  qUtf8Printable(m_bus.lastError().message()));
    return m_listening;
}

void AppDelegate::applicationDidFinishLaunching()
{
    bool canWait = false;
    if (!m_bus.isConnected()) {
        qCWarning(lcHelper, "No session bus (%s): starting Orvane without asking whether it runs",
                  qUtf8Printable(m_bus.lastError().message()));
    } else {
        // Listen before asking, so that an Orvane starting meanwhile is not missed.
        canWait = listenForKillLauncher();
        QDBusConnectionInterface* names = m_bus.interface();
        if (names && names->isServiceRegistered(mainAppIdentifier)) {
            qCInfo(lcHelper, "Orvane already runs (%s has an owner); nothing to start",
                   qUtf8Printable(mainAppIdentifier));
            terminate();
            return;
        }
    }

    const std::optional<QString> orvane = mainAppPathForHelperAt(m_helperPath);
    if (!orvane) {
        qCWarning(lcHelper, "Cannot find Orvane from the helper's path %s; nothing started",
                  qUtf8Printable(m_helperPath));
        terminate();
        return;
    }
    QProcess launch;
    launch.setProgram(*orvane);
    launch.setArguments({QLatin1String(login_launcher::startedAtLoginArgument)});
    qint64 pid = 0;
    if (!launch.startDetached(&pid)) {
        qCWarning(lcHelper, "Could not start Orvane %s (%s); the login helper quits", qUtf8Printable(*orvane),
                  qUtf8Printable(launch.errorString()));
        QCoreApplication::exit(1);
        return;
    }
    qCInfo(lcHelper, "Started Orvane %s (process %lld)", qUtf8Printable(*orvane),
           static_cast<long long>(pid));

    if (!canWait) {
        terminate(); // no signal can reach us
        return;
    }
    waitFor(pid);
}

void AppDelegate::waitFor(qint64 pid)
{
    const int limitMs = waitLimitMs();
    qCInfo(lcHelper, "Waiting for Orvane's %s (at most %d s)", login_launcher::name, (limitMs + 999) / 1000);
    // An Orvane that ended at once (no display, say) never sends it.
    m_giveUp.setSingleShot(true);
    connect(&m_giveUp, &QTimer::timeout, this, [this, pid, limitMs] {
        qCWarning(lcHelper,
                  "Orvane (process %lld) did not take %s within %d s of its start; the login "
                  "helper quits",
                  static_cast<long long>(pid), qUtf8Printable(mainAppIdentifier), (limitMs + 999) / 1000);
        QCoreApplication::exit(1);
    });
    m_giveUp.start(limitMs);
}

int AppDelegate::waitLimitMs()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("ORVANE_HELPER_WAIT_MS", &ok);
    return ok && fromEnvironment > 0 ? fromEnvironment : kWaitLimitMs;
}

void AppDelegate::terminate() { QCoreApplication::exit(0); }

void AppDelegate::killLauncher(const QString& identifier)
{
    if (identifier != mainAppIdentifier) {
        // Anyone on the bus may send it: the identifier is shown quoted, its
        // control characters escaped.
        qCInfo(lcHelper).nospace() << "Ignoring " << login_launcher::name << " for " << identifier.left(64);
        return;
    }
    qCInfo(lcHelper, "Orvane runs; the login helper quits");
    terminate();
}
