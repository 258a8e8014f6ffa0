// Displays of a GNOME session through org.gnome.Mutter.DisplayConfig on the session bus.
#pragma once

#include <QDBusConnection>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/display/mutter_state.h"
#include "platform/display_backend.h"

class MutterDisplayBackend : public DisplayBackend {
    Q_OBJECT
public:
    // Listens for MonitorsChanged on the bus; create it on the main thread.
    explicit MutterDisplayBackend(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);

    // True when something owns org.gnome.Mutter.DisplayConfig on the bus.
    static bool available(const QDBusConnection& bus = QDBusConnection::sessionBus());

    QString name() const override;
    QList<DisplayInfo> screens() override;
    // Applies with the temporary method: the persistent one asks the user to confirm
    // and reverts after 20 s. A configuration refused as stale is re-read and sent once more.
    int rotate(std::uint32_t number, int angle) override;

    // Runs between reading the state and the first apply of a rotate(), with the
    // serial about to be sent. Lets a test change the configuration underneath or
    // make the serial outdated, so the apply meets a refusal as stale.
    void setBeforeApplyHook(std::function<void(std::uint32_t& serial)> hook);

private slots:
    void onMonitorsChanged();

private:
    std::optional<MutterState> readState(QString* error) const;

    QDBusConnection m_bus;
    std::mutex m_applyLock; // one apply in flight at a time
    std::mutex m_hookLock;
    std::function<void(std::uint32_t&)> m_beforeApply;
};
