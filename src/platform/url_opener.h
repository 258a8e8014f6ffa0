// Opens a web page in the user's browser.
#pragma once

#include <QUrl>

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};
