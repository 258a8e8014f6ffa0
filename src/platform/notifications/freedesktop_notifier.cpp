#include "platform/notifications/freedesktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

namespace {

Q_LOGGING_CATEGORY(lcNotify, "orvane.notifications")

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("Orvane");
const QString kDesktopEntry = QStringLiteral("com.kelvora.Orvane");

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject* parent)
    : Notifier(parent), m_bus(std::move(bus))
{}

void FreedesktopNotifier::deliverNotification(const QString& title, const QString& body)
{
    if (!m_bus.isConnected()) {
        sayNotShown(title,
                    QStringLiteral("no session bus (") + m_bus.lastError().message() + QLatin1Char(')'));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    call << kAppName << uint(0) << kDesktopEntry << title << body << QStringList() << hints << int(-1);

    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, title](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    sayNotShown(title, QStringLiteral("no notification service (%1: %2)")
                                           .arg(reply.error().name(), reply.error().message()));
                    return;
                }
                m_saidNotShown = false;
                qCDebug(lcNotify).nospace().noquote()
                    << "Notification \"" << title << "\" shown as " << reply.value();
                emit delivered(reply.value());
            });
}

void FreedesktopNotifier::sayNotShown(const QString& title, const QString& why)
{
    if (!m_saidNotShown) {
        qCWarning(lcNotify).nospace().noquote()
            << "Notification \"" << title << "\" not shown: " << why
            << "; further ones are not shown either until a service appears";
        m_saidNotShown = true;
    } else {
        qCDebug(lcNotify).nospace().noquote() << "Notification \"" << title << "\" not shown: " << why;
    }
    emit notShown(title);
}

void FreedesktopNotifier::removeDeliveredNotification(std::uint32_t id)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << uint(id);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [id](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<> reply = *finished;
        // Already gone (the user dismissed it): nothing to withdraw.
        if (reply.isError())
            qCDebug(lcNotify).nospace().noquote()
                << "Withdrawing notification " << id << " failed: " << reply.error().message();
    });
}
