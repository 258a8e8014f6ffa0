// "Which monitor is display 2?": shows a display's number large on that
// monitor for two seconds, in a window that takes no input and no focus.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <map>

class QScreen;
class QWidget;
class ViewController;

class DisplayIdentifier : public QObject {
    Q_OBJECT
public:
    explicit DisplayIdentifier(ViewController* controller, QObject* parent = nullptr);
    ~DisplayIdentifier() override;

    // False (logged) when the display is not attached or its monitor is not
    // among the screens Qt knows. A second ask while it shows starts its time anew.
    bool identify(std::uint32_t displayNumber);

    static constexpr int shownMs = 2000;

private:
    QScreen* screenOf(std::uint32_t displayNumber) const;
    void reportFocusTaken(QWidget* numberWindow);

    ViewController* m_controller;
    std::map<std::uint32_t, QPointer<QWidget>> m_shown;
};
