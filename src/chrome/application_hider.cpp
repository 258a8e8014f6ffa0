#include "chrome/application_hider.h"

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QWindow>

#include "chrome/chrome_logging.h"

ApplicationHider::ApplicationHider(QWidget* mainWindow, QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow)
{}

void ApplicationHider::hideApplication()
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Popups (menus, tooltips) close by themselves.
        if (widget->isVisible() &&
            !(widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip))
            windows.append(widget);
    }
    if (m_trayAvailable) {
        qCInfo(lcChrome, "Hiding Orvane's %lld window(s); the tray icon brings them back",
               static_cast<long long>(windows.size()));
        for (QWidget* widget : windows) {
            m_hidden.append(widget);
            widget->hide();
        }
        return;
    }
    qCInfo(lcChrome, "No system tray to bring Orvane back: minimising its window instead of hiding it");
    for (QWidget* widget : windows) {
        m_hidden.append(widget);
        minimiseWhenMapped(widget);
    }
}

void ApplicationHider::minimiseWhenMapped(QWidget* widget)
{
    QWindow* handle = widget->windowHandle();
    if (!handle || handle->isExposed()) {
        widget->showMinimized();
        return;
    }
    qCDebug(lcChrome, "Window not mapped yet: minimising it once it is");
    if (!m_minimiseOnExpose.contains(widget)) {
        m_minimiseOnExpose.append(widget);
        handle->installEventFilter(this);
    }
}

bool ApplicationHider::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose) {
        auto* handle = qobject_cast<QWindow*>(watched);
        for (qsizetype i = 0; handle && handle->isExposed() && i < m_minimiseOnExpose.size(); ++i) {
            QWidget* widget = m_minimiseOnExpose.at(i);
            if (!widget || widget->windowHandle() != handle)
                continue;
            m_minimiseOnExpose.removeAt(i);
            handle->removeEventFilter(this);
            // After this event: the platform finishes its own handling of the exposure first.
            QMetaObject::invokeMethod(
                widget, [widget] { widget->showMinimized(); }, Qt::QueuedConnection);
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool ApplicationHider::applicationHidden() const
{
    return m_mainWindow && (!m_mainWindow->isVisible() || m_mainWindow->isMinimized());
}

void ApplicationHider::showApplication()
{
    m_minimiseOnExpose.clear(); // shown again before it was mapped: nothing left to minimise
    const QList<QPointer<QWidget>> hidden = std::exchange(m_hidden, {});
    for (const QPointer<QWidget>& widget : hidden) {
        if (widget && widget != m_mainWindow)
            widget->showNormal();
    }
    if (!m_mainWindow)
        return;
    qCInfo(lcChrome, "Bringing Orvane's window forward");
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    else
        m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void ApplicationHider::toggleApplication()
{
    if (applicationHidden())
        showApplication();
    else
        hideApplication();
}
