#include "core/controller/page_opener.h"

#include <QLoggingCategory>

#include "core/controller/view_controller.h"
#include "platform/url_opener.h"
#include "status/service_links.h"

Q_LOGGING_CATEGORY(lcServiceLinks, "orvane.service")

bool openPage(ViewController& controller, const QString& urlText, const char* what)
{
    const std::optional<QUrl> url = service_links::toUrl(urlText);
    if (!url) {
        qCWarning(lcServiceLinks, "Not opening the %s page: \"%s\" is not a valid address", what,
                  qUtf8Printable(urlText));
        return false;
    }
    qCInfo(lcServiceLinks, "Opening the %s page %s", what, qUtf8Printable(urlText));
    emit controller.urlOpened(urlText);
    if (UrlOpener* opener = controller.platform().urlOpener)
        opener->openUrl(*url);
    else
        qCWarning(lcServiceLinks, "No way to open web pages here; %s not opened", qUtf8Printable(urlText));
    return true;
}
