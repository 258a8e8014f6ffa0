#include "chrome/my_custom_tool_bar.h"

#include <QPushButton>
#include <QResizeEvent>

#include "chrome/my_custom_window_button_view.h"
#include "chrome/my_movable_background_view.h"

MyCustomToolBar::MyCustomToolBar(QWidget* parent) : QWidget(parent) { commonInitialize(); }

void MyCustomToolBar::commonInitialize()
{
    setCanClose(true);
    setCanMiniaturize(true);
    setCanZoom(true);
    setCanMove(true);

    m_movableView = new MyMovableBackgroundView(this);
    m_movableView->setObjectName(QStringLiteral("movableView"));
    m_movableView->setGeometry(rect());

    m_buttonView = new MyCustomWindowButtonView(this);
    m_buttonView->setObjectName(QStringLiteral("buttonView"));
    m_buttonView->setGeometry(buttonGroupFrame());
    setCustomButtonFrame(m_buttonView->geometry());
    m_buttonView->raise();
}

QRect MyCustomToolBar::buttonGroupFrame()
{
    // Measured from the bar's bottom its y is bar height - 35: from the top, always 5.
    return QRect(0, 5, 124, 30);
}

void MyCustomToolBar::setCanClose(bool on)
{
    if (on == m_canClose)
        return;
    m_canClose = on;
    if (m_buttonView) {
        m_buttonView->closeButton()->setVisible(on);
        m_buttonView->resetButtonPosition();
    }
}

void MyCustomToolBar::setCanMiniaturize(bool on)
{
    if (on == m_canMiniaturize)
        return;
    m_canMiniaturize = on;
    if (m_buttonView) {
        m_buttonView->miniButton()->setVisible(on);
        m_buttonView->resetButtonPosition();
    }
}

void MyCustomToolBar::setCanZoom(bool on)
{
    if (on == m_canZoom)
        return;
    m_canZoom = on;
    // There is no zoom button; the others are laid out again all the same.
    if (m_buttonView)
        m_buttonView->resetButtonPosition();
}

void MyCustomToolBar::setCanMove(bool on)
{
    if (on == m_canMove)
        return;
    m_canMove = on;
    if (m_movableView)
        m_movableView->setVisible(on);
}

void MyCustomToolBar::setCustomButtonFrame(const QRect& frame)
{
    if (frame == m_customButtonFrame)
        return;
    m_customButtonFrame = frame;
    if (m_buttonView)
        m_buttonView->setGeometry(frame);
}

void MyCustomToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_movableView)
        m_movableView->setGeometry(rect());
}
