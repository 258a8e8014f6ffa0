/*
 * Answers the controller's request signal with a single settings dialog. A closed dialog deletes
 * itself and the guarded pointer turns null, so the next request builds a new one.
 */
#include "dialogs/settings/settings_dialog_opener.h"

#include <QLoggingCategory>

#include "core/controller/view_controller.h"
#include "dialogs/settings/settings_tab_view_controller.h"

Q_LOGGING_CATEGORY(lcSettingsDialog, "orvane.settings.dialog")

SettingsDialogOpener::SettingsDialogOpener(ViewController* controller, QWidget* parentWindow, QObject* parent)
    : QObject(parent), m_parentWindow(parentWindow)
{
    connect(controller, &ViewController::settingsDialogRequested, this, &SettingsDialogOpener::open);
}

// If the parent window has already destroyed the dialog, the pointer is null and the delete does
// nothing.
SettingsDialogOpener::~SettingsDialogOpener() { delete m_dialog; }

SettingsTabViewController* SettingsDialogOpener::dialog() const { return m_dialog; }

void SettingsDialogOpener::open()
{
    if (!m_dialog) {
        m_dialog = new SettingsTabViewController(m_parentWindow);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        qCInfo(lcSettingsDialog, "Settings dialog opened");
    }
    // Raising alone would leave a minimized window minimized; its other state flags, such as
    // maximized, are kept.
    m_dialog->setWindowState(m_dialog->windowState() & ~Qt::WindowMinimized);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}
