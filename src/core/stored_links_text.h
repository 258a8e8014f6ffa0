// The stored form of the sensor-display links: "sensor=display" items joined
// by "#". Neither ID form holds "=" or "#", so nothing is escaped.
#pragma once

#include <QMap>
#include <QString>

using StoredLinkMap = QMap<QString, QString>;

// Adds the valid items of text to map: the text is trimmed, split at "#",
// each piece split at "="; a piece counts only with exactly two parts and a
// non-empty display part. A later piece for a sensor replaces an earlier one.
void parseStoredLinks(const QString& text, StoredLinkMap& map);

// The whole map as stored text; an empty map gives the empty string.
QString formatStoredLinks(const StoredLinkMap& map);
