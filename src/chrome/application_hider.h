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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A minimise request made before the window manager has taken the window is
    // lost, so it waits for the window's first exposure.
    void minimiseWhenMapped(QWidget* widget);

    QPointer<QWidget> m_mainWindow;
    QList<QPointer<QWidget>> m_hidden;
    QList<QPointer<QWidget>> m_minimiseOnExpose;
    bool m_trayAvailable = false;
};
