// Exec lines of desktop entries: what we write is what the desktop runs, and
// what others wrote is read as the desktop reads it.
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

#include "qt_printers.h"
#include "settings/desktop_entry.h"

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

} // namespace

// Every reserved character survives the trip through a written file.
TEST(DesktopEntryTest, WrittenExecRunsExactlyTheProgram)
{
    const QStringList programs{
        "/usr/bin/orvane",
        "/home/ann/my apps/bin/orvane",
        "/opt/a\"b/orvane",
        "/opt/back\\slash/orvane",
        "/opt/$HOME/`id`/orvane",
        "/opt/100%/orvane",
        "/opt/semi;colon|pipe&amp<in>'q'~*?#()/orvane",
        "/opt/tab\there/orvane",
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        const QString path = dir.filePath(QStringLiteral("entry.desktop"));
        ASSERT_TRUE(desktop_entry::write(path, {QStringLiteral("Orvane"), QString(), {program}}));
        const std::optional<QString> exec = desktop_entry::readValue(path, QStringLiteral("Exec"));
        ASSERT_TRUE(exec);
        EXPECT_EQ(desktop_entry::execArguments(*exec), QStringList{program});
        EXPECT_EQ(desktop_entry::readValue(path, QStringLiteral("Type")), QStringLiteral("Application"));
    }
}

// The quoting rules spelled out: a plain path stays bare, a reserved
// character quotes the whole argument, a literal backslash takes four.
TEST(DesktopEntryTest, ExecTextOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/orvane", "Exec=/usr/bin/orvane"},
        {"/a b/orvane", "Exec=\"/a b/orvane\""},
        {"/a\\b/orvane", "Exec=\"/a\\\\\\\\b/orvane\""},
        {"/a$b/orvane", "Exec=\"/a\\\\$b/orvane\""},
        {"/50%/orvane", "Exec=/50%%/orvane"},
    };
    for (const auto& [program, line] : cases) {
        SCOPED_TRACE(program.toStdString());
        const QString path = dir.filePath(QStringLiteral("entry.desktop"));
        ASSERT_TRUE(desktop_entry::write(path, {QStringLiteral("Orvane"), QString(), {program}}));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).split(u'\n').contains(line));
    }
}

TEST(DesktopEntryTest, ExecArgumentsAsTheDesktopReadsThem)
{
    const std::pair<QString, std::optional<QStringList>> cases[] = {
        {"orvane", QStringList{"orvane"}},
        {"/usr/bin/orvane %U", QStringList{"/usr/bin/orvane"}},
        {"  \"/a b/orvane\"   --flag  ", QStringList{"/a b/orvane", "--flag"}},
        {"\"/a \\\"q\\\"/orvane\"", QStringList{"/a \"q\"/orvane"}},
        {"/usr/bin/env A=1 orvane", QStringList{"/usr/bin/env", "A=1", "orvane"}},
        {"\"/never/closed", std::nullopt},
        {"", QStringList{}},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(desktop_entry::execArguments(value), expected);
    }
}

// Only the [Desktop Entry] group counts; comments and other groups do not.
TEST(DesktopEntryTest, ReadsTheMainGroupOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = writeFile(dir, "a.desktop",
                                   "# Exec=/wrong/comment\n"
                                   "[Desktop Action New]\nExec=/wrong/action\n"
                                   "[Desktop Entry]\nName=A\nExec = /right/one\nExec=/second\n");
    EXPECT_EQ(desktop_entry::readValue(path, QStringLiteral("Exec")), QStringLiteral("/right/one"));
    EXPECT_EQ(desktop_entry::readValue(path, QStringLiteral("Comment")), std::nullopt);
    EXPECT_EQ(desktop_entry::readValue(dir.filePath("missing.desktop"), QStringLiteral("Exec")),
              std::nullopt);
}
