// Stored lists as a person edits them in the settings file: blanks, quotes,
// upper-case IDs and pieces that cannot be read. Each readable piece counts,
// each unreadable one is said once, and the next write keeps every sensor's
// entry in the form Orvane writes.
#include <QDateTime>
#include <QDir>
#include <QSettings>

#include "controller_fixture.h"
#include "core/mounting_offsets.h"
#include "core/sensor_commands.h"
#include "log_capture.h"

namespace {
constexpr std::int64_t kA = 0xA01; // "1a000000"
constexpr std::int64_t kB = 0xB02; // "2b000000"

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kelvora/Orvane.conf");
}

class HandEditedListsTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_log.install();
    }
    void TearDown() override
    {
        ControllerTest::TearDown();
        settings::write(settings::SensorMountingOffsetList, QString());
        mounting::forgetCached();
    }

    // The settings file as a hand left it: these lines under [General].
    static void editFile(const QByteArray& lines)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile()).absolutePath()));
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\n" + lines + "\n");
        file.flush();
        // An edit by hand comes long after Orvane's last write; QSettings takes a
        // file of the same size and time for the one it read.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        file.close();
        mounting::forgetCached();
    }

    // What the file holds under key, read apart from Orvane's store.
    static QString inFile(const char* key)
    {
        const QSettings file(settingsFile(), QSettings::IniFormat);
        return file.value(QLatin1String(key)).toString();
    }

    // The warnings that name piece.
    QStringList warningsAbout(const QString& piece) const
    {
        QStringList found;
        for (const QString& line : m_log.of("orvane.settings", LogCapture::Level::Warning))
            if (line.contains(QStringLiteral("\"%1\"").arg(piece)))
                found.append(line);
        return found;
    }

    LogCapture m_log;
};

TEST_F(HandEditedListsTest, LinksWithBlanksAndUpperCaseAreReadAndKept)
{
    editFile("SensorDisplayMapList=1A000000 = 22 # 2b000000=\\\"11\\\" # 9F000000 = 33 # =44 # junk");
    makeController();
    attach({11, 22});
    controller->CreateSensorDevice(sensor(kA, 1));
    controller->CreateSensorDevice(sensor(kB, 2));
    attach({11, 22, 33}); // one more re-derivation: nothing is said twice
    EXPECT_EQ(linkedNumber(kA), 22u);
    EXPECT_EQ(linkedNumber(kB), 11u);
    EXPECT_EQ(warningsAbout("=44").size(), 1) << m_log.lines().join('\n').toStdString();
    EXPECT_EQ(warningsAbout("junk").size(), 1);
    EXPECT_TRUE(warningsAbout("=44").value(0).contains("sensor ID is empty"));

    // Typed in upper case: found, and the next write keeps the absent sensor's entry.
    EXPECT_EQ(controller->linkSensor(QStringLiteral(" 1A000000 "), 11), SensorCommandResult::Done);
    EXPECT_EQ(linkedNumber(kA), 11u);
    EXPECT_EQ(inFile("SensorDisplayMapList"), "1a000000=11#2b000000=22#9f000000=33");
}

TEST_F(HandEditedListsTest, MountingOffsetsWithQuotesBlanksAndUpperCase)
{
    editFile("SensorMountingOffsetList=\\\"1A000000=180\\\"#2b000000 = 90#=90#3C000000=45#7d000000=ninety");
    EXPECT_EQ(mounting::offsetOf(sensorIdString(kA)), 180);
    EXPECT_EQ(mounting::offsetOf(sensorIdString(kB)), 90);
    EXPECT_EQ(warningsAbout("=90").size(), 1) << m_log.lines().join('\n').toStdString();
    EXPECT_EQ(warningsAbout("7d000000=ninety").size(), 1);
    EXPECT_TRUE(m_log.contains("mounting offset 45 of sensor 3c000000 is no quarter turn"));

    attach({11});
    controller->CreateSensorDevice(sensor(kA, 1));
    EXPECT_EQ(setSensorMountingOffset(*controller, QStringLiteral("1A000000"), 270),
              SensorCommandResult::Done);
    // Written whole as Orvane writes it: the absent sensor's offset is still there.
    EXPECT_EQ(inFile("SensorMountingOffsetList"), "1a000000=270#2b000000=90");
    mounting::forgetCached();
    EXPECT_EQ(mounting::offsetOf(sensorIdString(kA)), 270);
}
TEST_F(HandEditedListsTest, SavedBleListSaysWhatItCannotRead)
{
    editFile("BLEDeviceList=AA:BB:CC:DD:EE:01=Zenta-1#AA:BB:CC:DD:EE:02#AA:BB:CC:DD:EE:03=Ze=nta");
    makeController(); // reads the list at start
    BLEDeviceItemList list;
    controller->GetSavedBleDeviceList(list);
    controller->GetSavedBleDeviceList(list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).deviceUUID, "AA:BB:CC:DD:EE:01");
    EXPECT_EQ(warningsAbout("AA:BB:CC:DD:EE:02").size(), 1) << m_log.lines().join('\n').toStdString();
    EXPECT_EQ(warningsAbout("AA:BB:CC:DD:EE:03=Ze=nta").size(), 1);
}
} // namespace
