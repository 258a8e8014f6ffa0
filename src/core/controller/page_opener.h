// Opens a composed web address for the controller: checks that it forms a
// URL, announces it (urlOpened) and hands it to the platform's opener.
#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcServiceLinks)

class ViewController;

// False when the text is not a valid URL; then nothing opens and one line is
// logged naming what was asked for.
bool openPage(ViewController& controller, const QString& urlText, const char* what);
