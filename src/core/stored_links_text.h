// The stored form of the sensor-display links (and of the mounting offsets,
// which share it): "sensor=value" items joined by "#". Neither ID form holds
// "=" or "#", so nothing is escaped.
#pragma once

#include <QMap>
#include <QString>

#include "settings/stored_list_warnings.h"

using StoredLinkMap = QMap<QString, QString>;

// Adds the items of text to map. The text is split at "#", each piece at "=";
// blanks, and a pair of quotes a hand may have put, are dropped around a
// piece and around each part, and the sensor ID is taken in lower case. A
// piece with an empty value (the stored form of "no display") and an empty
// piece fall out silently; a piece that is no "sensor=number" (no "=", more
// than one, an empty or impossible sensor ID, a value that is no decimal
// number) is left out and added to unreadable when given. A later piece for a
// sensor replaces an earlier one.
void parseStoredLinks(const QString& text, StoredLinkMap& map,
                      settings::UnreadablePieces* unreadable = nullptr);

// The whole map as stored text; an empty map gives the empty string.
QString formatStoredLinks(const StoredLinkMap& map);
