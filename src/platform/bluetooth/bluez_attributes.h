// How BlueZ's GATT attributes read as a central's: UUID strings and the
// characteristic property bits.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// "0000ffe0-0000-1000-8000-00805f9b34fb" → "FFE0"; any other UUID upper case
// in full.
QString bluezUuidToCentral(const QString& uuid);

// BlueZ's Flags strings ("read", "notify", ...) → the property bits; flags
// without a bit (BlueZ's "encrypt-read" and the like) add none.
std::uint32_t bluezFlagsToProperties(const QStringList& flags);
