// Opens the settings dialog when the controller asks for it; one at a time,
// a second request brings the open one forward.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class SettingsTabViewController;
class ViewController;

class SettingsDialogOpener : public QObject {
    Q_OBJECT
public:
    // parentWindow: the window the dialog belongs to (may be null).
    SettingsDialogOpener(ViewController* controller, QWidget* parentWindow, QObject* parent = nullptr);
    ~SettingsDialogOpener() override;

    void open();
    // The open dialog, if any.
    SettingsTabViewController* dialog() const;

private:
    QPointer<QWidget> m_parentWindow;
    QPointer<SettingsTabViewController> m_dialog;
};
