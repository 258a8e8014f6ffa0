#include "core/edition_table.h"

std::int32_t editionAfterRegistration(std::uint8_t largestEdition)
{
    switch (largestEdition) {
    case 0:
    case 6:
    case 7:
    case 8:
        return largestEdition;
    default:
        return 0;
    }
}

QString editionLabelText(std::int32_t edition)
{
    switch (edition) {
    case 0:
        return QStringLiteral("基础版");
    case 6:
        return QStringLiteral("专业版");
    case 7:
        return QStringLiteral("企业版");
    case 8:
        return QStringLiteral("旗舰版");
    default:
        return {};
    }
}
