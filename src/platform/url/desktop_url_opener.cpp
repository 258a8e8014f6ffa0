#include "platform/url/desktop_url_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>

#include "platform/user_guide.h"

Q_LOGGING_CATEGORY(lcUrlOpener, "orvane.url")

namespace {

// The user guide's own page, as it is: the one local file that is opened.
bool isGuidePage(const QUrl& url)
{
    if (!url.isLocalFile() || url.hasQuery() || url.hasFragment())
        return false;
    const QString page = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !page.isEmpty() && page == QFileInfo(statusMessagesPagePath()).canonicalFilePath();
}

} // namespace

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    // Only web pages and the user guide's own page: a stored setting must not
    // make us open another local file or a program.
    const QString scheme = url.scheme();
    if (!isGuidePage(url) && scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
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
