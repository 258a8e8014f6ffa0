#include "platform/url/desktop_url_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "platform/user_guide.h"

Q_LOGGING_CATEGORY(lcUrlOpener, "orvane.url")

namespace {

// One of the user guide's own pages, at most with an anchor ("#code-102"): the
// only local files that are opened.
bool isGuidePage(const QUrl& url)
{
    if (!url.isLocalFile() || url.hasQuery())
        return false;
    static const QRegularExpression anchor(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (url.hasFragment() && !anchor.match(url.fragment(QUrl::FullyEncoded)).hasMatch())
        return false;
    const QString page = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (page.isEmpty())
        return false;
    for (const QString& guide : user_guide::allPagePaths()) {
        if (page == QFileInfo(guide).canonicalFilePath())
            return true;
    }
    return false;
}

} // namespace

bool DesktopUrlOpener::mayOpen(const QUrl& url)
{
    const QString scheme = url.scheme();
    return isGuidePage(url) || scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    if (!mayOpen(url)) {
        qCWarning(lcUrlOpener, "Refusing to open %s: not a web address",
                  qUtf8Printable(url.toDisplayString()));
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        qCWarning(lcUrlOpener, "No browser could open %s", qUtf8Printable(url.toDisplayString()));
        return false;
    }
    return true;
}
