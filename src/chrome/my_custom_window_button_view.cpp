#include "chrome/my_custom_window_button_view.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>

#include "chrome/button_layout.h"
#include "chrome/settings_menu.h"
#include "core/controller/view_controller.h"
#include "chrome/chrome_logging.h"

namespace {

void nameButton(QPushButton* button, const QString& name)
{
    button->setToolTip(name);
    button->setAccessibleName(name);
}

} // namespace

MyCustomWindowButtonView::MyCustomWindowButtonView(QWidget* parent) : QWidget(parent)
{
    m_closeButton = makeButton(QStringLiteral(":/red1.png"), 10, "closeButton");
    m_miniButton = makeButton(QStringLiteral(":/yellow1.png"), 35, "miniButton");
    m_settingsButton = makeButton(QStringLiteral(":/settings.png"), 70, "settingsButton");
    // The tool tips double as the buttons' names for screen readers.
    nameButton(m_closeButton, tr("退出"));
    nameButton(m_miniButton, tr("隐藏"));
    nameButton(m_settingsButton, tr("设置"));
    connect(m_closeButton, &QPushButton::clicked, this, &MyCustomWindowButtonView::systemCloseButtonClick);
    connect(m_miniButton, &QPushButton::clicked, this, &MyCustomWindowButtonView::systemMiniButtonClick);
    connect(m_settingsButton, &QPushButton::clicked, this,
            &MyCustomWindowButtonView::systemSettingButtonClick);
    // The settings menu is also the button's context menu.
    m_settingsButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_settingsButton, &QWidget::customContextMenuRequested, this,
            &MyCustomWindowButtonView::systemSettingButtonClick);
    update();
}

QPushButton* MyCustomWindowButtonView::makeButton(const QString& image, int x, const char* name)
{
    auto* button = new QPushButton(this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, 0, 30, 30);
    button->setIcon(QIcon(image));
    button->setIconSize(QSize(15, 15));
    button->setFlat(true);
    // Tab reaches the buttons; Space presses the one with the focus.
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::ArrowCursor);
    // The light grey shows while the button is pressed in; otherwise only the image shows.
    QColor pressed = getColorFromRGB(229, 229, 229);
    pressed.setAlphaF(0.35f);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 6px; }"
                       "QPushButton:pressed { background-color: %1; }"
                       "QPushButton:focus { border: 1px solid #8ab4f8; }")
            .arg(pressed.name(QColor::HexArgb)));
    return button;
}

void MyCustomWindowButtonView::resetButtonPosition()
{
    const TitleButtonsX x = titleButtonPositions(!m_closeButton || !m_closeButton->isHidden(),
                                                 !m_miniButton || !m_miniButton->isHidden(), true);
    if (x.close && m_closeButton)
        m_closeButton->move(*x.close, 0);
    if (x.hide && m_miniButton)
        m_miniButton->move(*x.hide, 0);
}

QColor MyCustomWindowButtonView::getColorFromRGB(int red, int green, int blue)
{
    return QColor::fromRgbF(float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, 1.0f);
}

void MyCustomWindowButtonView::systemCloseButtonClick()
{
    qCInfo(lcChrome, "Close button clicked: Orvane quits");
    QCoreApplication::exit(0);
}

void MyCustomWindowButtonView::systemMiniButtonClick()
{
    qCDebug(lcChrome, "Hide button clicked");
    emit hideApplicationRequested();
}

void MyCustomWindowButtonView::systemSettingButtonClick()
{
    if (m_settingsMenu)
        m_settingsMenu->deleteLater();
    m_settingsMenu = buildSettingsMenu(m_controller, this);
    m_settingsMenu->setAttribute(Qt::WA_DeleteOnClose, false);
    m_settingsMenu->popup(settingsMenuPosition());
}

// The menu's top-left corner: the button's x in the window, and the main
// view's height less the button's height up from the window's bottom edge.
QPoint MyCustomWindowButtonView::settingsMenuPosition() const
{
    const QRect frame = m_settingsButton->geometry();
    const QWidget* win = window();
    const int viewHeight = m_controller ? qRound(m_controller->viewSize().height()) : win->height();
    return win->mapToGlobal(QPoint(frame.x(), win->height() - (viewHeight - frame.height())));
}

void MyCustomWindowButtonView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_mouseInside = true;
    m_closeButton->update();
    m_miniButton->update();
}

void MyCustomWindowButtonView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_mouseInside = false;
    m_closeButton->update();
    m_miniButton->update();
}
