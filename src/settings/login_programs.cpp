#include "settings/login_programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

LoginPrograms LoginPrograms::forOrvaneAt(const QString& orvanePath)
{
    // Autostart entries name programs with their links resolved; so does this path.
    const QString canonical = QFileInfo(orvanePath).canonicalFilePath();
    const QFileInfo orvane(canonical.isEmpty() ? orvanePath : canonical);
    // The helper finds Orvane three levels up from itself, so it sits three levels down.
    const QDir tree(orvane.absolutePath() + QStringLiteral("/.."));
    return {QDir::cleanPath(orvane.absoluteFilePath()),
            QDir::cleanPath(tree.filePath(QStringLiteral("libexec/orvane/orvane-helper")))};
}

LoginPrograms LoginPrograms::ofThisProgram() { return forOrvaneAt(QCoreApplication::applicationFilePath()); }
