/*
 * Holds its own copy of a dialog's sensors and answers the table's questions from it: a picture in
 * the first column, the name in the second. The kind given at construction decides which pictures
 * are loaded and which identifiers the columns carry. New content comes in through setRows as a
 * whole; single rows are not updated.
 */
#include "dialogs/ble/ble_device_table_model.h"

#include <utility>

namespace {
// A picture that cannot be loaded is returned null, not scaled, and its cell stays without an
// icon. The proportions are kept: 250 by 100 becomes 25 by 10.
QPixmap image25(const QString& name)
{
    const QPixmap image(name);
    if (image.isNull())
        return image;
    return image.scaled(BleDeviceTableModel::kImageSide, BleDeviceTableModel::kImageSide, Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
}
} // namespace

// The pictures of the other kind stay null; data() does not read them for this kind.
BleDeviceTableModel::BleDeviceTableModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent), m_kind(kind)
{
    if (kind == Kind::DeviceManager) {
        m_connected = image25(QStringLiteral(":/bleConnect.png"));
        m_disconnected = image25(QStringLiteral(":/bleDisconnect.png"));
    } else {
        m_bluetooth = image25(QStringLiteral(":/bleicon.png"));
    }
}

// The rows may change only between the two reset calls, which make the view drop what it knew of
// the old ones. The selection is lost with them, so after a refresh the user has to select again.
void BleDeviceTableModel::setRows(BLEDeviceItemList rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// A valid parent is a cell, and cells of a flat table have no children.
int BleDeviceTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BleDeviceTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QString BleDeviceTableModel::columnIdentifier(int column) const
{
    const bool manager = m_kind == Kind::DeviceManager;
    switch (column) {
    case kImageColumn:
        return manager ? QStringLiteral("bleManagerStatusImage") : QStringLiteral("bleIconImage");
    case kNameColumn:
        return manager ? QStringLiteral("bleManagerDeviceName") : QStringLiteral("bleDeviceName");
    default: return {};
    }
}

QVariant BleDeviceTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // The reference is valid only until the next setRows; each value returned below is a copy.
    const BLEDeviceItem& item = m_rows.at(index.row());
    if (index.column() == kImageColumn) {
        const bool manager = m_kind == Kind::DeviceManager;
        switch (role) {
        case Qt::DecorationRole:
            return manager ? (item.connectted ? m_connected : m_disconnected) : m_bluetooth;
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            if (manager)
                return item.connectted ? tr("已连接") : tr("未连接");
            return {};
        default: return {};
        }
    }
    if (index.column() == kNameColumn && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        // Tooltip: the address, to tell sensors of the same name apart.
        return role == Qt::DisplayRole ? item.deviceName : item.deviceUUID;
    }
    return {};
}

QVariant BleDeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == kColumnIdentifierRole)
        return columnIdentifier(section);
    if (role == Qt::DisplayRole && section == kNameColumn)
        return tr("名称");
    return {};
}
