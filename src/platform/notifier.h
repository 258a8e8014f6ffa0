// Desktop notifications.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Notifier() override = default;

    // Shows a notification without sound; delivered() follows once it is shown.
    virtual void deliverNotification(const QString& title, const QString& body) = 0;
    virtual void removeDeliveredNotification(std::uint32_t id) = 0;

signals:
    void delivered(std::uint32_t id);
};
