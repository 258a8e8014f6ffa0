/*
 * Shows a dialog of the Bluetooth devices found so far and adds the one the user picks. The rows
 * sit in a shared AddDeviceRows behind its lock; the table works on a copy that myRefreshTableView
 * takes. While the dialog is open, a hook holding this dialog and those rows is published in
 * gAddBLEDeviceVC, and closing withdraws it. The button and a double click both end in addRow,
 * which adds the device, closes the dialog and then tells the saved list.
 */
#include "dialogs/ble/add_ble_device_view_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "ble/ble_dialog_hooks.h"
#include "dialogs/ble/ble_device_table_model.h"
#include "dialogs/ble/ble_dialog_hook_objects.h"
#include "dialogs/ble/ble_dialog_table.h"
#include "dialogs/ble/bluetooth_notice.h"
#include "dialogs/ble/saved_ble_list_view.h"
#include "chrome/busy_spinner.h"
#include "platform/alert_presenter.h"
#include "chrome/orvane_resources.h"
#include "core/controller/view_controller.h"
#include "dialogs/ble/ble_dialogs_logging.h"

AddBLEDeviceViewController::AddBLEDeviceViewController(ViewController* controller,
                                                       SavedBleListView* savedList, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_controller(controller),
      m_savedList(savedList)
{
    ensureOrvaneResources();
    setObjectName(QStringLiteral("AddBLEDeviceViewController"));
    setWindowTitle(tr("添加蓝牙设备"));

    m_bleDeviceTableView = new QTableView(this);
    m_bleDeviceTableView->setObjectName(QStringLiteral("bleDeviceTableView"));
    m_bleDeviceTableView->setMinimumSize(360, 280);
    m_searchingProgressIndicator = new BusySpinner(this);
    m_searchingProgressIndicator->setObjectName(QStringLiteral("searchingProgressIndicator"));
    m_searchingProgressIndicator->setFixedSize(20, 20);
    m_searchingLabel = new QLabel(this);
    m_searchingLabel->setObjectName(QStringLiteral("searchingLabel"));
    m_addButton = new QPushButton(tr("添加"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    // Otherwise Qt would let Enter press this button, the only one in the dialog.
    m_addButton->setAutoDefault(false);
    connect(m_addButton, &QPushButton::clicked, this, &AddBLEDeviceViewController::addDeviceButtonClick);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_searchingProgressIndicator);
    bottom->addWidget(m_searchingLabel, 1);
    bottom->addWidget(m_addButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bleDeviceTableView);
    layout->addLayout(bottom);
    // Not resizable: the window keeps the size its content asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Last, because it fills the table, label and spinner made above.
    viewDidLoad();
}

// Covers a dialog destroyed without passing through done(); after done() the hook is already gone
// and this does nothing.
AddBLEDeviceViewController::~AddBLEDeviceViewController() { viewWillDisappear(); }

void AddBLEDeviceViewController::viewDidLoad()
{
    // Must come first: it creates the rows the hook is given and the model the refresh writes to.
    initTableView();
    m_hook = std::make_shared<AddDeviceDialogHook>(this, m_rows);
    // Replaces the hook of any dialog opened earlier.
    gAddBLEDeviceVC.store(m_hook);
    qCInfo(lcBleDialogs, "Add-device dialog open: no sensor connects automatically until it closes");
    myRefreshTableView();
    myRefreshLocalBleStatus();
}

void AddBLEDeviceViewController::myRefreshLocalBleStatus()
{
    // It turns for as long as the dialog is open and Bluetooth is on: with Bluetooth off
    // nothing is searched, and the dialog says so rather than seem to search forever.
    const bool on = gLocalBluetoothOpen.load();
    m_searchingLabel->setText(on ? tr("正在搜索附近的Zenta…")
                                 : BluetoothNotice::text(gLocalBluetoothState.load()));
    // In the device manager's red for its own Bluetooth-off notice.
    m_searchingLabel->setStyleSheet(on ? QString() : QStringLiteral("color: #c5221f;"));
    m_searchingProgressIndicator->setVisible(on);
    if (on)
        m_searchingProgressIndicator->startAnimation();
    else
        m_searchingProgressIndicator->stopAnimation();
}

void AddBLEDeviceViewController::initTableView()
{
    m_rows = std::make_shared<AddDeviceRows>();
    m_model = new BleDeviceTableModel(BleDeviceTableModel::Kind::AddDevice, this);
    ble_dialog_table::setUp(m_bleDeviceTableView, m_model);
    connect(m_bleDeviceTableView, &QAbstractItemView::doubleClicked, this,
            &AddBLEDeviceViewController::doubleClick);
}

void AddBLEDeviceViewController::showEvent(QShowEvent* event)
{
    setSizeGripEnabled(false);
    QDialog::showEvent(event);
}

void AddBLEDeviceViewController::done(int result)
{
    // Closing, accepting and rejecting a visible QDialog all come through here, so the hook is
    // withdrawn before finished() is emitted.
    viewWillDisappear();
    QDialog::done(result);
}

void AddBLEDeviceViewController::viewWillDisappear()
{
    if (!m_hook)
        return;
    // Only our own: a dialog opened after this one keeps its hook.
    std::shared_ptr<AddBleDeviceHook> ours = m_hook;
    // On a mismatch the exchange writes the stored pointer into its first argument, so it gets a
    // copy rather than m_hook.
    gAddBLEDeviceVC.compare_exchange_strong(ours, nullptr);
    m_hook.reset();
    qCInfo(lcBleDialogs, "Add-device dialog closed: saved sensors connect automatically again");
}

BLEDeviceItemList AddBLEDeviceViewController::bleDeviceDataArray() const
{
    // Held until the returned copy is made; the caller then reads that copy without the lock.
    const std::lock_guard lock(m_rows->pBleListAccLock);
    return m_rows->bleDeviceDataArray;
}

void AddBLEDeviceViewController::myRefreshTableView()
{
    // Rows are only ever appended, so a row's index stays its index.
    const int selected = ble_dialog_table::selectedRow(m_bleDeviceTableView);
    // The selection is read before the rows are replaced and set again afterwards: with row 2
    // selected and a fourth row appended, row 2 is selected again.
    m_model->setRows(bleDeviceDataArray());
    if (selected >= 0)
        m_bleDeviceTableView->selectRow(selected);
}

void AddBLEDeviceViewController::addDeviceButtonClick()
{
    const int row = ble_dialog_table::selectedRow(m_bleDeviceTableView);
    if (row < 0) {
        // With no row selected the dialog stays open after the alert.
        runModalOrLog(m_controller ? m_controller->platform().alertPresenter : nullptr,
                      {tr("错误提示"), tr("请先选择蓝牙项再点击添加。"), tr("确定")});
        return;
    }
    addRow(row);
}

void AddBLEDeviceViewController::doubleClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    addRow(index.row());
}

void AddBLEDeviceViewController::addRow(int row)
{
    BLEDeviceItem item;
    {
        // The row number comes from the table's copy, so it is checked against the live list. The
        // item is copied out so that the lock is free before the calls below.
        const std::lock_guard lock(m_rows->pBleListAccLock);
        if (row < 0 || row >= m_rows->bleDeviceDataArray.size())
            return;
        item = m_rows->bleDeviceDataArray.at(row);
    }
    ViewController::addBleDevice(item.deviceUUID, item.deviceName);
    // For a visible dialog this runs done(), so the hook is withdrawn before the saved list is
    // told.
    close();
    if (m_savedList)
        m_savedList->savedListChanged();
}
