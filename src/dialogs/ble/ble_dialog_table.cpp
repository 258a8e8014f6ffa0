/*
 * Gives a table its common look and reads back the selected row. A dialog calls setUp once its
 * model exists, and may change the row height afterwards.
 */
#include "dialogs/ble/ble_dialog_table.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include "dialogs/ble/ble_device_table_model.h"

namespace ble_dialog_table {

void setUp(QTableView* table, BleDeviceTableModel* model)
{
    // Comes first: the picture column's resize mode and width can be set only once the model has
    // given the header its columns.
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setIconSize(QSize(BleDeviceTableModel::kImageSide, BleDeviceTableModel::kImageSide));
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(BleDeviceTableModel::kImageColumn, QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(BleDeviceTableModel::kImageColumn, 44);
    table->horizontalHeader()->setStretchLastSection(true);
    QHeaderView* rows = table->verticalHeader();
    rows->hide();
    // Lets a dialog choose low rows; the style's own minimum could otherwise make them higher.
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kInitialRowHeight);
}

int selectedRow(const QTableView* table)
{
    const QItemSelectionModel* selection = table->selectionModel();
    // A table without a model has no selection model.
    if (!selection)
        return -1;
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace ble_dialog_table
