/*
 * Builds the settings window around a tab widget with one page. The window, the tabs and the page
 * form one chain of Qt parents, so deleting the window deletes them all.
 */
#include "dialogs/settings/settings_tab_view_controller.h"

#include <QIcon>
#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialogs/settings/system_settings_view_controller.h"

SettingsTabViewController::SettingsTabViewController(QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_tabs(new QTabWidget(this)),
      m_systemSettings(new SystemSettingsViewController)
{
    setObjectName(QStringLiteral("SettingsTabViewController"));
    setWindowTitle(tr("设置"));
    setWindowIcon(QIcon(QStringLiteral(":/orvane.svg")));
    m_tabs->setObjectName(QStringLiteral("tabView"));
    // The page was created without a parent; addTab makes it a child of the tab widget, which then
    // owns it.
    m_tabs->addTab(m_systemSettings, tr("系统"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_tabs);
    // A plain window, not a QDialog: Escape closes it only through its own shortcut.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    viewDidLoad();
}
