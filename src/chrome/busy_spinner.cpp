#include "chrome/busy_spinner.h"

#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusySpinner::startAnimation()
{
    m_animating = true;
    followVisibility();
}

void BusySpinner::stopAnimation()
{
    m_animating = false;
    followVisibility();
}

void BusySpinner::followVisibility()
{
    if (m_animating && isVisible()) {
        if (!m_timer.isActive())
            m_timer.start(kStepMs, this);
    } else {
        m_timer.stop();
    }
    update();
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followVisibility();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    followVisibility();
}

void BusySpinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_step = (m_step + 1) % kSpokes;
    update();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor colour = palette().color(QPalette::WindowText);
    QPen pen(colour, std::max<qreal>(1.5, side / 10), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor c = colour;
        c.setAlphaF(m_animating ? 1.0f - 0.8f * float(age) / float(kSpokes - 1) : 0.3f);
        pen.setColor(c);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
        painter.rotate(360.0 / kSpokes);
    }
}
