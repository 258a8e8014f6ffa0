#include "settings/stale_temporary_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <algorithm>
#include <unistd.h>

namespace settings {
namespace {

Q_LOGGING_CATEGORY(lcStaleFiles, "orvane.settings")

constexpr qsizetype kRandomLetters = 6; // what QTemporaryFile puts for "XXXXXX"
constexpr int kDeadWriterLockMs = 2000; // a write holds the lock for milliseconds

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

} // namespace

bool isWriterTemporaryName(const QString& fileName, const QString& settingsName)
{
    const QString prefix = settingsName + u'.';
    if (settingsName.isEmpty() || fileName.size() != prefix.size() + kRandomLetters ||
        !fileName.startsWith(prefix))
        return false;
    return std::all_of(fileName.cbegin() + prefix.size(), fileName.cend(), isAsciiLetter);
}

namespace {

// The names of such files beside the settings file, as they are now.
QStringList staleNames(const QDir& folder, const QString& settingsName)
{
    QStringList stale;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QFileInfo file(folder.filePath(name));
        if (isWriterTemporaryName(name, settingsName) && !file.isSymLink() && file.isFile() &&
            file.ownerId() == ::getuid())
            stale.append(name);
    }
    return stale;
}

} // namespace

int removeStaleTemporaryFiles(const QString& settingsPath, int lockWaitMs)
{
    const QFileInfo settingsFile(settingsPath);
    const QDir folder = settingsFile.absoluteDir();
    const QString settingsName = settingsFile.fileName();
    if (!folder.exists())
        return 0;

    // The lock QSettings holds from the new file's making to its rename: while
    // it is ours, no copy of Orvane is in the middle of a write, and every
    // such file left is one whose write was ended. A writer killed before it
    // wrote into its lock leaves it empty, and every later write would wait
    // half a minute for it: an unreadable lock this old is no live writer's
    // (one that lives holds it locked, which Qt checks before taking it over).
    QLockFile writing(settingsFile.absoluteFilePath() + QStringLiteral(".lock"));
    writing.setStaleLockTime(kDeadWriterLockMs);
    if (!writing.tryLock(lockWaitMs)) {
        if (writing.error() == QLockFile::LockFailedError && !staleNames(folder, settingsName).isEmpty())
            qCInfo(lcStaleFiles).noquote() << "Settings file" << settingsFile.absoluteFilePath()
                                           << "is being written by another program; its temporary files are "
                                              "left for the next start";
        return 0;
    }
    int removed = 0;
    for (const QString& name : staleNames(folder, settingsName)) {
        const QString path = folder.filePath(name);
        if (QFile::remove(path)) {
            ++removed;
            qCInfo(lcStaleFiles).noquote()
                << "Removed" << path << "which a settings write ended before its time left behind";
        } else {
            qCWarning(lcStaleFiles).noquote()
                << "Could not remove" << path << "which a settings write ended before its time left behind";
        }
    }
    return removed;
}

} // namespace settings
