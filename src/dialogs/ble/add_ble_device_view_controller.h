// The add-device dialog: the sensors advertising nearby that are not saved
// yet, each listed once, with a searching indicator. Add (or a double-click)
// saves the chosen sensor and closes the dialog. While it is open no sensor
// is connected automatically, and the discovery handler passes it every
// advertisement of an unsaved sensor through gAddBLEDeviceVC.
#pragma once

#include <QDialog>
#include <memory>

#include "ble/ble_device_item.h"

class BleDeviceTableModel;
class BusySpinner;
class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;
class SavedBleListView;
class ViewController;
class AddDeviceDialogHook;
struct AddDeviceRows;

class AddBLEDeviceViewController : public QDialog {
    Q_OBJECT
public:
    // savedList: told of a sensor saved here; the dialog's parent, or one that outlives it.
    AddBLEDeviceViewController(ViewController* controller, SavedBleListView* savedList,
                               QWidget* parent = nullptr);
    ~AddBLEDeviceViewController() override;

    // Shows the rows found so far. Main thread.
    void myRefreshTableView();
    // Searching while this computer's Bluetooth is on; otherwise says that it is off.
    void myRefreshLocalBleStatus();
    void addDeviceButtonClick();
    void doubleClick(const QModelIndex& index);

    // The rows found so far, read under their lock.
    BLEDeviceItemList bleDeviceDataArray() const;
    QTableView* bleDeviceTableView() const { return m_bleDeviceTableView; }
    BusySpinner* searchingProgressIndicator() const { return m_searchingProgressIndicator; }
    QPushButton* addButton() const { return m_addButton; }
    QLabel* searchingLabel() const { return m_searchingLabel; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void viewDidLoad();
    void viewWillDisappear();
    void initTableView();
    // Saves the row's sensor, closes this dialog and has the saved list show the sensor.
    void addRow(int row);

    ViewController* m_controller;
    SavedBleListView* m_savedList;
    std::shared_ptr<AddDeviceRows> m_rows;
    BleDeviceTableModel* m_model = nullptr;
    QTableView* m_bleDeviceTableView = nullptr;
    BusySpinner* m_searchingProgressIndicator = nullptr;
    QLabel* m_searchingLabel = nullptr;
    QPushButton* m_addButton = nullptr;
    // What this dialog published in gAddBLEDeviceVC; null once withdrawn.
    std::shared_ptr<AddDeviceDialogHook> m_hook;
};
