// Orvane's main window: frameless with rounded corners, the main view as its
// content, its own title bar over the view's top band, and the status labels.
// The window takes its content's size and follows it when the content grows.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/layout_geometry.h"

class ApplicationHider;
class BLEDeviceManagerViewController;
class BusySpinner;
class MyCustomToolBar;
class MyNSTextFieldCell;
class QPushButton;
class SpokenNotice;
class ViewController;
struct StatusLabels;

class MyCustomWindow : public QWidget {
    Q_OBJECT
public:
    // content: the main view (fixed size); it becomes a child of the window.
    MyCustomWindow(ViewController* controller, QWidget* content, QWidget* parent = nullptr);
    ~MyCustomWindow() override;

    // The bar takes the whole band above the display row, so all of it moves the window.
    static constexpr int toolBarHeight = layout::kTopBand;
    static constexpr qreal cornerRadius = 4.0;
    // The status line's font, and how far it shrinks so that every message fits.
    static constexpr int kErrorLabelPointSize = 12;
    static constexpr int kErrorLabelSmallestPointSize = 8;

    MyCustomToolBar* toolBar() const { return m_toolBar; }
    QWidget* content() const { return m_content; }
    ApplicationHider* hider() const { return m_hider; }

    MyNSTextFieldCell* errorLabel() const { return m_errorLabel; }
    QPushButton* howToFixBtn() const { return m_howToFixBtn; }
    MyNSTextFieldCell* disableSensorLabel() const { return m_disableSensorLabel; }
    MyNSTextFieldCell* prodEdtionLabel() const { return m_prodEdtionLabel; }
    QPushButton* bleSettingButton() const { return m_bleSettingButton; }
    BusySpinner* bleConnectingIndicator() const { return m_bleConnectingIndicator; }
    MyNSTextFieldCell* bleConnectingLabel() const { return m_bleConnectingLabel; }
    // The open device-manager dialog, if any.
    BLEDeviceManagerViewController* bleDeviceManager() const;

    // Shown, the status line is fitted to its room before the first paint.
    void setVisible(bool visible) override;
    // Shows the labels' new state.
    void showStatusLabels(const StatusLabels& labels);
    // Shows the window again if hidden or minimised and brings it forward.
    void bringForward();
    // Opens the BLE device manager, or brings the open one forward.
    void bleSettingButtonClick();
    // The BLE connecting indicator and its label, shown together.
    void showBleConnecting(bool visible);

protected:
    // Closing through the window manager (Alt+F4, the task bar) hides Orvane to
    // its tray icon when there is one, and quits it when there is none.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followContentSize();
    void placeOverlays();
    void fitErrorLabelText();
    // A status line that changes is spoken once, without moving the focus.
    void speakStatusLine(const StatusLabels& labels);

    ViewController* m_controller;
    QWidget* m_content;
    ApplicationHider* m_hider;
    MyCustomToolBar* m_toolBar;
    MyNSTextFieldCell* m_errorLabel;
    QPushButton* m_howToFixBtn;
    MyNSTextFieldCell* m_disableSensorLabel;
    MyNSTextFieldCell* m_prodEdtionLabel;
    QPushButton* m_bleSettingButton;
    BusySpinner* m_bleConnectingIndicator;
    MyNSTextFieldCell* m_bleConnectingLabel;
    QPointer<BLEDeviceManagerViewController> m_bleDeviceManager;
    bool m_errorLabelFitPending = false;
    SpokenNotice* m_statusNotice;
    QString m_spokenStatus; // empty while the status line is hidden
    bool m_activatedOnce = false;
};
