#include "platform/url/desktop_url_opener.h"

#include <QDesktopServices>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUrlOpener, "orvane.url")

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    // Only web pages: a stored setting must not make us open a local file or program.
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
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
