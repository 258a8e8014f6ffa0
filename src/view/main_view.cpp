#include "view/main_view.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "core/layout_geometry.h"
#include "core/my_display_item.h"
#include "core/my_sensor_item.h"
#include "core/view_controller.h"
#include "view/item_painter.h"

Q_LOGGING_CATEGORY(lcMainView, "orvane.view")

namespace {
constexpr qreal kCornerRadius = 4.0;
}

MainView::MainView(ViewController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    item_painter::installFontFallbacks();
    setFixedSize(controller->viewSize().toSize());
    // Queued: the layout asks for more width while this view paints.
    connect(controller, &ViewController::widenRequested, this, &MainView::onWidenRequested,
            Qt::QueuedConnection);
    connect(controller, &ViewController::redrawRequested, this, qOverload<>(&QWidget::update));
}

MainView::~MainView() = default;

QPointF MainView::toViewPoint(QPointF p) const { return layout::flipPoint(p, height()); }
QPointF MainView::toWidgetPoint(QPointF p) const { return layout::flipPoint(p, height()); }

void MainView::onWidenRequested(int width)
{
    if (width <= this->width())
        return;
    qCInfo(lcMainView, "Main view grows from %d to %d wide", this->width(), width);
    setFixedWidth(width);
    update();
}

void MainView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_controller->setViewSize(QSizeF(event->size()));
}

void MainView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(corners);

    item_painter::paintBackground(painter, QRectF(rect()));
    m_controller->RelayoutDisplayItems(true);

    QList<item_painter::DisplayLook> displays;
    QList<item_painter::SensorLook> sensors;
    int draggedIndex = -1;
    {
        const std::lock_guard lock(m_controller->pAccCriticical);
        // The layout puts every item back; the dragged one stays with the pointer.
        if (draggingFlg && draggingView)
            draggingView->MoveWindow(QRectF(m_dragOrigin, draggingView->frame().size()));
        for (const auto& display : m_controller->pDisplayArray)
            displays.append({display->frame(), display->showIndex, display->disableRotate});
        for (const auto& sensor : m_controller->pSensorArray) {
            if (sensor == draggingView)
                draggedIndex = int(sensors.size());
            sensors.append({sensor->frame(), sensor->sensorIDStr, sensor->orientaitonValue,
                            sensor->fromBleFlg != 0});
        }
    }

    const double h = height();
    for (const auto& display : displays)
        item_painter::paintDisplayItem(painter, display, h);
    // Sensors above displays, and the dragged one above every other.
    for (int i = 0; i < sensors.size(); ++i)
        if (i != draggedIndex)
            item_painter::paintSensorItem(painter, sensors[i], h);
    if (draggedIndex >= 0)
        item_painter::paintSensorItem(painter, sensors[draggedIndex], h);
}

void MainView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF p = toViewPoint(event->position());
    draggingView = m_controller->GetDraggingView_sensor(p);
    if (!draggingView)
        return;
    dragViewType = DragSensor;
    draggingFlg = true;
    QRectF frame;
    {
        const std::lock_guard lock(m_controller->pAccCriticical);
        frame = draggingView->frame();
    }
    offsetx = frame.x() - p.x();
    offsety = frame.y() - p.y();
    m_dragOrigin = QPointF(frame.x(), frame.y());
    qCDebug(lcMainView, "Dragging sensor %s from (%g, %g)", qPrintable(draggingView->sensorIDStr), frame.x(),
            frame.y());
}

void MainView::moveDraggedItem(QPointF q)
{
    m_dragOrigin = QPointF(offsetx + q.x(), offsety + q.y());
    const std::lock_guard lock(m_controller->pAccCriticical);
    draggingView->MoveWindow(QRectF(m_dragOrigin, draggingView->frame().size()));
}

void MainView::mouseMoveEvent(QMouseEvent* event)
{
    if (!draggingFlg || !draggingView) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    moveDraggedItem(toViewPoint(event->position()));
    update();
}

void MainView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (draggingFlg && draggingView && dragViewType == DragSensor) {
        // The item drops where the pointer let it go.
        moveDraggedItem(toViewPoint(event->position()));
        m_controller->DropView_sensor(draggingView);
    }
    draggingFlg = false;
    draggingView = nullptr;
    update();
}
