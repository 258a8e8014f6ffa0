// The edition of the connected sensors: how a registration settles it and
// how the label words it.
#pragma once

#include <QString>
#include <cstdint>

// After a registration: the largest edition, with every code other than
// 0, 6, 7 and 8 counted as the basic edition (0).
std::int32_t editionAfterRegistration(std::uint8_t largestEdition);

// "基础版", "专业版", "企业版", "旗舰版" for 0, 6, 7, 8; empty otherwise
// (including -1: no sensor).
QString editionLabelText(std::int32_t edition);
