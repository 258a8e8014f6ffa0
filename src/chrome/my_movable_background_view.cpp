#include "chrome/my_movable_background_view.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QWindow>

#include "chrome/chrome_logging.h"

MyMovableBackgroundView::MyMovableBackgroundView(QWidget* parent) : QWidget(parent) {}

bool MyMovableBackgroundView::compositorMovesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void MyMovableBackgroundView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_tracking = true;
    m_prev = event->globalPosition();
    m_origin = QPointF(window()->pos());
    m_drag.reset();
    event->accept();
}

void MyMovableBackgroundView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF p = event->globalPosition();
    const std::optional<QPointF> step = m_drag.addMovement(p - m_prev);
    m_prev = p;
    if (!step)
        return;
    QWidget* win = window();
    if (compositorMovesWindows()) {
        QWindow* handle = win->windowHandle();
        if (handle && handle->startSystemMove()) {
            m_tracking = false; // the compositor has the drag now
            return;
        }
        qCDebug(lcChrome, "The compositor did not take the window move; moving it ourselves");
    }
    m_origin += *step;
    win->move(m_origin.toPoint());
}

void MyMovableBackgroundView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_tracking) {
        // The release ends the drag and goes no further.
        m_tracking = false;
        m_drag.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
