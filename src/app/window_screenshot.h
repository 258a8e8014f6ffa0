// Saves a window's picture to a PNG a moment after each redraw, so a headless
// run (the demo, a screenshot for the docs) can show what Orvane looks like.
// Turned on with ORVANE_SCREENSHOT=path.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

class WindowScreenshot : public QObject {
    Q_OBJECT
public:
    // Watches `window` (a top-level widget) and writes its picture to `path`.
    WindowScreenshot(QWidget* window, QString path);

    // The path from ORVANE_SCREENSHOT, or empty when it is not set.
    static QString pathFromEnvironment();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void save();

    QWidget* m_window;
    QString m_path;
    QTimer m_settle;
};
