#include "app/window_screenshot.h"

#include <QEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(lcScreenshot, "orvane.screenshot")

// Redraws come in bursts (layout, then items); take the picture once they stop.
constexpr int kSettleMs = 250;

} // namespace

WindowScreenshot::WindowScreenshot(QWidget* window, QString path)
    : QObject(window), m_window(window), m_path(std::move(path))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &WindowScreenshot::save);
    // Every repaint of the window or of a widget in it reaches the window as an update request.
    m_window->installEventFilter(this);
    m_settle.start();
}

QString WindowScreenshot::pathFromEnvironment() { return qEnvironmentVariable("ORVANE_SCREENSHOT"); }

bool WindowScreenshot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Show))
        m_settle.start();
    return QObject::eventFilter(watched, event);
}

void WindowScreenshot::save()
{
    const QPixmap picture = m_window->grab();
    // Written whole and renamed into place, so a reader never sees half a file.
    QSaveFile file(m_path);
    if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") ||
        !file.commit()) {
        qCWarning(lcScreenshot, "Could not save the window's picture to %s: %s", qPrintable(m_path),
                  picture.isNull() ? "the window has no picture" : qPrintable(file.errorString()));
        return;
    }
    qCInfo(lcScreenshot, "Window picture (%dx%d) saved to %s", picture.width(), picture.height(),
           qPrintable(QFileInfo(m_path).absoluteFilePath()));
}
