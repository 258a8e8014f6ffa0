// The main window's own title bar: a background that moves the window, with
// the button group above it.
#pragma once

#include <QRect>
#include <QWidget>

class MyCustomWindowButtonView;
class MyMovableBackgroundView;

class MyCustomToolBar : public QWidget {
    Q_OBJECT
public:
    explicit MyCustomToolBar(QWidget* parent = nullptr);

    bool canClose() const { return m_canClose; }
    void setCanClose(bool on);
    bool canMiniaturize() const { return m_canMiniaturize; }
    void setCanMiniaturize(bool on);
    bool canZoom() const { return m_canZoom; }
    void setCanZoom(bool on);
    bool canMove() const { return m_canMove; }
    void setCanMove(bool on);

    MyMovableBackgroundView* movableView() const { return m_movableView; }
    void setMovableView(MyMovableBackgroundView* view) { m_movableView = view; }
    MyCustomWindowButtonView* buttonView() const { return m_buttonView; }
    void setButtonView(MyCustomWindowButtonView* view) { m_buttonView = view; }

    QRect customButtonFrame() const { return m_customButtonFrame; }
    void setCustomButtonFrame(const QRect& frame);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void commonInitialize();
    // The button group's frame: 124 x 30, its top 5 below the bar's top.
    static QRect buttonGroupFrame();

    bool m_canClose = false;
    bool m_canMiniaturize = false;
    bool m_canZoom = false;
    bool m_canMove = false;
    MyMovableBackgroundView* m_movableView = nullptr;
    MyCustomWindowButtonView* m_buttonView = nullptr;
    QRect m_customButtonFrame;
};
