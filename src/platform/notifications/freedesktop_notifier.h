// Desktop notifications through org.freedesktop.Notifications on the session
// bus. Every call is asynchronous; without a notification service a line is
// logged and nothing else happens.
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

private:
    QDBusConnection m_bus;
};
