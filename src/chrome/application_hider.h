// Hides and shows Orvane as a whole. With a tray icon to bring it back, its
// windows are hidden; without one they are minimised, so the user is never
// left without a way back.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class ApplicationHider : public QObject {
    Q_OBJECT
public:
    explicit ApplicationHider(QWidget* mainWindow, QObject* parent = nullptr);

    void setTrayAvailable(bool available) { m_trayAvailable = available; }
    bool trayAvailable() const { return m_trayAvailable; }

    // Hides (or minimises) every visible window of Orvane.
    void hideApplication();
    // Shows what hideApplication hid and brings the main window forward.
    void showApplication();
    // Hidden or minimised by us, and not shown since.
    bool applicationHidden() const;
    void toggleApplication();

private:
    QPointer<QWidget> m_mainWindow;
    QList<QPointer<QWidget>> m_hidden;
    bool m_trayAvailable = false;
};
