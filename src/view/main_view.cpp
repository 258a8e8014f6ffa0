#include "view/main_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "core/my_sensor_item.h"
#include "core/view_controller.h"

MainView::MainView(ViewController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    const QSizeF size = controller->viewSize();
    setFixedSize(size.toSize());
    connect(controller, &ViewController::widenRequested, this, &MainView::onWidenRequested);
    connect(controller, &ViewController::redrawRequested, this, qOverload<>(&QWidget::update));
}

MainView::~MainView() = default;

QPointF MainView::toViewPoint(QPointF p) const { return {p.x(), height() - p.y()}; }
QPointF MainView::toWidgetPoint(QPointF p) const { return {p.x(), height() - p.y()}; }

void MainView::onWidenRequested(int width)
{
    if (width > this->width())
        setFixedWidth(width);
}

void MainView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_controller->setViewSize(QSizeF(event->size()));
}

void MainView::paintEvent(QPaintEvent*) {}
void MainView::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }
void MainView::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }
void MainView::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }
void MainView::endDrag() {}
