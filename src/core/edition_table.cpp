#include "core/edition_table.h"

#include <QCoreApplication>

std::int32_t editionAfterRegistration(std::uint8_t largestEdition)
{
    switch (largestEdition) {
    case 0:
    case 6:
    case 7:
    case 8: return largestEdition;
    default: return 0;
    }
}

QString editionLabelText(std::int32_t edition)
{
    switch (edition) {
    case 0: return QCoreApplication::translate("Edition", "基础版");
    case 6: return QCoreApplication::translate("Edition", "专业版");
    case 7: return QCoreApplication::translate("Edition", "企业版");
    case 8: return QCoreApplication::translate("Edition", "旗舰版");
    default: return {};
    }
}
