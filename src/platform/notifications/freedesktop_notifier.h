// Desktop notifications through org.freedesktop.Notifications on the session
// bus. Every call is asynchronous; without a notification service one line is
// logged (again only after a notification got through) and nothing else happens.
#pragma once

#include <QDBusConnection>

#include "platform/notifier.h"

class FreedesktopNotifier final : public Notifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);

    void deliverNotification(const QString& title, const QString& body) override;
    void removeDeliveredNotification(std::uint32_t id) override;

signals:
    // A notification could not be shown (no bus, no service).
    void notShown(const QString& title);

private:
    // Logs why a notification was not shown, once until one is shown again.
    void sayNotShown(const QString& title, const QString& why);

    QDBusConnection m_bus;
    bool m_saidNotShown = false;
};
