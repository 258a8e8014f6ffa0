/*
 * Shows three on/off settings as check boxes, with the settle time choice below them. ParamIni
 * copies the stored values into the boxes once, during construction. After that the flow is the
 * other way: a click writes its box's state into the global parameters, and SaveParam then has
 * them saved. The page also fixes the size of the window that holds it when it is shown.
 */
#include "dialogs/settings/system_settings_view_controller.h"

#include <QCheckBox>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "dialogs/settings/settle_time_choice.h"
#include "settings/global_params.h"

SystemSettingsViewController::SystemSettingsViewController(QWidget* parent)
    : QWidget(parent), m_autoRunCheckBox(new QCheckBox(tr("登录时自动启动 Orvane"), this)),
      m_minMeCheckBox(new QCheckBox(tr("启动时隐藏窗口"), this)),
      m_disableSensorCheckBox(new QCheckBox(tr("禁用传感器（不再旋转显示器）"), this))
{
    setObjectName(QStringLiteral("SystemSettingsViewController"));
    m_autoRunCheckBox->setObjectName(QStringLiteral("autoRunCheckBox"));
    m_minMeCheckBox->setObjectName(QStringLiteral("minMeCheckBox"));
    m_disableSensorCheckBox->setObjectName(QStringLiteral("disableSensorCheckBox"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(m_autoRunCheckBox);
    layout->addWidget(m_minMeCheckBox);
    layout->addWidget(m_disableSensorCheckBox);
    layout->addWidget(new SettleTimeChoice(this));
    layout->addStretch();
    setMinimumWidth(320); // room to breathe around the shorter titles

    // clicked, not toggled: ParamIni's own changes must not store anything.
    connect(m_autoRunCheckBox, &QCheckBox::clicked, this,
            &SystemSettingsViewController::autoRunCheckBoxClick);
    connect(m_minMeCheckBox, &QCheckBox::clicked, this, &SystemSettingsViewController::hideMeCheckBoxClick);
    connect(m_disableSensorCheckBox, &QCheckBox::clicked, this,
            &SystemSettingsViewController::turnoffSensorCheckBoxClick);

    viewDidLoad();
}

void SystemSettingsViewController::viewDidLoad() { ParamIni(); }

// Without a parameters object the boxes stay unchecked, as they were created.
void SystemSettingsViewController::ParamIni()
{
    const GlobalParams* params = process::globalParams();
    if (!params)
        return;
    m_autoRunCheckBox->setChecked(params->autoRun());
    m_minMeCheckBox->setChecked(params->minMe());
    m_disableSensorCheckBox->setChecked(params->disableSensor());
}

// Must wait until the page is shown: during construction it has no parent window yet, and window()
// would return the page itself. The size hint then covers the whole dialog, tabs and margins
// included.
void SystemSettingsViewController::viewWillAppear()
{
    QWidget* dialog = window();
    dialog->setFixedSize(dialog->sizeHint());
}

void SystemSettingsViewController::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored; the size was already fixed by then.
    if (!event->spontaneous())
        viewWillAppear();
    QWidget::showEvent(event);
}

// When clicked arrives the box already has its new state, so isChecked() is the value to store.
// The parameter is set before SaveParam, or the old value would be saved.
void SystemSettingsViewController::autoRunCheckBoxClick()
{
    if (GlobalParams* params = process::globalParams())
        params->setAutoRun(m_autoRunCheckBox->isChecked());
    SaveParam();
}

void SystemSettingsViewController::hideMeCheckBoxClick()
{
    if (GlobalParams* params = process::globalParams())
        params->setMinMe(m_minMeCheckBox->isChecked());
    SaveParam();
}

// Checked means disabled, the same sense as the parameter, so the value is stored without
// inverting it.
void SystemSettingsViewController::turnoffSensorCheckBoxClick()
{
    if (GlobalParams* params = process::globalParams())
        params->setDisableSensor(m_disableSensorCheckBox->isChecked());
    SaveParam();
}

// The last step of each check box handler. SaveIniParam is called on the class, so saving needs no
// controller object.
void SystemSettingsViewController::SaveParam() { ViewController::SaveIniParam(); }
