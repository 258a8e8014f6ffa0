#include "status/service_links.h"

namespace service_links {

QString servicePage(const QString& host)
{
    QString base = host.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/zenta/terminal/service.asp");
}

QString howToUseUrl(const QString& host)
{
    return servicePage(host) + QStringLiteral("?service_code=1001&os=2");
}

QString versionCheckUrl(const QString& host, const QString& version)
{
    return servicePage(host) + QStringLiteral("?service_code=3000") + QStringLiteral("&os=2&version=") +
           version;
}

QString aboutUrl(const QString& host, const QString& version, int edition)
{
    return servicePage(host) + QStringLiteral("?service_code=1000") + QStringLiteral("&os=2&version=") +
           version + QStringLiteral("&model=") + QString::number(edition);
}

QString helpUrl(const QString& host, const QString& errorCodeQuery)
{
    return servicePage(host) + QStringLiteral("?service_code=2001&os=2") + errorCodeQuery;
}

std::optional<QUrl> toUrl(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace service_links
