// Opens web pages with the desktop's default browser (xdg-open or the
// desktop portal, through QDesktopServices; no shell is involved).
#pragma once

#include "platform/url_opener.h"

class DesktopUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
    // Only web pages and the user guide's own pages: a stored setting must not
    // make us open another local file or a program.
    static bool mayOpen(const QUrl& url);
};
