#include "view/main_view.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "platform/latency_trace.h"
#include "core/layout_geometry.h"
#include "core/my_display_item.h"
#include "core/mounting_offsets.h"
#include "core/rotation_locks.h"
#include "core/my_sensor_item.h"
#include "core/controller/view_controller.h"
#include "view/item_painter.h"
#include "view/main_view_accessible.h"
#include "view/view_logging.h"

// The moment the first frame is painted, for the start-up benchmark; off by default.
Q_LOGGING_CATEGORY(lcStartup, "orvane.startup", QtInfoMsg)

namespace {
constexpr qreal kCornerRadius = 4.0;
// Redraws closer together than a frame at 60 Hz are painted together.
constexpr int kFrameIntervalMs = 16;
// How long the pointer rests on a display item before its monitor shows its number.
constexpr int kHoverMs = 800;
} // namespace

MainView::MainView(ViewController* controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    item_painter::installFontFallbacks();
    installMainViewAccessibility();
    setFixedSize(controller->viewSize().toSize());
    setFocusPolicy(Qt::StrongFocus);
    // Queued: the layout asks for more width while this view paints.
    connect(controller, &ViewController::widenRequested, this, &MainView::onWidenRequested,
            Qt::QueuedConnection);
    connect(controller, &ViewController::redrawRequested, this, &MainView::onRedrawRequested);
    setMouseTracking(true);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
        if (m_hoveredDisplay)
            emit identifyRequested(*m_hoveredDisplay);
    });
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &MainView::onFrameTimer);
}

MainView::~MainView()
{
    for (const auto& [key, id] : m_accessibleIds)
        QAccessible::deleteAccessibleInterface(id);
}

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

void MainView::onRedrawRequested()
{
    // Reports from many sensors come closer together than frames: those of one
    // frame interval are laid out and compared once, when it ends.
    if (m_frameTimer.isActive()) {
        m_sceneStale = true;
        return;
    }
    takeChanges();
}

void MainView::onFrameTimer()
{
    if (m_sceneStale)
        takeChanges();
    repaintDirty();
}

void MainView::takeChanges()
{
    m_sceneStale = false;
    m_controller->RelayoutDisplayItems(true);
    Scene scene = takeScene();
    updateNavigation(scene);
    announceChanges(m_painted, scene);
    const QRegion changed = changedArea(m_painted, scene);
    if (changed.isEmpty())
        return;
    m_dirty += changed;
    // A paint that follows at once shows this scene; one that waits takes its own.
    m_sceneForPaint = std::move(scene);
    scheduleRepaint();
    m_sceneForPaint.reset();
}

void MainView::scheduleRepaint()
{
    if (m_frameTimer.isActive())
        return;
    const qint64 since = m_sinceRepaint.isValid() ? m_sinceRepaint.elapsed() : kFrameIntervalMs;
    if (since >= kFrameIntervalMs)
        repaintDirty();
    else
        m_frameTimer.start(int(kFrameIntervalMs - since));
}

void MainView::repaintDirty()
{
    if (m_dirty.isEmpty())
        return;
    const QRegion dirty = std::exchange(m_dirty, QRegion());
    m_sinceRepaint.start();
    // Repaints are already one per frame interval: painted at once, they spare
    // a round of the event loop; from within a paint, they wait for it.
    if (m_painting)
        update(dirty);
    else
        repaint(dirty);
}

MainView::Scene MainView::takeScene()
{
    Scene scene;
    // The layout puts every item back; the dragged one stays with the pointer.
    const bool dragging = draggingFlg && draggingView;
    if (dragging)
        m_controller->moveSensorItem(draggingView, m_dragOrigin);
    const ItemSnapshot items = m_controller->itemSnapshot();
    for (const DisplayItemState& display : items.displays) {
        scene.displays.append({display.frame, display.showIndex, display.disableRotate,
                               rotation_locks::holds(display.deviceID)});
        scene.displayKeys.append(ItemNavigation::displayKey(display.deviceID));
    }
    for (const SensorItemState& sensor : items.sensors) {
        if (dragging && sensor.sensorIDStr == draggingView->sensorIDStr)
            scene.draggedIndex = int(scene.sensors.size());
        scene.sensors.append({sensor.frame, sensor.sensorIDStr, sensor.orientaitonValue, sensor.fromBle,
                              mounting::offsetOf(sensor.sensorIDStr)});
        scene.sensorKeys.append(sensor.sensorIDStr);
        scene.sensorsOn.append(sensor.linkedDisplay ? ItemNavigation::displayKey(*sensor.linkedDisplay)
                                                    : QString());
    }
    return scene;
}

QRegion MainView::changedArea(const Scene& before, const Scene& after) const
{
    const double h = height();
    if (before.draggedIndex != after.draggedIndex)
        return QRegion(rect());
    QList<QRect> rects;
    // Items are told apart by their place in the tables; one that moved or
    // changed looks is repainted where it was and where it is.
    const auto compare = [&](const auto& old, const auto& now) {
        for (qsizetype i = 0; i < std::max(old.size(), now.size()); ++i) {
            const bool inOld = i < old.size();
            const bool inNow = i < now.size();
            if (inOld && inNow && old[i] == now[i])
                continue;
            if (inOld)
                rects.append(item_painter::paintedArea(old[i].frame, h));
            if (inNow)
                rects.append(item_painter::paintedArea(now[i].frame, h));
        }
    };
    compare(before.displays, after.displays);
    compare(before.sensors, after.sensors);
    // Made in one go: adding rectangles one by one merges the region each time.
    QRegion area;
    area.setRects(rects.constData(), int(rects.size()));
    return area;
}

void MainView::paintEvent(QPaintEvent* event)
{
    if (!m_firstFramePainted) {
        m_firstFramePainted = true;
        // Timed once the whole window has been painted and handed to the display
        // server, which happens before queued calls run.
        QMetaObject::invokeMethod(
            this, [] { qCDebug(lcStartup, "first frame at %lld us", latency::nowMicros()); },
            Qt::QueuedConnection);
    }
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    if (m_background.isNull() || m_background.deviceIndependentSize().toSize() != size() ||
        !qFuzzyCompare(m_background.devicePixelRatio(), ratio))
        m_background = item_painter::backgroundFor(size(), ratio, kCornerRadius);
    painter.drawPixmap(0, 0, m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    m_painting = true;
    Scene scene;
    if (m_sceneForPaint) {
        scene = std::move(*m_sceneForPaint);
        m_sceneForPaint.reset();
    } else {
        m_controller->RelayoutDisplayItems(true);
        scene = takeScene();
        updateNavigation(scene);
    }
    // A change that this paint's area leaves out (an expose of one corner, say)
    // is still to be painted.
    const QRegion missed = changedArea(m_painted, scene) - event->region();
    m_painted = scene;
    if (!missed.isEmpty()) {
        m_dirty += missed;
        scheduleRepaint();
    }

    const double h = height();
    // Items outside the area to paint are left out: drawing them costs even when clipped.
    const auto inArea = [&](const QRectF& frame) {
        return event->region().intersects(item_painter::paintedArea(frame, h));
    };
    for (const auto& display : scene.displays)
        if (inArea(display.frame))
            item_painter::paintDisplayItem(painter, display, h);
    // Sensors above displays, and the dragged one above every other.
    for (int i = 0; i < scene.sensors.size(); ++i)
        if (i != scene.draggedIndex && inArea(scene.sensors[i].frame))
            item_painter::paintSensorItem(painter, scene.sensors[i], h);
    if (scene.draggedIndex >= 0)
        item_painter::paintSensorItem(painter, scene.sensors[scene.draggedIndex], h);
    paintFocus(painter, scene);
    m_painting = false;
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
    m_hoverTimer.stop();
    m_hoveredDisplay.reset();
    const QRectF frame = m_controller->sensorItemFrame(draggingView);
    offsetx = frame.x() - p.x();
    offsety = frame.y() - p.y();
    m_dragOrigin = QPointF(frame.x(), frame.y());
    qCDebug(lcMainView, "Dragging sensor %s from (%g, %g)", qPrintable(draggingView->sensorIDStr), frame.x(),
            frame.y());
}

void MainView::moveDraggedItem(QPointF q)
{
    m_dragOrigin = QPointF(offsetx + q.x(), offsety + q.y());
    m_controller->moveSensorItem(draggingView, m_dragOrigin);
}

void MainView::mouseMoveEvent(QMouseEvent* event)
{
    if (!draggingFlg || !draggingView) {
        hoverAt(toViewPoint(event->position()));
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

void MainView::hoverAt(QPointF p)
{
    std::optional<std::uint32_t> under;
    if (!m_controller->GetDraggingView_sensor(p)) {
        for (const DisplayItemState& display : m_controller->itemSnapshot().displays)
            if (display.frame.contains(p))
                under = display.deviceID;
    }
    if (under == m_hoveredDisplay)
        return;
    m_hoveredDisplay = under;
    if (under)
        m_hoverTimer.start();
    else
        m_hoverTimer.stop();
}

void MainView::leaveEvent(QEvent* event)
{
    m_hoverTimer.stop();
    m_hoveredDisplay.reset();
    QWidget::leaveEvent(event);
}
