/*
 * Shows the saved sensors from a copy of the list, m_bleDeviceDataArray, which RefreshDeviceList
 * fills and myRefreshTableView then hands to the table's model, so the two run in that order.
 * Delete changes the copy and writes it back as the saved list; Add opens a second dialog, which
 * reports back through savedListChanged. From the end of construction until it closes or is
 * destroyed, the dialog is published in gBLEDeviceManagerVC, and power reports arrive through that
 * hook on the main thread.
 */
#include "dialogs/ble/ble_device_manager_view_controller.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "ble/ble_dialog_hooks.h"
#include "dialogs/ble/add_ble_device_view_controller.h"
#include "dialogs/ble/ble_device_table_model.h"
#include "dialogs/ble/ble_dialog_hook_objects.h"
#include "dialogs/ble/ble_dialog_table.h"
#include "dialogs/ble/bluetooth_notice.h"
#include "platform/alert_presenter.h"
#include "chrome/orvane_resources.h"
#include "core/controller/view_controller.h"
#include "dialogs/ble/ble_dialogs_logging.h"
#include "platform/log_safe.h"

BLEDeviceManagerViewController::BLEDeviceManagerViewController(ViewController* controller, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_controller(controller)
{
    ensureOrvaneResources();
    setObjectName(QStringLiteral("BLEDeviceManagerViewController"));
    setWindowTitle(tr("蓝牙设备管理"));

    m_bleDeviceTableView = new QTableView(this);
    m_bleDeviceTableView->setObjectName(QStringLiteral("bleDeviceTableView"));
    m_bleDeviceTableView->setMinimumSize(360, 240);
    m_bleTurnOffLabel = new QLabel(BluetoothNotice::text(gLocalBluetoothState.load()), this);
    m_bleTurnOffLabel->setObjectName(QStringLiteral("bleTurnOffLabel"));
    m_bleTurnOffLabel->setWordWrap(true);
    m_bleTurnOffLabel->setStyleSheet(QStringLiteral("color: #c5221f;"));
    m_addButton = new QPushButton(tr("添加…"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_deleteButton = new QPushButton(tr("删除"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    // Buttons in a QDialog are auto-default unless told otherwise; without these two calls Enter
    // could press Add or Delete while the table has the focus.
    m_addButton->setAutoDefault(false);
    m_deleteButton->setAutoDefault(false);
    connect(m_addButton, &QPushButton::clicked, this, &BLEDeviceManagerViewController::addDeviceButtonClick);
    connect(m_deleteButton, &QPushButton::clicked, this,
            &BLEDeviceManagerViewController::deleteDeviceButtonClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_bleTurnOffLabel, 1);
    buttons->addStretch(); // the buttons stay at the right while the notice is hidden
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_deleteButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bleDeviceTableView);
    layout->addLayout(buttons);
    // Not resizable: the window keeps the size its content asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    viewDidLoad();
}

BLEDeviceManagerViewController::~BLEDeviceManagerViewController()
{
    // Destroyed without closing (the program ends): no refresh of the controller's table.
    withdrawHook();
}

// The model must exist before the first rows are set, and the label and table before the hook is
// published, because a power report can come in from then on. The Bluetooth status is read again
// after publishing: a change between the constructor's first read and the store had no hook to go
// through and would otherwise not show.
void BLEDeviceManagerViewController::viewDidLoad()
{
    initTableView();
    RefreshDeviceList();
    myRefreshTableView();
    // Must be owned by a shared_ptr, since the hook calls shared_from_this when it posts to the
    // main thread.
    m_hook = std::make_shared<DeviceManagerDialogHook>(this);
    gBLEDeviceManagerVC.store(m_hook);
    myRefreshLocalBleStatus();
}

void BLEDeviceManagerViewController::initTableView()
{
    m_model = new BleDeviceTableModel(BleDeviceTableModel::Kind::DeviceManager, this);
    // setUp gives the rows a height of 67, so this dialog's 40 has to be set after it.
    ble_dialog_table::setUp(m_bleDeviceTableView, m_model);
    m_bleDeviceDataArray.clear();
    // Every row of this table is lower than the add-device dialog's.
    m_bleDeviceTableView->verticalHeader()->setDefaultSectionSize(tableViewHeightOfRow(0));
}

int BLEDeviceManagerViewController::tableViewHeightOfRow(int) const { return kRowHeight; }

void BLEDeviceManagerViewController::showEvent(QShowEvent* event)
{
    viewWillAppear();
    QDialog::showEvent(event);
}

void BLEDeviceManagerViewController::viewWillAppear()
{
    // The size constraint already pins the size; the hint tells the window manager.
    setSizeGripEnabled(false);
}

// Accept, reject and closing the visible window all end here, so the hook is withdrawn whichever
// way the dialog closes.
void BLEDeviceManagerViewController::done(int result)
{
    viewWillDisappear();
    QDialog::done(result);
}

// Only the call that really withdraws the hook refreshes the controller's list, so a repeated
// done() does not refresh it twice. The hook goes first: by the time the controller refreshes,
// this dialog is no longer published.
void BLEDeviceManagerViewController::viewWillDisappear()
{
    if (!withdrawHook())
        return;
    qCInfo(lcBleDialogs, "Device manager closed: saved sensors join automatic connection");
    if (m_controller)
        m_controller->RefreshBLEDeviceList();
}

bool BLEDeviceManagerViewController::withdrawHook()
{
    if (!m_hook)
        return false;
    // Only our own: a dialog opened after this one keeps its hook.
    std::shared_ptr<BleDeviceManagerHook> ours = m_hook;
    // A failed exchange overwrites its first argument with the hook now published, hence the
    // separate copy instead of m_hook. A reader that already holds our hook keeps it alive after
    // the reset, and finds its dialog pointer null once the dialog is destroyed.
    gBLEDeviceManagerVC.compare_exchange_strong(ours, nullptr);
    m_hook.reset();
    return true;
}

// Changes the copy only; the table shows it after myRefreshTableView. Without a controller each
// sensor counts as not connected.
void BLEDeviceManagerViewController::RefreshDeviceList()
{
    m_bleDeviceDataArray.clear();
    ViewController::GetSavedBleDeviceList(m_bleDeviceDataArray);
    for (BLEDeviceItem& item : m_bleDeviceDataArray)
        item.connectted = m_controller && m_controller->GetBLEDeviceStatus(item.deviceUUID);
}

// Hands over the array in its own order, so a table row number is also an index into the array;
// deleteDeviceButtonClick relies on this.
void BLEDeviceManagerViewController::myRefreshTableView() { m_model->setRows(m_bleDeviceDataArray); }

void BLEDeviceManagerViewController::savedListChanged()
{
    RefreshDeviceList();
    myRefreshTableView();
}

// The bounds check covers both no selection (-1) and a row beyond the array. With A, B and C
// listed and row 1 selected, B is taken out and A and C are stored. The whole saved list is
// overwritten from this copy, so the copy must be up to date, which is why savedListChanged
// reloads it.
void BLEDeviceManagerViewController::deleteDeviceButtonClick()
{
    const int row = ble_dialog_table::selectedRow(m_bleDeviceTableView);
    if (row < 0 || row >= m_bleDeviceDataArray.size()) {
        runModalOrLog(m_controller ? m_controller->platform().alertPresenter : nullptr,
                      {tr("错误提示"), tr("请先选择蓝牙项再点击删除。"), tr("确定")});
        return;
    }
    // Taken by value: the identifier is still needed for the controller after the entry has left
    // the array.
    const BLEDeviceItem item = m_bleDeviceDataArray.takeAt(row);
    qCInfo(lcBleDialogs, "Deleting saved BLE sensor %s (\"%s\")%s", qPrintable(logSafe(item.deviceUUID)),
           qPrintable(logSafe(item.deviceName)), item.connectted ? ", connected" : "");
    ViewController::SetSavedBleDeviceList(m_bleDeviceDataArray);
    if (m_controller)
        m_controller->RemoveSavedBleDeviceItem(item.deviceUUID);
    myRefreshTableView();
}

// The new dialog deletes itself on closing, which sets the QPointer to null, so a later click
// builds a fresh one. This dialog is passed twice: as the list to tell of a saved sensor and as
// the parent, so it outlives the add-device dialog.
void BLEDeviceManagerViewController::addDeviceButtonClick()
{
    if (m_addDeviceDialog) {
        m_addDeviceDialog->raise();
        m_addDeviceDialog->activateWindow();
        return;
    }
    auto* dialog = new AddBLEDeviceViewController(m_controller, this, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    m_addDeviceDialog = dialog;
    dialog->show();
}

AddBLEDeviceViewController* BLEDeviceManagerViewController::addDeviceDialog() const
{
    return m_addDeviceDialog.data();
}

// The wording comes from the state and the visibility from the open flag, so the label has a text
// even while hidden. An open add-device dialog is refreshed from here too.
void BLEDeviceManagerViewController::myRefreshLocalBleStatus()
{
    m_bleTurnOffLabel->setText(BluetoothNotice::text(gLocalBluetoothState.load()));
    m_bleTurnOffLabel->setVisible(!gLocalBluetoothOpen.load());
    if (m_addDeviceDialog)
        m_addDeviceDialog->myRefreshLocalBleStatus();
}
