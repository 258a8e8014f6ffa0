#include "chrome/orvane_tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <utility>

#include "chrome/application_hider.h"
#include "chrome/settings_menu.h"

OrvaneTrayIcon::OrvaneTrayIcon(ViewController* controller, ApplicationHider* hider,
                               std::function<void()> showBleDevices, QObject* parent)
    : QObject(parent), m_hider(hider), m_menu(new QMenu), m_icon(new QSystemTrayIcon(this))
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    QAction* toggle = m_menu->addAction(tr("显示/隐藏 Orvane"));
    connect(toggle, &QAction::triggered, hider, &ApplicationHider::toggleApplication);
    if (showBleDevices) {
        QAction* ble = m_menu->addAction(tr("蓝牙设备…"));
        ble->setObjectName(QStringLiteral("bleDevicesAction"));
        connect(ble, &QAction::triggered, this, std::move(showBleDevices));
    }
    m_menu->addSeparator();
    addSettingsMenuEntries(m_menu, controller);

    m_icon->setIcon(QIcon(QStringLiteral(":/orvane.svg")));
    m_icon->setToolTip(QStringLiteral("Orvane"));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_hider->toggleApplication();
    });
}

OrvaneTrayIcon::~OrvaneTrayIcon()
{
    m_icon->setContextMenu(nullptr);
    delete m_menu;
}

bool OrvaneTrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void OrvaneTrayIcon::show() { m_icon->show(); }
