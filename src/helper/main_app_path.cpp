#include "helper/main_app_path.h"

#include <QStringList>

std::optional<QString> mainAppPathForHelperAt(const QString& helperPath)
{
    if (!helperPath.startsWith(u'/'))
        return std::nullopt;
    QStringList components = helperPath.split(u'/', Qt::SkipEmptyParts);
    if (components.size() < 3)
        return std::nullopt;
    for (int i = 0; i < 3; ++i)
        components.removeLast();
    components << QStringLiteral("bin") << QStringLiteral("orvane");
    return QStringLiteral("/") + components.join(u'/');
}
