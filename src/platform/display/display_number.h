// The display number: a 32-bit value made from a monitor's EDID identity, so the
// same monitor has the same number at every start and stored links survive.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <string_view>

#include "platform/display_backend.h"

namespace display_number {

std::uint32_t fnv1a32(std::string_view bytes);

// True where the serial tells twins apart by nothing: empty, "unknown" or zero ("0x00000000").
bool serialMissing(const QString& serial);

// The number of one identity: FNV-1a of "vendor|product|serial", or of
// "vendor|product|serial|connector" when the connector is mixed in. Never 0.
std::uint32_t numberFor(const QString& vendor, const QString& product, const QString& serial,
                        const QString& connector = QString());

// Sets DisplayInfo::number on every entry. A monitor with a full identity of its own
// gets numberFor(identity); a monitor without a serial always gets the connector
// mixed in, and so do monitors that share a full identity. Numbers are distinct and never 0, and do not
// depend on the order of the list.
void assign(QList<DisplayInfo>& displays);

} // namespace display_number
