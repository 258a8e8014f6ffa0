// The main window's chrome on the real widgets: title bar and buttons, the
// settings menu, the status labels, hiding and coming back, the title-bar
// drag and the text centring of its labels.
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "recording_url_opener.h"
#include "chrome/application_hider.h"
#include "chrome/my_custom_tool_bar.h"
#include "chrome/my_custom_window.h"
#include "chrome/my_custom_window_button_view.h"
#include "chrome/my_movable_background_view.h"
#include "chrome/my_ns_text_field_cell.h"
#include "chrome/orvane_tray_icon.h"
#include "core/rotation_locks.h"
#include "core/controller/view_controller.h"
#include "settings/settings_store.h"
#include "temporary_config_home.h"

namespace {

QStringList entryTitles(const QMenu* menu)
{
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return titles;
}

void sendMouse(QWidget* target, QEvent::Type type, QPointF globalPos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, target->mapFromGlobal(globalPos), globalPos, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class ChromeWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.use());
        settings::write(settings::ServiceHost, QStringLiteral("https://svc.example.test"));
    }

    void init()
    {
        m_opener = std::make_unique<RecordingUrlOpener>();
        ViewController::Platform platform;
        platform.urlOpener = m_opener.get();
        m_controller = std::make_unique<ViewController>(platform);
        m_content = new QWidget;
        m_content->setFixedSize(600, 400);
        m_window = std::make_unique<MyCustomWindow>(m_controller.get(), m_content);
        m_window->move(200, 200);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_controller.reset();
    }

    void titleBarAndButtons()
    {
        QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(m_window->size(), QSize(600, 400));
        MyCustomToolBar* bar = m_window->toolBar();
        QCOMPARE(bar->geometry(), QRect(0, 0, 600, MyCustomWindow::toolBarHeight));
        QCOMPARE(bar->movableView()->geometry(), bar->rect());
        QCOMPARE(bar->customButtonFrame(), QRect(0, 5, 124, 30));

        MyCustomWindowButtonView* group = bar->buttonView();
        QCOMPARE(group->geometry(), QRect(0, 5, 124, 30));
        QVERIFY(!group->maxButton());
        const QList<QPushButton*> buttons{group->closeButton(), group->miniButton(), group->settingsButton()};
        const QList<int> xs{10, 35, 70};
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i]->geometry(), QRect(xs[i], 0, 30, 30));
            QVERIFY(buttons[i]->isVisible());
            QVERIFY2(!buttons[i]->icon().isNull(), "button image missing from the resources");
            QCOMPARE(buttons[i]->iconSize(), QSize(15, 15));
        }
    }

    // Hiding the close button lays the rest out again from the left.
    void hiddenButtonsAreLaidOutFromTheLeft()
    {
        MyCustomToolBar* bar = m_window->toolBar();
        MyCustomWindowButtonView* group = bar->buttonView();
        bar->setCanClose(false);
        QVERIFY(group->closeButton()->isHidden());
        QCOMPARE(group->miniButton()->x(), 10);
        bar->setCanClose(true);
        QCOMPARE(group->closeButton()->x(), 10);
        QCOMPARE(group->miniButton()->x(), 30);
        QCOMPARE(group->settingsButton()->x(), 70);
    }

    void windowFollowsItsContent()
    {
        m_content->setFixedWidth(740);
        QTRY_COMPARE(m_window->width(), 740);
        QCOMPARE(m_window->height(), 400);
        QCOMPARE(m_window->toolBar()->width(), 740);
        QVERIFY(m_window->rect().contains(m_window->howToFixBtn()->geometry()));
        QVERIFY(m_window->rect().contains(m_window->prodEdtionLabel()->geometry()));
    }

    void settingsMenuIsBuiltAfreshEachTime()
    {
        QPushButton* settingsButton = m_window->toolBar()->buttonView()->settingsButton();
        const QStringList expected{"系统设置", "Pause turning", "---",       "如何使用", "在线客服",
                                   "检查更新", "---",           "关于Zenta", "退出系统"};
        QList<QMenu*> menus;
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(settingsButton, Qt::LeftButton);
            QMenu* menu = m_window->toolBar()->buttonView()->settingsMenu();
            QVERIFY(menu);
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(entryTitles(menu), expected);
            QVERIFY(!menu->activeAction());
            QVERIFY(!menus.contains(menu));
            menus.append(menu);
            menu->close();
        }

        // The entries reach the controller: "如何使用" opens the how-to-use page.
        QMenu* menu = menus.last();
        menu->actions().at(3)->trigger();
        QCOMPARE(m_opener->openedTexts(),
                 QStringList{"https://svc.example.test/zenta/terminal/service.asp?service_code=1001&os=2"});
        QSignalSpy asked(m_controller.get(), &ViewController::settingsDialogRequested);
        menu->actions().at(0)->trigger();
        QCOMPARE(asked.size(), 1);
    }

    void labelsShowThePublishedState()
    {
        StatusLabels labels;
        labels.errorText = QStringLiteral("尚未发现Zenta\r\nPort busy");
        labels.errorVisible = true;
        labels.disableSensorVisible = true;
        labels.editionText = QStringLiteral("专业版");
        emit m_controller->statusLabelsChanged(labels);
        QCOMPARE(m_window->errorLabel()->text(), QStringLiteral("尚未发现Zenta\nPort busy"));
        QVERIFY(m_window->errorLabel()->isVisible());
        QVERIFY(m_window->howToFixBtn()->isVisible());
        QVERIFY(m_window->disableSensorLabel()->isVisible());
        QVERIFY(!m_window->disableSensorLabel()->text().isEmpty());
        QCOMPARE(m_window->prodEdtionLabel()->text(), QStringLiteral("专业版"));

        labels = StatusLabels{};
        labels.errorVisible = false;
        emit m_controller->statusLabelsChanged(labels);
        QVERIFY(m_window->errorLabel()->isHidden());
        QVERIFY(m_window->howToFixBtn()->isHidden());
        QVERIFY(m_window->disableSensorLabel()->isHidden());
        QVERIFY(m_window->prodEdtionLabel()->text().isEmpty());

        // A real refresh with no sensor: the status line and its help button.
        m_controller->myRefreshErrorMsgLabel();
        QCOMPARE(m_window->errorLabel()->text(), QStringLiteral("尚未发现Zenta"));
        QVERIFY(m_window->howToFixBtn()->isVisible());
        QTest::mouseClick(m_window->howToFixBtn(), Qt::LeftButton);
        QCOMPARE(m_opener->openedTexts(),
                 QStringList{"https://svc.example.test/zenta/terminal/service.asp?service_code=2001&os=2"
                             "&errorCodeIDs=7"});
    }

    void longStatusLineStaysReadable()
    {
        // The no-sensor text and two long messages, as a session without a display
        // service and without access to the sensor's port shows them.
        StatusLabels labels;
        labels.errorText = QStringLiteral(
            "尚未发现Zenta\r\nDisplays cannot be turned in this session: no display service that Orvane "
            "can use (GNOME, KDE, wlroots or X11 RandR) was found.\r\nNo permission to open the sensor "
            "port /dev/ttyUSB0. Add yourself to the \"dialout\" group (sudo usermod -aG dialout "
            "$USER), then log out and in again.");
        emit m_controller->statusLabelsChanged(labels);

        const MyNSTextFieldCell* label = m_window->errorLabel();
        const QRect room = label->contentsRect();
        const QRect needed =
            QFontMetrics(label->font())
                .boundingRect(room, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap), label->text());
        QVERIFY2(
            needed.height() <= room.height(),
            qPrintable(QStringLiteral("%1 px of text in %2 px").arg(needed.height()).arg(room.height())));
        // Under the display row (whose bottom is 106 up from the window's bottom) and inside the window.
        QVERIFY(label->geometry().top() >= m_window->height() - 106);
        QVERIFY(label->geometry().bottom() < m_window->height());

        // One short line keeps the full size.
        labels.errorText = QStringLiteral("尚未发现Zenta");
        emit m_controller->statusLabelsChanged(labels);
        QCOMPARE(label->font().pointSize(), MyCustomWindow::kErrorLabelPointSize);

        // A long one that comes while the window is hidden is fitted when it shows.
        m_window->hide();
        labels.errorText = QStringLiteral("尚未发现Zenta\r\n") +
                           QString(QStringLiteral("Displays cannot be turned. ")).repeated(12);
        emit m_controller->statusLabelsChanged(labels);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(label->font().pointSize() < MyCustomWindow::kErrorLabelPointSize);
        const QRect shownNeeded =
            QFontMetrics(label->font())
                .boundingRect(room, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap), label->text());
        QVERIFY(shownNeeded.height() <= room.height());
    }

    void hideAndComeBack_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("byButton");
        QTest::newRow("tray, hide button") << true << true;
        QTest::newRow("tray, hide at start") << true << false;
        QTest::newRow("no tray, hide button") << false << true;
        QTest::newRow("no tray, hide at start") << false << false;
    }

    // With a tray icon every window hides; without one they are minimised, never stranded.
    void hideAndComeBack()
    {
        QFETCH(bool, tray);
        QFETCH(bool, byButton);
        m_window->hider()->setTrayAvailable(tray);
        QWidget other;
        other.setWindowTitle(QStringLiteral("settings dialog"));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        if (byButton)
            QTest::mouseClick(m_window->toolBar()->buttonView()->miniButton(), Qt::LeftButton);
        else
            emit m_controller->hideRequested();

        if (tray) {
            QVERIFY(m_window->isHidden());
            QVERIFY(other.isHidden());
        } else {
            QVERIFY(m_window->isVisible());
            QTRY_VERIFY(m_window->isMinimized());
            QTRY_VERIFY(other.isMinimized());
        }
        QVERIFY(m_window->hider()->applicationHidden());

        m_window->bringForward();
        QTRY_VERIFY(m_window->isVisible() && !m_window->isMinimized());
        QTRY_VERIFY(other.isVisible() && !other.isMinimized());
        QVERIFY(!m_window->hider()->applicationHidden());
    }

    // The tray's menu brings a hidden Orvane back and offers the same commands.
    void trayMenuTogglesAndOffersTheCommands()
    {
        m_window->hider()->setTrayAvailable(true);
        OrvaneTrayIcon tray(m_controller.get(), m_window->hider());
        const QStringList titles = entryTitles(tray.menu());
        QCOMPARE(titles.mid(2), (QStringList{"系统设置", "Pause turning", "---", "如何使用", "在线客服",
                                             "检查更新", "---", "关于Zenta", "退出系统"}));
        QCOMPARE(titles.at(1), QStringLiteral("---"));

        QAction* toggle = tray.menu()->actions().at(0);
        toggle->trigger();
        QVERIFY(m_window->isHidden());
        toggle->trigger();
        QTRY_VERIFY(m_window->isVisible());

        tray.menu()->actions().at(5)->trigger(); // 如何使用
        QCOMPARE(m_opener->opened.size(), 1);

        // "Pause turning" pauses every display, is stored, and shows the stored state when the
        // menu opens again, also after a change made elsewhere (the control interface).
        QAction* pause = tray.menu()->findChild<QAction*>(QStringLiteral("pauseTurningAction"));
        QVERIFY(pause && pause->isCheckable() && !pause->isChecked());
        pause->trigger();
        QVERIFY(rotation_locks::isPaused());
        QVERIFY(settings::readBool(settings::TurningPaused));
        m_controller->setTurningPaused(false);
        emit tray.menu()->aboutToShow();
        QVERIFY(!pause->isChecked());
    }

    // Where the client places its window, the window follows the drag past the
    // threshold. (Delivery rounds global positions to whole points, so the
    // fractional cases live in the unit table; here the threshold is 3.)
    void titleBarDragMovesTheWindow()
    {
        QVERIFY(!MyMovableBackgroundView::compositorMovesWindows());
        auto* background = m_window->toolBar()->movableView();
        QCOMPARE(background->mouseDragDetectionThreshold(), 1.0);
        background->setMouseDragDetectionThreshold(3.0);
        const QPoint start = m_window->pos();
        const QPointF press = QPointF(m_window->mapToGlobal(QPoint(300, 20)));
        const auto moveTo = [&](QPointF offset) {
            sendMouse(background, QEvent::MouseMove, press + offset, Qt::NoButton, Qt::LeftButton);
        };
        sendMouse(background, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        moveTo({2, 1});
        QCOMPARE(m_window->pos(), start);
        moveTo({3, 1});
        QCOMPARE(m_window->pos(), start + QPoint(3, 1));
        moveTo({33, 13});
        QCOMPARE(m_window->pos(), start + QPoint(33, 13));
        sendMouse(background, QEvent::MouseButtonRelease, press + QPointF(33, 13), Qt::LeftButton,
                  Qt::NoButton);
        // After the release, pointer movement no longer moves the window.
        sendMouse(background, QEvent::MouseMove, press + QPointF(80, 80), Qt::NoButton, Qt::NoButton);
        QCOMPARE(m_window->pos(), start + QPoint(33, 13));
    }

    // The whole header band above the display row moves the window, not only
    // the strip behind the buttons.
    void wholeHeaderBandMovesTheWindow()
    {
        auto* background = m_window->toolBar()->movableView();
        for (int y : {1, 20, 39, 40, 60, 76})
            QVERIFY2(m_window->childAt(QPoint(300, y)) == background,
                     qPrintable(QStringLiteral("a press at y %1 does not reach the background").arg(y)));
        QVERIFY(m_window->childAt(QPoint(300, 78)) != background);

        const QPoint start = m_window->pos();
        const QPointF press = QPointF(m_window->mapToGlobal(QPoint(300, 70)));
        QWidget* target = m_window->childAt(QPoint(300, 70));
        sendMouse(target, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        sendMouse(target, QEvent::MouseMove, press + QPointF(25, 10), Qt::NoButton, Qt::LeftButton);
        sendMouse(target, QEvent::MouseButtonRelease, press + QPointF(25, 10), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(m_window->pos(), start + QPoint(25, 10));
    }

    void textIsCentredVertically_data()
    {
        QTest::addColumn<double>("fieldHeight");
        QTest::addColumn<double>("fontBox");
        QTest::addColumn<double>("inset");
        QTest::newRow("17 in 30") << 30.0 << 17.0 << 6.0;
        QTest::newRow("a fraction rounds the box up") << 30.0 << 17.2 << 6.0;
        QTest::newRow("16 in 30") << 30.0 << 16.0 << 7.0;
        QTest::newRow("a field lower than the font grows") << 20.0 << 26.0 << -3.0;
        QTest::newRow("no font") << 30.0 << 0.0 << 15.0;
    }

    void textIsCentredVertically()
    {
        QFETCH(double, fieldHeight);
        QFETCH(double, fontBox);
        QFETCH(double, inset);
        const QRectF field(4, 10, 120, fieldHeight);
        const QRectF text = MyNSTextFieldCell::adjustedFrameToVerticallyCenterText(field, fontBox);
        QCOMPARE(text, QRectF(4, 10 + inset, 120, fieldHeight - 2 * inset));
    }

private:
    TemporaryConfigHome m_config;
    std::unique_ptr<RecordingUrlOpener> m_opener;
    std::unique_ptr<ViewController> m_controller;
    QWidget* m_content = nullptr;
    std::unique_ptr<MyCustomWindow> m_window;
};

QTEST_MAIN(ChromeWindowTest)
#include "test_chrome_window.moc"
