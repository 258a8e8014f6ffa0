// Orvane's icon in the system tray (StatusNotifierItem where the desktop has
// a host): a click shows or hides Orvane; its menu offers the same and the
// settings menu's commands.
#pragma once

#include <QObject>

class ApplicationHider;
class QMenu;
class QSystemTrayIcon;
class ViewController;

class OrvaneTrayIcon : public QObject {
    Q_OBJECT
public:
    OrvaneTrayIcon(ViewController* controller, ApplicationHider* hider, QObject* parent = nullptr);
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
