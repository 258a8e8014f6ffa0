// Start at login against real autostart files: each test has its own
// XDG_CONFIG_HOME and a tree of stand-in programs under a path with a space.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/controller/view_controller.h"
#include "launch_test_support.h"
#include "qt_printers.h"
#include "recording_alert_presenter.h"
#include "settings/login_helper_registration.h"

class LaunchAtLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_tree.isValid());
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        ViewController::Platform platform;
        platform.alertPresenter = &alerts;
        platform.loginPrograms = m_tree.programs();
        controller = std::make_unique<ViewController>(platform);
    }

    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_savedConfigHome); }

    QString orvane() const { return m_tree.programs().orvane; }
    QString helper() const { return m_tree.programs().helper; }

    // An entry whose Exec runs program, written as someone else might.
    void writeEntry(const QString& name, const QString& program)
    {
        ASSERT_TRUE(QDir().mkpath(autostartFolderPath()));
        ASSERT_TRUE(desktop_entry::write(autostartFile(name), {name, QString(), {program, "--x"}}));
    }

    QStringList autostartNames() const
    {
        return QDir(autostartFolderPath()).entryList(QDir::Files, QDir::Name);
    }

    RecordingAlertPresenter alerts;
    std::unique_ptr<ViewController> controller;

private:
    QTemporaryDir m_config;
    StandInTree m_tree;
    QByteArray m_savedConfigHome;
};

TEST_F(LaunchAtLoginTest, EnableWritesBothEntries)
{
    ASSERT_TRUE(orvane().contains(u' '));
    EXPECT_EQ(controller->currentAppIsLaunchesAtStartup(), 0);
    EXPECT_EQ(controller->setCurrentAppLaunchesAtStartup(1), 1);

    EXPECT_EQ(autostartNames(), (QStringList{kHelperEntry, kOrvaneEntry}));
    EXPECT_EQ(login_helper::entryPath(), autostartFile(kHelperEntry));
    EXPECT_EQ(execProgramOf(autostartFile(kOrvaneEntry)), orvane());
    EXPECT_EQ(execProgramOf(autostartFile(kHelperEntry)), helper());
    for (const QString& name : {kOrvaneEntry, kHelperEntry}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = autostartFile(name);
        EXPECT_EQ(desktop_entry::readValue(file, "Type"), QStringLiteral("Application"));
        EXPECT_FALSE(desktop_entry::readValue(file, "Name").value_or(QString()).isEmpty());
        // The path with its space is quoted whole, not split and not left to a shell.
        EXPECT_TRUE(desktop_entry::readValue(file, "Exec").value_or(QString()).startsWith(u'"'));
    }
    // Once the package is gone the session skips the entries.
    EXPECT_EQ(desktop_entry::readValue(autostartFile(kOrvaneEntry), "TryExec"), orvane());
    EXPECT_EQ(desktop_entry::readValue(autostartFile(kHelperEntry), "TryExec"), helper());
    EXPECT_EQ(controller->currentAppIsLaunchesAtStartup(), 1);
    EXPECT_TRUE(alerts.alerts.isEmpty());

    // Once more changes nothing: still one entry of each.
    EXPECT_EQ(controller->setCurrentAppLaunchesAtStartup(1), 1);
    EXPECT_EQ(autostartNames(), (QStringList{kHelperEntry, kOrvaneEntry}));
}

// The default place is ~/.config/autostart; a relative XDG_CONFIG_HOME is ignored.
TEST_F(LaunchAtLoginTest, AutostartFolderFollowsTheXdgRules)
{
    const QString home = QDir::homePath();
    for (const QByteArray& value : {QByteArray(), QByteArray("relative/config")}) {
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(autostartFolderPath(), home + "/.config/autostart");
    }
}

TEST_F(LaunchAtLoginTest, HelperFailsButTheListWorks)
{
    // A folder where the helper's entry belongs: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(autostartFile(kHelperEntry)));
    EXPECT_EQ(controller->setCurrentAppLaunchesAtStartup(1), 1);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    EXPECT_EQ(execProgramOf(autostartFile(kOrvaneEntry)), orvane());
}

TEST_F(LaunchAtLoginTest, HelperWorksButTheListFails)
{
    // The helper counts on its own even when Orvane's entry is unreadable.
    ASSERT_TRUE(QDir().mkpath(autostartFile(kOrvaneEntry)));
    EXPECT_EQ(controller->setCurrentAppLaunchesAtStartup(1), 1);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    EXPECT_EQ(controller->currentAppIsLaunchesAtStartup(), 0);
}

TEST_F(LaunchAtLoginTest, BothWaysFailShowOneAlert)
{
    // A file where the autostart folder belongs: nothing can go in, even as root.
    QFile blocker(autostartFolderPath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocker).absolutePath()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_EQ(controller->setCurrentAppLaunchesAtStartup(1), 0);
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].messageText, QStringLiteral("错误提示"));
    EXPECT_EQ(alerts.alerts[0].informativeText,
              QStringLiteral("设置登录自动启动失败！请在Dock栏右键点击应用然后“选项-》登录时打开"));
    EXPECT_EQ(alerts.alerts[0].buttonTitle, QStringLiteral("确定"));

    // Turning it off in the same place succeeds: nothing of Orvane's is there.
    EXPECT_EQ(controller->setCurrentAppLaunchesAtStartup(0), 1);
    EXPECT_EQ(alerts.alerts.size(), 1);
}

// A helper that is not where Orvane expects it gets no entry that would start nothing.
TEST_F(LaunchAtLoginTest, MissingHelperGetsNoEntry)
{
    ASSERT_TRUE(QFile::remove(helper()));
    EXPECT_EQ(controller->setCurrentAppLaunchesAtStartup(1), 1); // the list still works
    EXPECT_EQ(autostartNames(), QStringList{kOrvaneEntry});
}

TEST_F(LaunchAtLoginTest, DisableRemovesEveryEntryOfOrvanesAndNothingElse)
{
    ASSERT_EQ(controller->setCurrentAppLaunchesAtStartup(1), 1);
    writeEntry("orvane-by-hand.desktop", orvane());
    writeEntry("helper-by-hand.desktop", helper());
    // Programs beside Orvane's whose paths only start with Orvane's are not Orvane's.
    writeEntry("orvane-sim.desktop", orvane() + "-sim");
    const QString sibling = QFileInfo(orvane()).absolutePath() + "/orvane-sim-sensor";
    QFile siblingProgram(sibling);
    ASSERT_TRUE(siblingProgram.open(QIODevice::WriteOnly));
    siblingProgram.close();
    ASSERT_TRUE(siblingProgram.setPermissions(siblingProgram.permissions() | QFile::ExeOwner));
    writeEntry("zenta-sim.desktop", sibling);
    writeEntry("other.desktop", "/usr/bin/true");
    // A bare program name is looked up in PATH, as the desktop would.
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFileInfo(orvane()).absolutePath().toLocal8Bit() + ':' + savedPath);
    writeEntry("bare-name.desktop", "orvane");
    ASSERT_TRUE(QDir().mkpath(autostartFolderPath()));
    QFile broken(autostartFile("broken.desktop"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("[Desktop Entry]\nExec=\"" + orvane().toUtf8() + "\n"); // unclosed quote
    broken.close();

    EXPECT_EQ(controller->setCurrentAppLaunchesAtStartup(0), 1);
    qputenv("PATH", savedPath);
    EXPECT_EQ(autostartNames(),
              (QStringList{"broken.desktop", "orvane-sim.desktop", "other.desktop", "zenta-sim.desktop"}));
    EXPECT_EQ(controller->currentAppIsLaunchesAtStartup(), 0);
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

TEST_F(LaunchAtLoginTest, DisableCountsTheListWhenTheHelperEntryStays)
{
    ASSERT_EQ(controller->setCurrentAppLaunchesAtStartup(1), 1);
    // A folder named like the helper's entry cannot be removed as a file; Orvane's entry can.
    ASSERT_TRUE(QFile::remove(autostartFile(kHelperEntry)));
    ASSERT_TRUE(QDir().mkpath(autostartFile(kHelperEntry)));
    EXPECT_EQ(controller->setCurrentAppLaunchesAtStartup(0), 1);
    EXPECT_EQ(controller->currentAppIsLaunchesAtStartup(), 0);
}
