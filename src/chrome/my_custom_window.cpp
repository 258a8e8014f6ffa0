#include "chrome/my_custom_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QShortcut>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <limits>

#include "dialogs/ble/ble_device_manager_view_controller.h"
#include "chrome/application_hider.h"
#include "chrome/busy_spinner.h"
#include "chrome/my_custom_tool_bar.h"
#include "chrome/my_custom_window_button_view.h"
#include "chrome/my_ns_text_field_cell.h"
#include "chrome/orvane_resources.h"
#include "chrome/rounded_window_shape.h"
#include "chrome/spoken_notice.h"
#include "chrome/top_level_frame.h"
#include "status/status_text.h"
#include "chrome/chrome_logging.h"
#include "core/controller/view_controller.h"

namespace {

MyNSTextFieldCell* makeLabel(QWidget* parent, const char* name, Qt::Alignment alignment, const QColor& colour,
                             int pointSize)
{
    auto* label = new MyNSTextFieldCell(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(alignment);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

MyCustomWindow::MyCustomWindow(ViewController* controller, QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_controller(controller), m_content(content),
      m_hider(new ApplicationHider(this, this))
{
    ensureOrvaneResources();
    setObjectName(QStringLiteral("MyCustomWindow"));
    setWindowTitle(QStringLiteral("Orvane"));
    exposeAsFrame(this);
    setWindowIcon(QIcon(QStringLiteral(":/orvane.svg")));
    // Corners outside the rounded frame stay see-through where a compositor blends.
    setAttribute(Qt::WA_TranslucentBackground);

    m_content->setParent(this);
    m_content->move(0, 0);
    m_content->installEventFilter(this);

    m_toolBar = new MyCustomToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->buttonView()->setController(controller);
    connect(m_toolBar->buttonView(), &MyCustomWindowButtonView::hideApplicationRequested, m_hider,
            &ApplicationHider::hideApplication);

    m_prodEdtionLabel = makeLabel(this, "prodEdtionLabel", Qt::AlignRight, QColor(200, 205, 212), 11);
    m_disableSensorLabel = makeLabel(this, "disableSensorLabel", Qt::AlignHCenter, QColor(255, 183, 77), 12);
    m_disableSensorLabel->setText(tr("传感器已禁用"));
    m_disableSensorLabel->hide();
    m_errorLabel =
        makeLabel(this, "errorLabel", Qt::AlignHCenter, QColor(255, 138, 128), kErrorLabelPointSize);
    m_errorLabel->setWordWrap(true);
    m_statusNotice = new SpokenNotice(this);

    m_howToFixBtn = new QPushButton(tr("如何解决"), this);
    m_howToFixBtn->setObjectName(QStringLiteral("howToFixBtn"));
    m_howToFixBtn->setCursor(Qt::PointingHandCursor);
    connect(m_howToFixBtn, &QPushButton::clicked, controller, &ViewController::howToFixButtonClick);

    // Bluetooth: the device manager, and the indicator of a connect under way.
    m_bleSettingButton = new QPushButton(this);
    m_bleSettingButton->setObjectName(QStringLiteral("bleSettingButton"));
    m_bleSettingButton->setIcon(QIcon(QStringLiteral(":/bleicon.png")));
    m_bleSettingButton->setIconSize(QSize(15, 20));
    m_bleSettingButton->setFlat(true);
    m_bleSettingButton->setFocusPolicy(Qt::TabFocus);
    m_bleSettingButton->setToolTip(tr("蓝牙设备"));
    m_bleSettingButton->setAccessibleName(tr("蓝牙设备"));
    m_bleSettingButton->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 6px; }"
                       "QPushButton:pressed { background-color: rgba(229, 229, 229, 90); }"
                       "QPushButton:focus { border: 1px solid #8ab4f8; }"));
    connect(m_bleSettingButton, &QPushButton::clicked, this, &MyCustomWindow::bleSettingButtonClick);
    m_bleConnectingIndicator = new BusySpinner(this);
    m_bleConnectingIndicator->setObjectName(QStringLiteral("bleConnectingIndicator"));
    QPalette spinnerPalette = m_bleConnectingIndicator->palette();
    spinnerPalette.setColor(QPalette::WindowText, QColor(200, 205, 212));
    m_bleConnectingIndicator->setPalette(spinnerPalette);
    m_bleConnectingLabel =
        makeLabel(this, "bleConnectingLabel", Qt::AlignLeft | Qt::AlignVCenter, QColor(200, 205, 212), 11);
    m_bleConnectingLabel->setText(tr("正在连接蓝牙传感器…"));
    // Placed before any of them is shown: a child shown without a size of its
    // own is sized to its text, which would read the fonts here and now.
    setFixedSize(m_content->size());
    placeOverlays();
    connect(controller, &ViewController::bleConnectingIndicatorChanged, this,
            &MyCustomWindow::showBleConnecting);
    showBleConnecting(controller->bleConnectingIndicatorVisible());
    // Ctrl+Q quits, as in every desktop application.
    auto* quit = new QShortcut(QKeySequence::Quit, this);
    connect(quit, &QShortcut::activated, this, [] {
        qCInfo(lcChrome, "Quit shortcut pressed: Orvane quits");
        QCoreApplication::exit(0);
    });

    connect(controller, &ViewController::statusLabelsChanged, this, &MyCustomWindow::showStatusLabels);
    connect(controller, &ViewController::hideRequested, m_hider, &ApplicationHider::hideApplication);

    // Tab follows the window from top to bottom: the title bar's buttons from the
    // left, the view, and under it the button that explains the status line.
    MyCustomWindowButtonView* buttons = m_toolBar->buttonView();
    const QList<QWidget*> tabOrder = {buttons->closeButton(),
                                      buttons->miniButton(),
                                      buttons->settingsButton(),
                                      m_bleSettingButton,
                                      m_content,
                                      m_howToFixBtn};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    // The window itself holds the focus at first, so no title-bar button wears the
    // focus frame until Tab moves it there.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);

    showStatusLabels(controller->statusLabels());
}

MyCustomWindow::~MyCustomWindow()
{
    if (m_content)
        m_content->removeEventFilter(this);
}

void MyCustomWindow::showStatusLabels(const StatusLabels& labels)
{
    m_errorLabel->setText(status_text::forDisplay(labels.errorText));
    fitErrorLabelText();
    m_errorLabel->setVisible(labels.errorVisible);
    m_howToFixBtn->setVisible(labels.errorVisible);
    m_disableSensorLabel->setVisible(labels.disableSensorVisible);
    m_prodEdtionLabel->setText(labels.editionText);
    speakStatusLine(labels);
}

void MyCustomWindow::speakStatusLine(const StatusLabels& labels)
{
    const QString text = labels.errorVisible ? status_text::forDisplay(labels.errorText) : QString();
    if (text == m_spokenStatus)
        return;
    m_spokenStatus = text;
    m_statusNotice->say(text);
}

void MyCustomWindow::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    // Fitted once shown, before the first paint: while the window comes up the
    // font database is still being read on another thread.
    if (visible && m_errorLabelFitPending)
        fitErrorLabelText();
}

void MyCustomWindow::fitErrorLabelText()
{
    if (!windowHandle() || !windowHandle()->isVisible()) {
        m_errorLabelFitPending = true;
        return;
    }
    m_errorLabelFitPending = false;
    // A long status line gets a smaller font rather than losing its first and last lines.
    const QString text = m_errorLabel->text();
    const QRect room = m_errorLabel->contentsRect();
    QFont font = m_errorLabel->font();
    for (int size = kErrorLabelPointSize; size >= kErrorLabelSmallestPointSize; --size) {
        font.setPointSize(size);
        const QRect needed =
            QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), std::numeric_limits<int>::max() / 2),
                                            int(Qt::AlignHCenter | Qt::TextWordWrap), text);
        if (needed.height() <= room.height())
            break;
    }
    m_errorLabel->setFont(font);
}

void MyCustomWindow::bringForward() { m_hider->showApplication(); }

BLEDeviceManagerViewController* MyCustomWindow::bleDeviceManager() const { return m_bleDeviceManager.data(); }

void MyCustomWindow::bleSettingButtonClick()
{
    if (!m_bleDeviceManager) {
        auto* dialog = new BLEDeviceManagerViewController(m_controller, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        m_bleDeviceManager = dialog;
    }
    m_bleDeviceManager->show();
    m_bleDeviceManager->raise();
    m_bleDeviceManager->activateWindow();
}

void MyCustomWindow::showBleConnecting(bool visible)
{
    m_bleConnectingIndicator->setVisible(visible);
    m_bleConnectingLabel->setVisible(visible);
    if (visible)
        m_bleConnectingIndicator->startAnimation();
    else
        m_bleConnectingIndicator->stopAnimation();
}

void MyCustomWindow::closeEvent(QCloseEvent* event)
{
    // At logout the session closes every window: that must not be refused.
    if (m_hider->trayAvailable() && !(qGuiApp && qGuiApp->isSavingSession())) {
        event->ignore();
        qCInfo(lcChrome, "Window closed: Orvane hides to its tray icon");
        m_hider->hideApplication();
        return;
    }
    // Without a tray a hidden window could not come back: closing means quitting.
    event->accept();
    if (m_hider->trayAvailable())
        qCInfo(lcChrome, "Window closed as the session ends: Orvane quits");
    else
        qCInfo(lcChrome, "Window closed and no tray icon to bring it back: Orvane quits");
    QCoreApplication::exit(0);
}

void MyCustomWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // What the status line said before anyone could hear it (a screen reader
    // hears nothing before the window is there) is spoken when the window is
    // first activated, after its title.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activatedOnce) {
        m_activatedOnce = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_spokenStatus.isEmpty())
                    m_statusNotice->say(m_spokenStatus);
            },
            Qt::QueuedConnection);
    }
}

bool MyCustomWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        followContentSize();
    return QWidget::eventFilter(watched, event);
}

void MyCustomWindow::followContentSize()
{
    const QSize size = m_content->size();
    if (size != this->size())
        setFixedSize(size);
    else
        placeOverlays();
}

void MyCustomWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void MyCustomWindow::placeOverlays()
{
    const int w = width();
    const int h = height();
    m_toolBar->setGeometry(0, 0, w, toolBarHeight);
    // The top band holds the bar, the edition and the disable-sensor notice;
    // the band under the display row holds the status line and its help button.
    m_prodEdtionLabel->setGeometry(w - 180, 5, 165, 30);
    m_disableSensorLabel->setGeometry(20, 42, w - 40, 30);
    const int buttonWidth = 88;
    // The whole band under the display row: several messages take several lines.
    m_errorLabel->setGeometry(20, h - 100, w - 40 - buttonWidth - 10, 94);
    fitErrorLabelText();
    m_howToFixBtn->setGeometry(w - 20 - buttonWidth, h - 62, buttonWidth, 28);
    // Right of the title buttons: Bluetooth, then a connect under way.
    m_bleSettingButton->setGeometry(110, 5, 30, 30);
    m_bleConnectingIndicator->setGeometry(146, 10, 20, 20);
    m_bleConnectingLabel->setGeometry(170, 5, std::max(0, w - 180 - 170 - 10), 30);
    m_toolBar->raise();
    m_prodEdtionLabel->raise();
    m_bleSettingButton->raise();
    m_bleConnectingIndicator->raise();
    m_bleConnectingLabel->raise();

    // Rounded corners: the window's shape on X11, its input region on Wayland.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        setMask(roundedWindowShape(size(), cornerRadius));
}
