// The page of the settings dialog: three check boxes, one per setting. A
// click stores all three settings and applies start at login again.
#pragma once

#include <QWidget>

class QCheckBox;

class SystemSettingsViewController : public QWidget {
    Q_OBJECT
public:
    explicit SystemSettingsViewController(QWidget* parent = nullptr);

    QCheckBox* autoRunCheckBox() const { return m_autoRunCheckBox; }
    void setAutoRunCheckBox(QCheckBox* box) { m_autoRunCheckBox = box; }
    QCheckBox* minMeCheckBox() const { return m_minMeCheckBox; }
    void setMinMeCheckBox(QCheckBox* box) { m_minMeCheckBox = box; }
    QCheckBox* disableSensorCheckBox() const { return m_disableSensorCheckBox; }
    void setDisableSensorCheckBox(QCheckBox* box) { m_disableSensorCheckBox = box; }

    void viewDidLoad();
    // Each box shows its setting as it is in memory.
    void ParamIni();
    // The dialog's window keeps its size.
    void viewWillAppear();

    void autoRunCheckBoxClick();
    void hideMeCheckBoxClick();
    void turnoffSensorCheckBoxClick();
    void SaveParam();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* m_autoRunCheckBox;
    QCheckBox* m_minMeCheckBox;
    QCheckBox* m_disableSensorCheckBox;
};
