// The main window from the keyboard and the window manager: Tab reaches the
// title-bar buttons, Space presses them, they carry names for screen readers,
// and closing the window hides it when a tray icon can bring it back.
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "chrome/application_hider.h"
#include "chrome/my_custom_tool_bar.h"
#include "chrome/my_custom_window.h"
#include "chrome/my_custom_window_button_view.h"
#include "core/controller/view_controller.h"
#include "temporary_config_home.h"

class WindowKeysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_config.use()); }

    void init()
    {
        m_controller = std::make_unique<ViewController>(ViewController::Platform{});
        auto* content = new QWidget;
        content->setFixedSize(600, 400);
        // Takes the focus, as the main view does.
        content->setFocusPolicy(Qt::StrongFocus);
        content->setObjectName(QStringLiteral("mainView"));
        m_window = std::make_unique<MyCustomWindow>(m_controller.get(), content);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_controller.reset();
    }

    void tabReachesTheTitleBarButtons()
    {
        MyCustomWindowButtonView* buttons = m_window->toolBar()->buttonView();
        QSet<QWidget*> reached;
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                            Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        for (QPushButton* button :
             {buttons->closeButton(), buttons->miniButton(), buttons->settingsButton()}) {
            QVERIFY2(reached.contains(button), qPrintable(button->objectName()));
            QVERIFY(!button->accessibleName().isEmpty());
        }

        QSignalSpy hide(buttons, &MyCustomWindowButtonView::hideApplicationRequested);
        buttons->miniButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(buttons->miniButton(), Qt::Key_Space);
        QCOMPARE(hide.count(), 1);
    }

    // Tab goes through the window from top to bottom: the title bar's buttons
    // from the left, the view, then the button that explains the status line below it.
    void tabFollowsTheWindowFromTopToBottom()
    {
        StatusLabels labels = m_controller->statusLabels();
        labels.errorVisible = true;
        labels.errorText = QStringLiteral("No Zenta found yet");
        m_window->showStatusLabels(labels);
        QVERIFY(m_window->howToFixBtn()->isVisible());
        QStringList order;
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                            Qt::Key_Tab);
            order.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        QCOMPARE(order, QStringList({"closeButton", "miniButton", "settingsButton", "bleSettingButton",
                                     "mainView", "howToFixBtn", "closeButton"}));
    }

    // A button that Tab reaches shows that it has the focus.
    void focusedButtonsShowTheirFocus()
    {
        MyCustomWindowButtonView* buttons = m_window->toolBar()->buttonView();
        for (QPushButton* button : {buttons->closeButton(), buttons->miniButton(), buttons->settingsButton(),
                                    m_window->bleSettingButton()}) {
            m_window->setFocus(Qt::OtherFocusReason);
            QVERIFY(!button->hasFocus());
            const QImage unfocused = button->grab().toImage();
            button->setFocus(Qt::TabFocusReason);
            QVERIFY(button->hasFocus());
            QVERIFY2(button->grab().toImage() != unfocused, qPrintable(button->objectName()));
        }
    }

    void closingHidesToTheTray()
    {
        m_window->hider()->setTrayAvailable(true);
        QVERIFY(!m_window->close()); // refused: hidden instead
        QVERIFY(!m_window->isVisible());
        QVERIFY(m_window->hider()->applicationHidden());
        m_window->bringForward();
        QVERIFY(m_window->isVisible());
    }

private:
    TemporaryConfigHome m_config;
    std::unique_ptr<ViewController> m_controller;
    std::unique_ptr<MyCustomWindow> m_window;
};

QTEST_MAIN(WindowKeysTest)
#include "test_window_keys.moc"
