// The addresses of the maker's web pages: the service page with its queries
// and the help page for the current error codes. Parts are joined as they
// stand, without escaping, so a value that breaks the address is caught by
// toUrl() rather than silently repaired.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace service_links {

// The service page on the given host ("https://service.kelvora.com"); a
// trailing slash of the host is dropped.
QString servicePage(const QString& host);

QString howToUseUrl(const QString& host);
QString versionCheckUrl(const QString& host, const QString& version);
QString aboutUrl(const QString& host, const QString& version, int edition);
// errorCodeQuery is "&errorCodeIDs=..." (status_text::errorCodeQuery).
QString helpUrl(const QString& host, const QString& errorCodeQuery);

// The address as a URL, or nothing when the text is not a valid URL.
std::optional<QUrl> toUrl(const QString& text);

} // namespace service_links
