// The content of the main window: draws the display and sensor items from
// the controller's tables and lets the user drag a sensor onto a display.
// Pointer positions are taken from the events, in this widget's own
// coordinates, so dragging works alike on X11 and on Wayland.
#pragma once

#include <QPointF>
#include <QWidget>
#include <memory>

class MySensorItem;
class ViewController;

class MainView : public QWidget {
    Q_OBJECT
public:
    // What a press grabbed.
    enum DragViewType { DragNone = 0, DragSensor = 1 };

    explicit MainView(ViewController* controller, QWidget* parent = nullptr);
    ~MainView() override;

    ViewController* controller() const { return m_controller; }

    // A point of this widget (origin top left) in view coordinates (origin
    // bottom left); the mapping is its own inverse.
    QPointF toViewPoint(QPointF widgetPoint) const;
    QPointF toWidgetPoint(QPointF viewPoint) const;

    // The drag in progress.
    bool draggingFlg = false;
    std::shared_ptr<MySensorItem> draggingView;
    double offsetx = 0; // item origin minus the press point, view coordinates
    double offsety = 0;
    int dragViewType = DragNone;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onWidenRequested(int width);
    // Puts the dragged item where the pointer (view coordinates) holds it.
    void moveDraggedItem(QPointF viewPoint);

    ViewController* m_controller;
    QPointF m_dragOrigin; // the dragged item's origin, view coordinates
};
