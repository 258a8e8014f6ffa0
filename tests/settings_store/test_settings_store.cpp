// The settings store when its file cannot be used: every failure here really
// fails as root (a file where the folder should be, a folder where the file
// should be, a full file system), is reported once, and loses nothing.
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>

#include "core/process_values.h"
#include "file_modes_obeyed.h"
#include "core/controller/view_controller.h"
#include "settings/device_key_setting.h"
#include "settings/settings_store.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "status/error_msg_maner.h"

namespace {

QString folder() { return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kelvora"); }
QString file() { return folder() + QStringLiteral("/Orvane.conf"); }

// What the file itself holds, read apart from the store.
QVariant inFile(const char* key)
{
    const QSettings raw(file(), QSettings::IniFormat);
    return raw.value(QLatin1String(key));
}

// Puts text into the settings file as a hand or a fault left it.
void writeSettingsFile(const QByteArray& text)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    QFile edited(file());
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(edited.write(text), text.size());
}

class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        process::setErrorMsgManer(&m_errors);
        m_errors.MyIni();
        QDir(folder()).removeRecursively();
        QFile::remove(folder());
        m_log.install();
    }
    void TearDown() override
    {
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
        process::setErrorMsgManer(nullptr);
    }

    bool hasError(int code) const { return m_errors.errorMsgMapTable().contains(QString::number(code)); }
    QString errorText(int code) const { return m_errors.errorMsgMapTable().value(QString::number(code)); }

    ErrorMsgManer m_errors;
    QString m_mounted;
    // The settings store's warnings of this test.
    QStringList warnings() const { return m_log.of("orvane.settings", LogCapture::Level::Warning); }
    LogCapture m_log;
};

enum class Breakage { KelvoraIsAFile, ConfIsAFolder, DiskFull, ReadOnlyFolder };

struct BreakCase {
    const char* name;
    Breakage breakage;
    const char* reason; // what the log line says is wrong
};

// Printed by name in test output, not as the struct's bytes.
void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class UnusableStoreTest : public SettingsStoreTest, public testing::WithParamInterface<BreakCase> {
protected:
    // Breaks the store as the case says; false (with a reason) when it cannot here.
    bool breakStore(QString& whyNot)
    {
        switch (GetParam().breakage) {
        case Breakage::KelvoraIsAFile: {
            QFile blocker(folder());
            return blocker.open(QIODevice::WriteOnly);
        }
        case Breakage::ConfIsAFolder: return QDir().mkpath(file());
        case Breakage::DiskFull: {
            if (!QDir().mkpath(folder()))
                return false;
            if (::mount("tmpfs", QFile::encodeName(folder()).constData(), "tmpfs", 0, "size=8k") != 0) {
                whyNot =
                    QStringLiteral("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(strerror(errno));
                return false;
            }
            m_mounted = folder();
            QFile filler(folder() + QStringLiteral("/filler"));
            if (!filler.open(QIODevice::WriteOnly))
                return false;
            const QByteArray block(1024, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            return true;
        }
        case Breakage::ReadOnlyFolder:
            m_modes = std::make_unique<FileModesObeyed>();
            if (!*m_modes) {
                whyNot = QStringLiteral("cannot give up root's right to ignore file modes");
                return false;
            }
            return QDir().mkpath(folder()) &&
                   QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);
        }
        return false;
    }

    void mendStore()
    {
        switch (GetParam().breakage) {
        case Breakage::KelvoraIsAFile: QFile::remove(folder()); break;
        case Breakage::ConfIsAFolder: QDir(file()).removeRecursively(); break;
        case Breakage::DiskFull: QFile::remove(folder() + QStringLiteral("/filler")); break;
        case Breakage::ReadOnlyFolder:
            QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            break;
        }
    }

    void TearDown() override
    {
        m_modes.reset();
        SettingsStoreTest::TearDown();
    }

    std::unique_ptr<FileModesObeyed> m_modes;
};

TEST_P(UnusableStoreTest, IsReportedOnceKeptInMemoryAndWrittenAgainOnceItCan)
{
    QString whyNot;
    if (!breakStore(whyNot)) {
        if (!whyNot.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        FAIL() << "could not break the store";
    }

    settings::write(settings::SensorDisplayMapList, QStringLiteral("1a000000=11"));
    settings::write(settings::MinMe, true);
    EXPECT_EQ(settings::readString(settings::SensorDisplayMapList), QStringLiteral("1a000000=11"));
    EXPECT_TRUE(settings::readBool(settings::MinMe));

    ASSERT_EQ(warnings().size(), 1) << warnings().join('\n').toStdString();
    EXPECT_TRUE(warnings().front().contains(file())) << warnings().front().toStdString();
    EXPECT_TRUE(warnings().front().contains(QLatin1String(GetParam().reason)))
        << warnings().front().toStdString();
    ASSERT_TRUE(hasError(error_code::SettingsUnavailable));
    EXPECT_TRUE(errorText(error_code::SettingsUnavailable).contains(file()))
        << errorText(error_code::SettingsUnavailable).toStdString();

    mendStore();
    settings::write(settings::DisableSensor, true);
    EXPECT_EQ(inFile("SensorDisplayMapList").toString(), QStringLiteral("1a000000=11"));
    EXPECT_TRUE(inFile("SystemSetting_minMe").toBool());
    EXPECT_TRUE(inFile("SystemSetting_disableSensor").toBool());
    EXPECT_FALSE(hasError(error_code::SettingsUnavailable));
    EXPECT_EQ(warnings().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Breakages, UnusableStoreTest,
    testing::Values(BreakCase{"KelvoraIsAFile", Breakage::KelvoraIsAFile, "Kelvora is a file, not a folder"},
                    BreakCase{"ConfIsAFolder", Breakage::ConfIsAFolder, "(it is a folder)"},
                    BreakCase{"DiskFull", Breakage::DiskFull, "No space left on device"},
                    BreakCase{"ReadOnlyFolder", Breakage::ReadOnlyFolder, "Permission denied"}),
    [](const testing::TestParamInfo<BreakCase>& breakCase) { return std::string(breakCase.param.name); });

// A file the store cannot read at all is said as well, once.
TEST_F(SettingsStoreTest, UnreadableFileIsReportedOnce)
{
    ASSERT_TRUE(QDir().mkpath(file()));
    EXPECT_FALSE(settings::readBool(settings::MinMe));
    EXPECT_EQ(settings::readString(settings::SensorDisplayMapList), QString());
    EXPECT_EQ(warnings().size(), 1) << warnings().join('\n').toStdString();
    EXPECT_TRUE(hasError(error_code::SettingsUnavailable));
    QDir(file()).removeRecursively();
    settings::write(settings::MinMe, false);
    EXPECT_FALSE(hasError(error_code::SettingsUnavailable));
}

// A file that cannot be read when the settings load at start is in the status
// line once the window's controller is up.
TEST_F(SettingsStoreTest, UnreadableFileAtStartShowsInTheStatusLine)
{
    ASSERT_TRUE(QDir().mkpath(file()));
    ViewController controller{ViewController::Platform{}};
    controller.viewDidLoad();
    const auto table = process::errorMsgManer()->errorMsgMapTable();
    EXPECT_TRUE(table.contains(QString::number(error_code::SettingsUnavailable)));
    QDir(file()).removeRecursively();
    settings::write(settings::MinMe, false);
    EXPECT_FALSE(process::errorMsgManer()->errorMsgMapTable().contains(
        QString::number(error_code::SettingsUnavailable)));
}

// Junk lines, a broken section header and random bytes: reported once, every
// key that can be read is kept, and the next save writes a clean file.
TEST_F(SettingsStoreTest, DamagedFileIsReportedOnceAndItsReadableKeysKept)
{
    writeSettingsFile("[General]\nSystemSetting_minMe=true\nno equals sign here\n[Gener\n"
                      "SensorDisplayMapList=1a000000=11\n\x01\x02\xff\xfe junk\n");

    EXPECT_TRUE(settings::readBool(settings::MinMe));
    EXPECT_EQ(settings::readString(settings::SensorDisplayMapList), QStringLiteral("1a000000=11"));
    EXPECT_EQ(settings::readString(settings::SensorDisplayMapList), QStringLiteral("1a000000=11"));
    ASSERT_EQ(warnings().size(), 1) << warnings().join('\n').toStdString();
    EXPECT_TRUE(warnings().front().contains(file()));
    EXPECT_TRUE(hasError(error_code::SettingsDamaged));

    settings::write(settings::DisableSensor, true);
    const QSettings raw(file(), QSettings::IniFormat);
    EXPECT_EQ(raw.status(), QSettings::NoError);
    QStringList keys = raw.allKeys();
    keys.sort();
    EXPECT_EQ(keys,
              QStringList({"SensorDisplayMapList", "SystemSetting_disableSensor", "SystemSetting_minMe"}));
    EXPECT_EQ(warnings().size(), 1);
}

// A damaged file whose other sections hold keys named like Orvane's: only the
// keys of Orvane's own section (or of one whose header broke) are kept.
TEST_F(SettingsStoreTest, RepairKeepsNoKeyOfAnotherSection)
{
    writeSettingsFile("[General]\nSystemSetting_minMe=true\n[Gener\nSensorDisplayMapList=1a000000=11\n"
                      "[Other]\nSystemSetting_disableSensor=true\nSystemSetting_auto_run=true\n");

    EXPECT_TRUE(settings::readBool(settings::MinMe));
    EXPECT_FALSE(settings::readBool(settings::DisableSensor));
    EXPECT_FALSE(settings::readBool(settings::AutoRun));
    EXPECT_EQ(settings::readString(settings::SensorDisplayMapList), QStringLiteral("1a000000=11"));
    EXPECT_TRUE(hasError(error_code::SettingsDamaged));
}

// A hand-edited text with a comma, left unquoted, reads back as it was written.
TEST_F(SettingsStoreTest, UnquotedCommaTextReadsBackAsText)
{
    struct Case {
        const char* key;
        const char* line;
        const char* text;
    };
    const Case cases[] = {
        {"SensorDisplayMapList", "SensorDisplayMapList=1a000000=11,2b000000=12", "1a000000=11,2b000000=12"},
        {"DeviceKey", "DeviceKey=00112233445566778899AABBCCDDEEFF,", "00112233445566778899AABBCCDDEEFF,"},
        {"ServiceHost", "ServiceHost=https://a.example,b", "https://a.example,b"},
        // A blank after the comma, a semicolon (a comment to QSettings), both, blanks around.
        {"BLEDeviceList", "BLEDeviceList=AA:BB=Zenta, desk#CC:DD=Zenta 2", "AA:BB=Zenta, desk#CC:DD=Zenta 2"},
        {"ChatPageUrl", "ChatPageUrl=https://chat.example/a;b=1", "https://chat.example/a;b=1"},
        {"ServiceHost", "ServiceHost = https://a.example/x;y, z ", "https://a.example/x;y, z"},
    };
    const settings::Key* keys[] = {&settings::SensorDisplayMapList, &settings::DeviceKey,
                                   &settings::ServiceHost,          &settings::BLEDeviceList,
                                   &settings::ChatPageUrl,          &settings::ServiceHost};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        writeSettingsFile(QByteArray("[General]\n") + cases[i].line + "\n");
        EXPECT_EQ(settings::readString(*keys[i]), QString::fromLatin1(cases[i].text)) << cases[i].key;
    }
}

} // namespace
