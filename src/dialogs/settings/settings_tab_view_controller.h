// The settings dialog: a window of tabs that holds the system settings page.
#pragma once

#include <QWidget>

class QTabWidget;
class SystemSettingsViewController;

class SettingsTabViewController : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTabViewController(QWidget* parent = nullptr);

    void viewDidLoad() {}

    QTabWidget* tabView() const { return m_tabs; }
    SystemSettingsViewController* systemSettings() const { return m_systemSettings; }

private:
    QTabWidget* m_tabs;
    SystemSettingsViewController* m_systemSettings;
};
