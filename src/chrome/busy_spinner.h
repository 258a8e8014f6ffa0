// A small spinning indicator of work under way (a connect attempt, a
// search). It turns only while it is animating and shown, so a hidden one
// costs no timer wake-ups.
#pragma once

#include <QBasicTimer>
#include <QWidget>

class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_animating; }

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followVisibility();

    static constexpr int kSpokes = 12;
    static constexpr int kStepMs = 80;
    bool m_animating = false;
    int m_step = 0;
    QBasicTimer m_timer;
};
