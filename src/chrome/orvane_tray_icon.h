// Orvane's icon in the system tray (StatusNotifierItem where the desktop has
// a host): a click shows or hides Orvane; its menu offers the same, the BLE
// device manager and the settings menu's commands.
#pragma once

#include <QObject>
#include <functional>

class ApplicationHider;
class QMenu;
class QSystemTrayIcon;
class ViewController;

class OrvaneTrayIcon : public QObject {
    Q_OBJECT
public:
    // showBleDevices, when given, opens the BLE device manager (an entry of its own).
    OrvaneTrayIcon(ViewController* controller, ApplicationHider* hider,
                   std::function<void()> showBleDevices = {}, QObject* parent = nullptr);
    ~OrvaneTrayIcon() override;

    // Whether the desktop shows tray icons at all.
    static bool available();

    void show();
    QMenu* menu() const { return m_menu; }

private:
    ApplicationHider* m_hider;
    QMenu* m_menu;
    QSystemTrayIcon* m_icon;
};
