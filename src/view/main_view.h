// The content of the main window: draws the display and sensor items from
// the controller's tables and lets the user drag a sensor onto a display, or
// carry it there with the keys (arrows, Space or Enter, Escape).
// Pointer positions are taken from the events, in this widget's own
// coordinates, so dragging works alike on X11 and on Wayland.
#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointF>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "view/item_navigation.h"
#include "view/item_painter.h"

class QAccessibleInterface;
class SpokenNotice;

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

    // Links a sensor to a display (its number, as the display table holds it)
    // through the same drop as a drag; false when either is not there.
    bool linkSensorToDisplay(const QString& sensorId, std::uint32_t displayNumber);

    // The items as a screen reader reads them: displays, then sensors.
    struct AccessibleItem {
        QString key; // see ItemNavigation
        QString name;
        QRect rect; // widget coordinates
        bool selected = false; // the carried sensor and the display it would go to
    };
    QList<AccessibleItem> accessibleItems() const;
    std::optional<AccessibleItem> accessibleItem(const QString& key) const;
    // The item's accessible interface, made once per key.
    QAccessibleInterface* itemInterface(const QString& key) const;
    QString focusedItemKey() const { return m_navigation.focused(); }
    bool carryingSensor() const { return m_navigation.carrying(); }

    // What the items' accessible actions do, as the keys do it: the item gets the
    // focus first. A menu opens once the caller has returned.
    void pickUpSensorItem(const QString& key);
    void putCarriedSensorOn(const QString& displayKey);
    void openItemMenu(const QString& key);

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

signals:
    // The user asked which monitor a display is (the i key, its menu).
    void identifyRequested(std::uint32_t displayNumber);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // What one paint shows: a redraw request that would paint the same is dropped.
    struct Scene {
        QList<item_painter::DisplayLook> displays;
        QList<item_painter::SensorLook> sensors;
        QStringList displayKeys; // beside displays and sensors, for the keyboard focus
        QStringList sensorKeys;
        QStringList sensorsOn; // the display key each sensor is linked to; empty: none
        int draggedIndex = -1;
        bool operator==(const Scene&) const = default;
    };

    void onWidenRequested(int width);
    // A redraw request from the controller: lays the items out and repaints what
    // changed, at once, or with the others of the same frame interval.
    void onRedrawRequested();
    void takeChanges();
    void onFrameTimer();
    // The items as they stand now (takes the table lock).
    Scene takeScene();
    // The widget area that differs between two scenes.
    QRegion changedArea(const Scene& before, const Scene& after) const;
    // Repaints the dirty area, at most once per frame interval.
    void scheduleRepaint();
    void repaintDirty();
    // Puts the dragged item where the pointer (view coordinates) holds it.
    void moveDraggedItem(QPointF viewPoint);
    // The keyboard focus and carry follow the items as they are now.
    void updateNavigation(const Scene& scene);
    void paintFocus(QPainter& painter, const Scene& scene) const;
    // Tells a screen reader that the focus or an item's name changed.
    void announceFocus();
    void announceFocusAfterQt();
    // The keyboard carry, and what a screen reader says of each step.
    bool pickUpFocusedSensor();
    void putDownCarriedSensor();
    void cancelCarry();
    void announcePickedUp(const QString& sensorId);
    void announceLinked(const QString& sensorId, const QString& displayKey);
    void announcePutBack(const QString& sensorId);
    // Spoken after what the current event tells the screen reader.
    void sayAfterEvents(const QString& text);
    void announceChanges(const Scene& before, const Scene& after);
    int accessibleIndexOf(const QString& key) const;
    QRect focusRingRect(const QString& key) const;
    // A pointer that rests on a display item for a moment asks which monitor it is.
    void hoverAt(QPointF viewPoint);

    ViewController* m_controller;
    QPointF m_dragOrigin; // the dragged item's origin, view coordinates
    bool m_firstFramePainted = false;
    Scene m_painted; // what the last paint showed
    QRegion m_dirty; // to repaint at the next frame
    QTimer m_frameTimer; // holds repaints back to one per frame interval
    std::optional<Scene> m_sceneForPaint; // taken just before a paint done at once
    bool m_sceneStale = false; // a redraw waits for the frame timer
    bool m_painting = false;
    QElapsedTimer m_sinceRepaint;
    QPixmap m_background; // scaled to the view's size once
    ItemNavigation m_navigation;
    Scene m_navigated; // the items the navigation last took
    QTimer m_hoverTimer;
    std::optional<std::uint32_t> m_hoveredDisplay;
    mutable std::map<QString, unsigned> m_accessibleIds; // item key -> QAccessible::Id
    SpokenNotice* m_notice = nullptr; // made in the window once there is something to say
};
