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
{
}

void FreedesktopNotifier::deliverNotification(const QString& title, const QString& body)
{
    if (!m_bus.isConnected()) {
        qCWarning(lcNotify).nospace().noquote() << "No session bus; notification \"" << title
                                      << "\" not shown: " << m_bus.lastError().message();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    call << kAppName << uint(0) << kDesktopEntry << title << body << QStringList() << hints
         << int(-1);

    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, title](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    qCWarning(lcNotify).nospace().noquote()
                        << "Notification \"" << title << "\" not shown: no notification service ("
                        << reply.error().name() << ": " << reply.error().message() << ")";
                    return;
                }
                qCDebug(lcNotify).nospace().noquote() << "Notification \"" << title << "\" shown as "
                                            << reply.value();
                emit delivered(reply.value());
            });
}

void FreedesktopNotifier::removeDeliveredNotification(std::uint32_t id)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CloseNotification"));
    call << uint(id);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [id](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<> reply = *finished;
                // Already gone (the user dismissed it): nothing to withdraw.
                if (reply.isError())
                    qCDebug(lcNotify).nospace().noquote() << "Withdrawing notification " << id
                                                << " failed: " << reply.error().message();
            });
}
