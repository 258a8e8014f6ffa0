// The look both BLE dialogs give their table: one row per sensor, whole rows
// selected one at a time, a picture column and a name column.
#pragma once

class QTableView;
class BleDeviceTableModel;

namespace ble_dialog_table {

// Rows start 67 high; a dialog may set its own height afterwards.
inline constexpr int kInitialRowHeight = 67;

void setUp(QTableView* table, BleDeviceTableModel* model);
// The selected row, or -1.
int selectedRow(const QTableView* table);

} // namespace ble_dialog_table
