// The rows of a BLE dialog's table: a picture column and a name column, as
// each dialog shows its sensors. The table asks for each cell as it shows it.
#pragma once

#include <QAbstractTableModel>
#include <QPixmap>

#include "ble/ble_device_item.h"

class BleDeviceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind {
        DeviceManager, // connected or not-connected picture, then the name
        AddDevice, // the Bluetooth picture, then the name
    };
    static constexpr int kImageColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kImageSide = 25;
    // The column's identifier, as a role of the header (tests and accessibility tell columns apart by it).
    static constexpr int kColumnIdentifierRole = Qt::UserRole + 1;

    explicit BleDeviceTableModel(Kind kind, QObject* parent = nullptr);

    // Replaces every row (the table reloads).
    void setRows(BLEDeviceItemList rows);
    const BLEDeviceItemList& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString columnIdentifier(int column) const;

private:
    Kind m_kind;
    BLEDeviceItemList m_rows;
    QPixmap m_connected;
    QPixmap m_disconnected;
    QPixmap m_bluetooth;
};
