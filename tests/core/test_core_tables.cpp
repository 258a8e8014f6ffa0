// The pure rules: orientation code -> value -> angle -> request options, the
// sensor and display ID strings, the stored-links text and the edition words.
#include <gtest/gtest.h>

#include "core/edition_table.h"
#include "core/orientation_table.h"
#include "core/sensor_id.h"
#include "core/stored_links_text.h"
#include "qt_printers.h"

TEST(OrientationTable, CodeToValueToAngleToOptions)
{
    struct Case {
        std::uint8_t code;
        std::int32_t value;
        std::int32_t angle;
        std::uint32_t options;
    };
    const Case cases[] = {
        {1, 3, 180, 0x00600400u}, {2, 2, 90, 0x00300400u}, {3, 4, 270, 0x00500400u},   {4, 1, 0, 0x00000400u},
        {0, 0, 0, 0x00000400u},   {5, 5, 0, 0x00000400u},  {255, 255, 0, 0x00000400u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int{c.code});
        const std::int32_t value = orientationValueForCode(c.code);
        EXPECT_EQ(value, c.value);
        const std::int32_t angle = angleForRotationIndex(value - 1);
        EXPECT_EQ(angle, c.angle);
        EXPECT_EQ(rotationRequestOptions(angle), c.options);
    }
}

TEST(OrientationTable, OptionsForUnusualAngles)
{
    const std::pair<std::int64_t, std::uint32_t> cases[] = {
        {360, 0x00000400u},
        {450, 0x00300400u},
        {45, 0x00000400u},
        {-90, 0x00500400u},
    };
    for (const auto& [angle, options] : cases)
        EXPECT_EQ(rotationRequestOptions(angle), options) << angle;
}

TEST(SensorId, BytesLeastSignificantFirstWithoutLeadingZeros)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {0xA01, "1a000000"},
        {0, "00000000"},
        {0x00FFEEDDCCBBAA99, "99aabbccddeeff0"},
        {static_cast<std::int64_t>(0xFF00000000000010ull), "10000000ff"},
        {0x2301, "123000000"}, // 01 23 ...: same start as 12 03 below
        {0x0312, "123000000"},
    };
    for (const auto& [uid, text] : cases)
        EXPECT_EQ(sensorIdString(uid), QString::fromLatin1(text)) << std::hex << uid;
}

TEST(DisplayId, WrittenSignedAndReadBack)
{
    EXPECT_EQ(displayIdString(7), "7");
    EXPECT_EQ(displayIdString(0x80000000u), "-2147483648");
    EXPECT_EQ(displayIdString(0xFFFFFFFFu), "-1");

    const std::pair<const char*, std::int32_t> reads[] = {
        {"42", 42},
        {"  -17", -17},
        {"+5", 5},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483648LL},
        {"\t\n3", 3},
        {"- 3", 0},
    };
    for (const auto& [text, value] : reads)
        EXPECT_EQ(leadingInt32(QString::fromLatin1(text)), value) << '"' << text << '"';
}

// Each case: the text as a hand may have left it, the items read, and the
// pieces that are said to be unreadable.
TEST(StoredLinksText, Parse)
{
    struct Case {
        const char* name;
        QString text;
        StoredLinkMap expected;
        QStringList unreadable;
    };
    const Case cases[] = {
        {"empty", "", {}, {}},
        {"only white space", " \n\t ", {}, {}},
        {"one item", "1a000000=5", {{"1a000000", "5"}}, {}},
        {"surrounding spaces and line end", "  a0=1#b0=2\r\n", {{"a0", "1"}, {"b0", "2"}}, {}},
        {"empty display part is no link, silently", "a0=#b0=2", {{"b0", "2"}}, {}},
        {"two equals", "a0=1=2#b0=2", {{"b0", "2"}}, {"a0=1=2"}},
        {"no equals", "a0#b0=2", {{"b0", "2"}}, {"a0"}},
        {"empty pieces", "#a0=1##b0=2#", {{"a0", "1"}, {"b0", "2"}}, {}},
        {"negative display numbers", "a0=-2147483648#b0=-1", {{"a0", "-2147483648"}, {"b0", "-1"}}, {}},
        {"later piece wins", "a0=1#a0=3", {{"a0", "3"}}, {}},
        {"blanks around = and #",
         "1a000000 = 90 # 2b000000=\t180 ",
         {{"1a000000", "90"}, {"2b000000", "180"}},
         {}},
        {"upper-case ID", "1A000000=180", {{"1a000000", "180"}}, {}},
        {"upper and lower case: one sensor, the later wins",
         "1a000000=1#1A000000=2",
         {{"1a000000", "2"}},
         {}},
        {"quotes around a piece",
         "\"1a000000=180\"#'2b000000=90'",
         {{"1a000000", "180"}, {"2b000000", "90"}},
         {}},
        {"quotes around each part", "\"1a000000\" = \"180\"", {{"1a000000", "180"}}, {}},
        {"empty ID", "=90#a0=1", {{"a0", "1"}}, {"=90"}},
        {"blank ID", " =5", {}, {"=5"}},
        {"ID no sensor can have",
         "x=5#1a0000001a0000001=5#1a-0=5",
         {},
         {"x=5", "1a0000001a0000001=5", "1a-0=5"}},
        {"value that is no number", "a0=abc#b0=1.5", {}, {"a0=abc", "b0=1.5"}},
        {"a lone =", "=", {}, {"="}},
        {"no display for a sensor ID that cannot be", "x=#a0=", {}, {"x="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredLinkMap map;
        settings::UnreadablePieces unreadable;
        parseStoredLinks(c.text, map, &unreadable);
        EXPECT_EQ(map, c.expected);
        QStringList pieces;
        for (const auto& p : unreadable) {
            pieces.append(p.piece);
            EXPECT_FALSE(p.why.isEmpty()) << p.piece.toStdString();
        }
        EXPECT_EQ(pieces, c.unreadable);
    }
}

TEST(StoredLinksText, ParseAddsToWhatTheMapHolds)
{
    StoredLinkMap map{{"keep", "9"}, {"a0", "old"}};
    parseStoredLinks("a0=1", map);
    EXPECT_EQ(map, (StoredLinkMap{{"keep", "9"}, {"a0", "1"}}));
}

TEST(StoredLinksText, FormatAndRoundTrip)
{
    EXPECT_EQ(formatStoredLinks({}), "");
    EXPECT_EQ(formatStoredLinks({{"a0", "1"}}), "a0=1");
    EXPECT_EQ(formatStoredLinks({{"a0", ""}}), "a0=");

    const StoredLinkMap map{{"a0", "1"}, {"b0", "-5"}, {"c0", "300"}};
    const QString text = formatStoredLinks(map);
    EXPECT_EQ(text.count(u'#'), 2);
    EXPECT_FALSE(text.startsWith(u'#'));
    EXPECT_FALSE(text.endsWith(u'#'));
    StoredLinkMap back;
    parseStoredLinks(text, back);
    EXPECT_EQ(back, map);
}

TEST(EditionTable, RegistrationMappingAndLabel)
{
    const std::pair<std::uint8_t, std::int32_t> mapped[] = {
        {0, 0}, {1, 0}, {5, 0}, {6, 6}, {7, 7}, {8, 8}, {9, 0}, {15, 0},
    };
    for (const auto& [largest, edition] : mapped)
        EXPECT_EQ(editionAfterRegistration(largest), edition) << int{largest};

    const std::pair<std::int32_t, QString> labels[] = {
        {0, "基础版"}, {6, "专业版"}, {7, "企业版"}, {8, "旗舰版"}, {-1, ""}, {3, ""}, {9, ""},
    };
    for (const auto& [edition, text] : labels)
        EXPECT_EQ(editionLabelText(edition), text) << edition;
}
