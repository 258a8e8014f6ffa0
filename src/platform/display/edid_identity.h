// A monitor's identity from its EDID block, written the way GNOME's compositor
// writes it, so an X11 session and Mutter give the same monitor the same number.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct EdidIdentity {
    QString vendor; // three-letter PNP id, e.g. "DEL"
    QString product; // the monitor-name descriptor, else the product code as "0x%04x"
    QString serial; // the serial-number descriptor, else the serial number as "0x%08x"
};

// Nothing when the block is shorter than 128 bytes or lacks the EDID header.
std::optional<EdidIdentity> parseEdidIdentity(const QByteArray& edid);
