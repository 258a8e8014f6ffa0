// What is said about the pieces of a hand-edited stored list that cannot be
// read. The lists are read again and again (every re-derivation of the links,
// every discovered BLE sensor), so each piece is said once; one that was
// mended and comes back later is said again.
#pragma once

#include <QList>
#include <QString>

#include "settings/settings_store.h"

namespace settings {

// A piece of a stored list that is left out, and why ("it has no \"=\"").
struct UnreadablePiece {
    QString piece;
    QString why;
};
using UnreadablePieces = QList<UnreadablePiece>;

// Why a piece that split at "=" into that many parts is no "key=value" item;
// empty when it is one.
QString whyNotOneItem(qsizetype parts);

// One warning for each piece of the list under key not said before; pieces
// the list no longer holds are forgotten.
void warnUnreadablePieces(const Key& key, const UnreadablePieces& pieces);

} // namespace settings
