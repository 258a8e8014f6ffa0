// The stored links and the re-derivation of the in-memory links from them.
#include "controller_fixture.h"
#include "core/stored_links_text.h"

#include <QSettings>

namespace {
constexpr std::int64_t kA = 0xA01; // "1a000000"
constexpr std::int64_t kB = 0xB02; // "2b000000"
constexpr std::int64_t kC = 0xC03; // "3c000000"

QMap<QString, QString> storedMap()
{
    QMap<QString, QString> map;
    parseStoredLinks(settings::readString(settings::SensorDisplayMapList), map);
    return map;
}
} // namespace

using StoredLinksTest = ControllerTest;

// Each case: stored text before, displays attached, sensors registered in
// order; then which display each sensor holds and what is stored.
TEST_F(StoredLinksTest, Rederivation)
{
    struct Case {
        const char* name;
        QString storedBefore;
        QList<std::uint32_t> displays;
        QList<std::int64_t> sensors;
        QList<std::uint32_t> linked; // per sensor, 0 = unlinked
        QMap<QString, QString> storedAfter;
    };
    const Case cases[] = {
        {"first sensor takes the first display", "", {11, 22}, {kA}, {11}, {{"1a000000", "11"}}},
        {"second sensor takes the next free display",
         "",
         {11, 22},
         {kA, kB},
         {11, 22},
         {{"1a000000", "11"}, {"2b000000", "22"}}},
        {"stored link is used as stored", "1a000000=22", {11, 22}, {kA}, {22}, {{"1a000000", "22"}}},
        {"a display claimed by an absent sensor is not given away",
         "9f000000=11",
         {11, 22},
         {kA},
         {22},
         {{"9f000000", "11"}, {"1a000000", "22"}}},
        {"every display claimed: new sensor stays unlinked, nothing stored",
         "9f000000=11#8e000000=22",
         {11, 22},
         {kA},
         {0},
         {{"9f000000", "11"}, {"8e000000", "22"}}},
        {"two sensors one display: the earlier keeps it, the later gets no other",
         "1a000000=11#2b000000=11",
         {11, 22},
         {kA, kB},
         {11, 0},
         {{"1a000000", "11"}, {"2b000000", "11"}}},
        {"stored display absent: sensor waits although others are free",
         "1a000000=33",
         {11, 22},
         {kA},
         {0},
         {{"1a000000", "33"}}},
        {"two new sensors, one free display",
         "9f000000=11",
         {11, 22},
         {kA, kB},
         {22, 0},
         {{"9f000000", "11"}, {"1a000000", "22"}}},
        {"empty display part counts as no stored link", "1a000000=", {11}, {kA}, {11}, {{"1a000000", "11"}}},
        {"display number of 2^31 and above is stored negative",
         "",
         {0x80000001u},
         {kA},
         {0x80000001u},
         {{"1a000000", "-2147483647"}}},
        {"no displays", "", {}, {kA}, {0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.storedBefore);
        makeController();
        attach(c.displays);
        for (qsizetype i = 0; i < c.sensors.size(); ++i)
            controller->CreateSensorDevice(sensor(c.sensors[i], static_cast<std::uint32_t>(i + 1)));
        for (qsizetype i = 0; i < c.sensors.size(); ++i)
            EXPECT_EQ(linkedNumber(c.sensors[i]), c.linked[i]) << "sensor " << i;
        EXPECT_EQ(storedMap(), c.storedAfter);
        expectLinksConsistent();
    }
}

TEST_F(StoredLinksTest, DisplayThatComesBackIsLinkedAgain)
{
    attach({11, 22});
    controller->CreateSensorDevice(sensor(kA, 1));
    controller->CreateSensorDevice(sensor(kB, 2));
    ASSERT_EQ(linkedNumber(kB), 22u);

    attach({11}); // the second monitor is unplugged
    EXPECT_EQ(linkedNumber(kB), 0u);
    EXPECT_EQ(linkedNumber(kA), 11u);
    // A newcomer does not take the absent display's place: it is claimed.
    controller->CreateSensorDevice(sensor(kC, 3));
    EXPECT_EQ(linkedNumber(kC), 0u);

    attach({11, 22});
    EXPECT_EQ(linkedNumber(kB), 22u);
    EXPECT_EQ(linkedNumber(kC), 0u);
    expectLinksConsistent();
}

TEST_F(StoredLinksTest, LinksSurviveARestart)
{
    attach({11, 22});
    controller->CreateSensorDevice(sensor(kA, 1));
    controller->CreateSensorDevice(sensor(kB, 2));

    makeController();
    attach({11, 22});
    // The other sensor reports first this time; each still gets its own display.
    controller->CreateSensorDevice(sensor(kB, 1));
    controller->CreateSensorDevice(sensor(kA, 2));
    EXPECT_EQ(linkedNumber(kA), 11u);
    EXPECT_EQ(linkedNumber(kB), 22u);
}

TEST_F(StoredLinksTest, SetOneLinkReplacesOnlyThatSensor)
{
    store("  a0=1#b0=2#junk#c0=1=2\n");
    EXPECT_TRUE(controller->SetSensorMappedDisplayIDString("a0", "7"));
    EXPECT_EQ(storedMap(), (QMap<QString, QString>{{"a0", "7"}, {"b0", "2"}}));
    // An empty display is written as "b0=" and reads back as no link.
    controller->SetSensorMappedDisplayIDString("b0", "");
    EXPECT_TRUE(stored().contains("b0="));
    EXPECT_EQ(storedMap(), (QMap<QString, QString>{{"a0", "7"}}));

    controller->SetSavedSensorDisplayListMap({});
    EXPECT_EQ(stored(), "");
}

TEST_F(StoredLinksTest, StoredTextIsWrittenToTheSettingsFile)
{
    attach({11});
    controller->CreateSensorDevice(sensor(kA, 1));
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Kelvora/Orvane.conf";
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    const QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value("SensorDisplayMapList").toString(), "1a000000=11");
}

TEST_F(StoredLinksTest, DisplayIndexByDisplayId)
{
    EXPECT_EQ(controller->GetDisplayIndexByDisplayID("11"), -1); // empty table
    attach({11, 0x80000000u, 22});
    const std::pair<const char*, std::int32_t> cases[] = {
        {"11", 0}, {"22", 2}, {" 22", 2}, {"-2147483648", 1}, {"33", -1}, {"abc", -1}, {"", -1},
    };
    for (const auto& [text, index] : cases)
        EXPECT_EQ(controller->GetDisplayIndexByDisplayID(text), index) << '"' << text << '"';
}
