// A URL opener that records what it was asked to open.
#pragma once

#include <QList>
#include <QUrl>

#include "platform/url_opener.h"

class RecordingUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QStringList openedTexts() const
    {
        QStringList texts;
        for (const QUrl& url : opened)
            texts.append(url.toString(QUrl::FullyEncoded));
        return texts;
    }
    QList<QUrl> opened;
};
