// The device-manager dialog: the saved BLE sensors with a connected or
// not-connected picture, a Delete button, an Add button that opens the
// add-device dialog, and a notice while the computer's Bluetooth cannot be
// used (switched off, or its service not running).
// While it is open the central reaches it through gBLEDeviceManagerVC.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "ble/ble_device_item.h"
#include "dialogs/ble/saved_ble_list_view.h"

class AddBLEDeviceViewController;
class DeviceManagerDialogHook;
class BleDeviceTableModel;
class QLabel;
class QPushButton;
class QTableView;
class ViewController;

class BLEDeviceManagerViewController : public QDialog, public SavedBleListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;

    explicit BLEDeviceManagerViewController(ViewController* controller, QWidget* parent = nullptr);
    ~BLEDeviceManagerViewController() override;

    // The saved list again, each row with its connected flag as the controller has it now.
    void RefreshDeviceList();
    void myRefreshTableView();
    // A sensor was saved by the add-device dialog this one opened: the list again.
    void savedListChanged() override;
    void deleteDeviceButtonClick();
    // Shows the add-device dialog (or brings the open one forward).
    void addDeviceButtonClick();
    // The notice follows gLocalBluetoothOpen. The central's power reports reach
    // it through the published hook, which posts here.
    void myRefreshLocalBleStatus();
    int tableViewHeightOfRow(int row) const;

    const BLEDeviceItemList& bleDeviceDataArray() const { return m_bleDeviceDataArray; }
    QTableView* bleDeviceTableView() const { return m_bleDeviceTableView; }
    QLabel* bleTurnOffLabel() const { return m_bleTurnOffLabel; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    AddBLEDeviceViewController* addDeviceDialog() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void viewDidLoad();
    void viewWillAppear();
    void viewWillDisappear();
    // Clears gBLEDeviceManagerVC if it still holds this dialog; false if already withdrawn.
    bool withdrawHook();
    void initTableView();

    ViewController* m_controller;
    BLEDeviceItemList m_bleDeviceDataArray;
    BleDeviceTableModel* m_model = nullptr;
    QTableView* m_bleDeviceTableView = nullptr;
    QLabel* m_bleTurnOffLabel = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPointer<AddBLEDeviceViewController> m_addDeviceDialog;
    // What this dialog published in gBLEDeviceManagerVC; null once withdrawn.
    std::shared_ptr<DeviceManagerDialogHook> m_hook;
};
