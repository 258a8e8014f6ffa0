// The title bar's button group: close (quits), hide (hides Orvane) and
// settings (pops up the settings menu). No zoom button is made.
#pragma once

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QPushButton;
class ViewController;

class MyCustomWindowButtonView : public QWidget {
    Q_OBJECT
public:
    explicit MyCustomWindowButtonView(QWidget* parent = nullptr);

    void setController(ViewController* controller) { m_controller = controller; }

    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* miniButton() const { return m_miniButton; }
    QPushButton* maxButton() const { return nullptr; }
    QPushButton* settingsButton() const { return m_settingsButton; }
    // The menu of the last click of the settings button (rebuilt on each click).
    QMenu* settingsMenu() const { return m_settingsMenu; }

    bool mouseInside() const { return m_mouseInside; }
    bool _mouseInGroup(QPushButton*) const { return m_mouseInside; }

    // Lays the shown buttons out from the left after one was shown or hidden.
    void resetButtonPosition();

    static QColor getColorFromRGB(int red, int green, int blue);

    void systemCloseButtonClick();
    void systemMiniButtonClick();
    void systemSettingButtonClick();

signals:
    // The hide button was clicked: the window hides Orvane.
    void hideApplicationRequested();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPushButton* makeButton(const QString& image, int x, const char* name);
    QPoint settingsMenuPosition() const;

    ViewController* m_controller = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_miniButton = nullptr;
    QPushButton* m_settingsButton = nullptr;
    QPointer<QMenu> m_settingsMenu;
    bool m_mouseInside = false;
};
