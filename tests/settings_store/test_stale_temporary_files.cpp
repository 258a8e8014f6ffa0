// The settings writer's temporary files that an Orvane ended in the middle of
// a write leaves behind: which names are the writer's (seen on the real
// writer), which files go at start, and that a running copy's write is never
// cut short.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

#include "qt_printers.h"
#include "settings/settings_store.h"
#include "settings/stale_temporary_files.h"

namespace {

bool makeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("[General]\nSystemSetting_minMe=true\n") > 0;
}

// The names made in folder while write runs, as inotify reports them.
QStringList namesMadeWhile(const QString& folder, const std::function<void()>& write)
{
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return {};
    inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_FROM);
    write();
    QStringList names;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0)
                names.append(QFile::decodeName(event->name));
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(fd);
    return names;
}

// Every name the real writer makes beside the settings file is known for one
// of its own: the name a kill leaves behind is one of them.
TEST(StaleTemporaryFiles, TheWritersOwnNamesAreRecognised)
{
    settings::write(settings::MinMe, true);
    const QString path = settings::filePath();
    const QString name = QFileInfo(path).fileName();
    const QStringList made = namesMadeWhile(QFileInfo(path).absolutePath(), [] {
        for (int i = 0; i < 20; ++i)
            settings::write(settings::SensorDisplayMapList, QStringLiteral("1a000000=%1").arg(i));
    });
    QStringList temporary;
    for (const QString& made1 : made)
        if (made1 != name && made1 != name + QStringLiteral(".lock"))
            temporary.append(made1);
    ASSERT_FALSE(temporary.isEmpty()) << made.join(' ').toStdString();
    for (const QString& t : temporary)
        EXPECT_TRUE(settings::isWriterTemporaryName(t, name)) << t.toStdString();
}

TEST(StaleTemporaryFiles, OnlyTheWritersOwnFilesAreRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settingsPath = dir.filePath(QStringLiteral("Orvane.conf"));
    ASSERT_TRUE(makeFile(settingsPath));
    const QStringList removed{"Orvane.conf.KXgJSH", "Orvane.conf.abcdef"};
    const QStringList kept{"Orvane.conf.damaged", "Orvane.conf.probe",  "Orvane.conf.ABCDE",
                           "Orvane.conf.ABCDEFG", "Orvane.conf.abc1ef", "Other.conf.KXgJSH",
                           "Orvane.confXKXgJSH",  "orvane.conf.KXgJSH", "Orvane.conf.KXgJS-"};
    for (const QString& name : removed + kept + QStringList{".Orvane.conf.x"})
        ASSERT_TRUE(makeFile(dir.filePath(name)));
    // A folder, a link to another program's file, a file of another user: not ours either.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Orvane.conf.Folder")));
    QTemporaryDir elsewhere;
    const QString theirs = elsewhere.filePath(QStringLiteral("theirs"));
    ASSERT_TRUE(makeFile(theirs));
    ASSERT_TRUE(QFile::link(theirs, dir.filePath(QStringLiteral("Orvane.conf.LinkIt"))));
    QStringList alsoKept{"Orvane.conf.Folder", "Orvane.conf.LinkIt"};
    if (::getuid() == 0) {
        ASSERT_TRUE(makeFile(dir.filePath(QStringLiteral("Orvane.conf.NobOdy"))));
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(QStringLiteral("Orvane.conf.NobOdy"))).constData(),
                          65534, 65534),
                  0);
        alsoKept.append(QStringLiteral("Orvane.conf.NobOdy"));
    }

    EXPECT_EQ(settings::removeStaleTemporaryFiles(settingsPath), 2);
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_FALSE(left.contains(QStringLiteral("Orvane.conf.KXgJSH")));
    EXPECT_FALSE(left.contains(QStringLiteral("Orvane.conf.abcdef")));
    for (const QString& name : kept + alsoKept + QStringList{"Orvane.conf", ".Orvane.conf.x"})
        EXPECT_TRUE(left.contains(name)) << name.toStdString();
    EXPECT_TRUE(QFile::exists(theirs));
}

// A copy that runs holds the writer's lock while it writes: its file is left.
TEST(StaleTemporaryFiles, NothingIsRemovedWhileAnotherCopyWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settingsPath = dir.filePath(QStringLiteral("Orvane.conf"));
    const QString inFlight = dir.filePath(QStringLiteral("Orvane.conf.QwErTy"));
    ASSERT_TRUE(makeFile(settingsPath));
    ASSERT_TRUE(makeFile(inFlight));
    {
        QLockFile writing(settingsPath + QStringLiteral(".lock"));
        ASSERT_TRUE(writing.tryLock(0));
        // A long write: its lock is old, but held.
        QFile lock(settingsPath + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
        lock.close();
        EXPECT_EQ(settings::removeStaleTemporaryFiles(settingsPath, 100), 0);
        EXPECT_TRUE(QFile::exists(inFlight));
    }
    EXPECT_EQ(settings::removeStaleTemporaryFiles(settingsPath), 1);
    EXPECT_FALSE(QFile::exists(inFlight));
}

// A writer killed between making its lock and writing into it leaves an empty
// lock, which would hold every later write back for half a minute: at start
// it is taken over once it is plainly not a live writer's.
TEST(StaleTemporaryFiles, AnEmptyLockAKilledWriterLeftIsTakenOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settingsPath = dir.filePath(QStringLiteral("Orvane.conf"));
    const QString lockPath = settingsPath + QStringLiteral(".lock");
    ASSERT_TRUE(makeFile(settingsPath));
    ASSERT_TRUE(makeFile(dir.filePath(QStringLiteral("Orvane.conf.KXgJSH"))));
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    ASSERT_TRUE(
        lock.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    lock.close();

    EXPECT_EQ(settings::removeStaleTemporaryFiles(settingsPath), 1);
    EXPECT_FALSE(QFile::exists(lockPath));
    QLockFile writer(lockPath); // as the next write takes it: at once
    EXPECT_TRUE(writer.tryLock(0));
}

// A real writer killed with SIGKILL at the rename that ends its third write
// (strace stops it there): what it leaves is one of the writer's names, what
// it wrote before is kept, and the clean-up at the next start removes the
// leftover.
TEST(StaleTemporaryFiles, WhatAWriterKilledInTheMiddleOfAWriteLeavesIsRemoved)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    writer.setProcessEnvironment(env);
    const QString renames = QStringLiteral("rename,renameat,renameat2");
    writer.start(strace,
                 {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + renames, "-e",
                  "inject=" + renames + ":signal=SIGKILL:when=3", QStringLiteral(ORVANE_SETTINGS_WRITER)});
    ASSERT_TRUE(writer.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(writer.readAllStandardError());
    if (said.contains(QLatin1String("ptrace")))
        GTEST_SKIP() << "strace cannot trace here: " << said.toStdString();
    // strace ends as its tracee did: killed.
    ASSERT_TRUE(writer.exitStatus() == QProcess::CrashExit && writer.exitCode() == SIGKILL)
        << said.toStdString();

    const QDir folder(config.filePath(QStringLiteral("Kelvora")));
    const QStringList left = folder.entryList(QDir::Files);
    QStringList temporary;
    for (const QString& name : left)
        if (name != QLatin1String("Orvane.conf") && name != QLatin1String("Orvane.conf.lock"))
            temporary.append(name);
    ASSERT_EQ(temporary.size(), 1) << left.join(' ').toStdString();
    EXPECT_TRUE(settings::isWriterTemporaryName(temporary.first(), QStringLiteral("Orvane.conf")));
    // The leftover holds the write that was killed; the file the one before it.
    const QSettings kept(folder.filePath(QStringLiteral("Orvane.conf")), QSettings::IniFormat);
    const QSettings killed(folder.filePath(temporary.first()), QSettings::IniFormat);
    const QString killedLink = killed.value(QStringLiteral("SensorDisplayMapList")).toString();
    ASSERT_TRUE(killedLink.startsWith(QLatin1String("1a000000="))) << killedLink.toStdString();
    EXPECT_EQ(kept.value(QStringLiteral("SensorDisplayMapList")).toString(),
              QStringLiteral("1a000000=%1").arg(killedLink.mid(9).toInt() - 1));

    EXPECT_EQ(settings::removeStaleTemporaryFiles(folder.filePath(QStringLiteral("Orvane.conf"))), 1);
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"Orvane.conf"});
}

} // namespace
