// "Turn after the sensor stays still for:" and its four choices, a row of the
// settings page. A choice is stored at once, and a turn that waits is made now
// when the new time has already passed.
#pragma once

#include <QWidget>

class QComboBox;

class SettleTimeChoice : public QWidget {
    Q_OBJECT
public:
    explicit SettleTimeChoice(QWidget* parent = nullptr);
    QComboBox* comboBox() const { return m_choices; }

private:
    QComboBox* m_choices;
};
