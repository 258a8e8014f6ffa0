// Opens web pages with the desktop's default browser (xdg-open or the
// desktop portal, through QDesktopServices; no shell is involved).
#pragma once

#include "platform/url_opener.h"

class DesktopUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};
