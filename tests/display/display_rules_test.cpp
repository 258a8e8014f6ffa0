// The pure rules under the display backends: angle mapping, layout after a turn,
// Mutter's rotation plan, display numbers, EDID identity and the backend choice.
#include <gtest/gtest.h>

#include <QVariant>

#include "platform/display/angle_mapping.h"
#include "platform/display/display_number.h"
#include "platform/display/edid_identity.h"
#include "platform/display/make_display_backend.h"
#include "platform/display/monitor_layout.h"
#include "platform/display/mutter_state.h"

// For gtest's messages about lists of positions.
static std::ostream& operator<<(std::ostream& os, const QPoint& p)
{
    return os << '(' << p.x() << ", " << p.y() << ')';
}

// ---- angles --------------------------------------------------------------------------

TEST(AngleMapping, EachQuarterTurnMapsToRandrAndTransformAndBack)
{
    struct Row {
        int angle;
        std::uint16_t randr;
        std::uint32_t transform;
    };
    const Row rows[] = {{0, 1, 0}, {90, 2, 1}, {180, 4, 2}, {270, 8, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.angle);
        EXPECT_EQ(angle_mapping::randrRotationForAngle(r.angle), r.randr);
        EXPECT_EQ(angle_mapping::transformForAngle(r.angle), r.transform);
        EXPECT_EQ(angle_mapping::angleForRandrRotation(r.randr), r.angle);
        EXPECT_EQ(angle_mapping::angleForTransform(r.transform), r.angle);
    }
}

TEST(AngleMapping, OtherValues)
{
    EXPECT_EQ(angle_mapping::randrRotationForAngle(45), std::nullopt);
    EXPECT_EQ(angle_mapping::transformForAngle(360), std::nullopt);
    EXPECT_EQ(angle_mapping::angleForTransform(8), std::nullopt);
    // Reflection bits (RR_Reflect_X = 16) do not change the turn.
    EXPECT_EQ(angle_mapping::angleForRandrRotation(2 | 16), 90);
    EXPECT_EQ(angle_mapping::angleForRandrRotation(0), std::nullopt);
    // Flipped transforms: their turn, and a new turn keeps the flip.
    EXPECT_EQ(angle_mapping::angleForTransform(5), 90);
    EXPECT_EQ(angle_mapping::transformWithAngle(4, 1), 5u);
    EXPECT_EQ(angle_mapping::transformWithAngle(3, 0), 0u);
}

TEST(AngleMapping, NormalizedAngle)
{
    const std::pair<long long, std::optional<int>> rows[] = {
        {0, 0}, {90, 90}, {360, 0}, {450, 90}, {-90, 270}, {-360, 0}, {45, std::nullopt}, {91, std::nullopt}};
    for (const auto& [in, out] : rows)
        EXPECT_EQ(angle_mapping::normalizedAngle(in), out) << in;
}

// ---- layout --------------------------------------------------------------------------

TEST(MonitorLayout, LogicalSize)
{
    struct Row {
        QSize mode;
        std::uint32_t transform;
        double scale;
        bool logical;
        QSize expected;
    };
    const Row rows[] = {
        {{1920, 1080}, 0, 1.0, true, {1920, 1080}},
        {{1920, 1080}, 1, 1.0, true, {1080, 1920}},
        {{1920, 1080}, 2, 1.0, true, {1920, 1080}},
        {{1920, 1080}, 7, 1.0, true, {1080, 1920}}, // flipped and turned
        {{2560, 1440}, 1, 2.0, true, {720, 1280}},  // scaled, then swapped
        {{2560, 1440}, 1, 2.0, false, {1440, 2560}}, // physical layout ignores the scale
        {{1280, 720}, 0, 1.5, true, {853, 480}},     // 853.33 rounds down
        {{1366, 768}, 0, 1.75, true, {781, 439}},    // 780.57 and 438.86 round up
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode.width() << 'x' << r.mode.height() << " t" << r.transform << " s"
                                        << r.scale);
        EXPECT_EQ(monitor_layout::logicalSize(r.mode, r.transform, r.scale, r.logical), r.expected);
    }
}

TEST(MonitorLayout, RelayoutKeepsNeighboursTouching)
{
    struct Case {
        const char* name;
        QList<QRect> current;
        QList<QSize> next;
        QList<QPoint> expected;
    };
    const Case cases[] = {
        {"first of a row turns",
         {{0, 0, 1280, 720}, {1280, 0, 1024, 768}},
         {{720, 1280}, {1024, 768}},
         {{0, 0}, {720, 0}}},
        {"second of a row turns: the first stays",
         {{0, 0, 1280, 720}, {1280, 0, 1024, 768}},
         {{1280, 720}, {768, 1024}},
         {{0, 0}, {1280, 0}}},
        {"order follows x, not the list",
         {{1920, 0, 1280, 1024}, {0, 0, 1920, 1080}},
         {{1024, 1280}, {1920, 1080}},
         {{1920, 0}, {0, 0}}},
        {"a row with offsets, gaps and overlaps closes up and aligns to the top",
         {{0, 200, 1000, 500}, {900, 0, 800, 600}, {2000, 50, 600, 800}},
         {{500, 1000}, {800, 600}, {600, 800}},
         {{0, 0}, {500, 0}, {1300, 0}}},
        {"a column stays a column",
         {{0, 0, 1920, 1080}, {0, 1080, 1280, 1024}},
         {{1080, 1920}, {1280, 1024}},
         {{0, 0}, {0, 1920}}},
        {"a column listed bottom first",
         {{0, 768, 1280, 720}, {0, 0, 1024, 768}},
         {{720, 1280}, {1024, 768}},
         {{0, 768}, {0, 0}}},
        {"one monitor away from the origin moves to it", {{100, 100, 800, 600}}, {{600, 800}}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(monitor_layout::relayout(c.current, c.next), c.expected);
    }
}

// ---- Mutter's rotation plan ------------------------------------------------------------

namespace {

MutterMonitor monitor(const QString& connector, const QString& modeId, int w, int h)
{
    MutterMonitor m;
    m.connector = connector;
    m.vendor = QStringLiteral("DEL");
    m.product = connector + QStringLiteral("-model");
    m.serial = QStringLiteral("0x01");
    m.modes = {{QStringLiteral("other"), w / 2, h / 2, 60.0, false, false}, {modeId, w, h, 60.0, true, true}};
    return m;
}

// A 2560x1440 laptop panel at scale 2 left of a 1920x1080 monitor at scale 1 (logical layout).
MutterState twoMonitors()
{
    MutterState s;
    s.serial = 7;
    s.layoutMode = 1;
    s.monitors = {monitor(QStringLiteral("eDP-1"), QStringLiteral("2560x1440@60"), 2560, 1440),
                  monitor(QStringLiteral("HDMI-1"), QStringLiteral("1920x1080@60"), 1920, 1080)};
    s.logicalMonitors = {{0, 0, 2.0, 0, false, {QStringLiteral("eDP-1")}},
                         {1280, 0, 1.0, 4, true, {QStringLiteral("HDMI-1")}}};
    return s;
}

} // namespace

TEST(MutterPlan, TurnsOneAndKeepsEverythingElse)
{
    QString why;
    const auto plan = mutter_state::planRotation(twoMonitors(), QStringLiteral("eDP-1"), 1, &why);
    ASSERT_TRUE(plan) << why.toStdString();
    ASSERT_EQ(plan->size(), 2);
    const MutterLogicalMonitorConfig& panel = plan->at(0);
    const MutterLogicalMonitorConfig& hdmi = plan->at(1);
    EXPECT_EQ(panel.transform, 1u);
    EXPECT_EQ(QPoint(panel.x, panel.y), QPoint(0, 0));
    EXPECT_EQ(panel.scale, 2.0);
    EXPECT_FALSE(panel.primary);
    ASSERT_EQ(panel.monitors.size(), 1);
    EXPECT_EQ(panel.monitors.at(0).connector, QStringLiteral("eDP-1"));
    EXPECT_EQ(panel.monitors.at(0).modeId, QStringLiteral("2560x1440@60")); // the current mode, not the first
    // The turned panel covers 720 logical pixels (1440 / 2): the monitor moves up to it.
    EXPECT_EQ(QPoint(hdmi.x, hdmi.y), QPoint(720, 0));
    EXPECT_EQ(hdmi.transform, 4u); // its flip untouched
    EXPECT_EQ(hdmi.scale, 1.0);
    EXPECT_TRUE(hdmi.primary);
    EXPECT_EQ(hdmi.monitors.at(0).modeId, QStringLiteral("1920x1080@60"));
}

TEST(MutterPlan, KeepsAFlipAndUsesPhysicalSizes)
{
    MutterState s = twoMonitors();
    s.layoutMode = 2; // physical: sizes are the modes'
    s.logicalMonitors[0].x = 0;
    s.logicalMonitors[1].x = 2560;
    const auto plan = mutter_state::planRotation(s, QStringLiteral("HDMI-1"), 3, nullptr);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->at(1).transform, 7u); // flipped + 270
    EXPECT_EQ(QPoint(plan->at(1).x, plan->at(1).y), QPoint(2560, 0));
    EXPECT_EQ(plan->at(0).transform, 0u);
}

TEST(MutterPlan, MirroredMonitorsTurnTogether)
{
    MutterState s = twoMonitors();
    s.logicalMonitors = {{0, 0, 1.0, 0, true, {QStringLiteral("eDP-1"), QStringLiteral("HDMI-1")}}};
    const auto plan = mutter_state::planRotation(s, QStringLiteral("HDMI-1"), 2, nullptr);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->size(), 1);
    EXPECT_EQ(plan->at(0).transform, 2u);
    EXPECT_EQ(plan->at(0).monitors.size(), 2);
}

TEST(MutterPlan, Refusals)
{
    QString why;
    EXPECT_FALSE(mutter_state::planRotation(twoMonitors(), QStringLiteral("DP-9"), 1, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("DP-9"))) << why.toStdString();

    MutterState noMode = twoMonitors();
    for (MutterMode& m : noMode.monitors[1].modes)
        m.current = false;
    EXPECT_FALSE(mutter_state::planRotation(noMode, QStringLiteral("eDP-1"), 1, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("HDMI-1"))) << why.toStdString();
}

// ---- display numbers -------------------------------------------------------------------

namespace {

DisplayInfo info(const char* connector, const char* vendor, const char* product, const char* serial)
{
    DisplayInfo d;
    d.connector = QString::fromLatin1(connector);
    d.vendor = QString::fromLatin1(vendor);
    d.product = QString::fromLatin1(product);
    d.serial = QString::fromLatin1(serial);
    return d;
}

std::uint32_t numberOf(const QList<DisplayInfo>& list, const char* connector)
{
    for (const DisplayInfo& d : list) {
        if (d.connector == QLatin1String(connector))
            return d.number;
    }
    return 0;
}

} // namespace

TEST(DisplayNumber, IsFnv1aOfTheIdentity)
{
    // Published FNV-1a vectors, then the identity text: numbers must never change
    // between versions, or stored links are lost.
    EXPECT_EQ(display_number::fnv1a32(""), 0x811c9dc5u);
    EXPECT_EQ(display_number::fnv1a32("a"), 0xe40c292cu);
    EXPECT_EQ(display_number::fnv1a32("foobar"), 0xbf9cf968u);
    EXPECT_EQ(display_number::numberFor(QStringLiteral("DEL"), QStringLiteral("DELL U2415"), QStringLiteral("7MT0186")),
              display_number::fnv1a32("DEL|DELL U2415|7MT0186"));
}

TEST(DisplayNumber, OwnIdentityDoesNotDependOnConnectorOrOrder)
{
    QList<DisplayInfo> a = {info("DP-1", "DEL", "U2415", "AAA"), info("HDMI-1", "GSM", "LG", "BBB")};
    QList<DisplayInfo> b = {info("HDMI-2", "GSM", "LG", "BBB"), info("DP-3", "DEL", "U2415", "AAA")};
    display_number::assign(a);
    display_number::assign(b);
    EXPECT_EQ(numberOf(a, "DP-1"), numberOf(b, "DP-3")); // same monitor on another port
    EXPECT_EQ(numberOf(a, "HDMI-1"), numberOf(b, "HDMI-2"));
    EXPECT_NE(numberOf(a, "DP-1"), numberOf(a, "HDMI-1"));
}

TEST(DisplayNumber, SharedOrMissingIdentitiesGetTheConnectorMixedIn)
{
    struct Case {
        const char* name;
        QList<DisplayInfo> displays;
    };
    const Case cases[] = {
        {"twins", {info("DP-1", "DEL", "U2415", "0x00000000"), info("DP-2", "DEL", "U2415", "0x00000000")}},
        {"no identity", {info("Meta-0", "", "", ""), info("Meta-1", "", "", "")}},
        {"unknown", {info("X-1", "unknown", "unknown", "unknown"), info("X-2", "Unknown", "unknown", "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<DisplayInfo> list = c.displays;
        display_number::assign(list);
        EXPECT_NE(list.at(0).number, list.at(1).number);
        EXPECT_NE(list.at(0).number, 0u);
        EXPECT_NE(list.at(1).number, 0u);
        // Stable: the same pair in the other order gets the same numbers.
        QList<DisplayInfo> reversed = {c.displays.at(1), c.displays.at(0)};
        display_number::assign(reversed);
        EXPECT_EQ(reversed.at(1).number, list.at(0).number);
        EXPECT_EQ(reversed.at(0).number, list.at(1).number);
        EXPECT_EQ(list.at(0).number, display_number::numberFor(list.at(0).vendor, list.at(0).product,
                                                               list.at(0).serial, list.at(0).connector));
    }
}

TEST(DisplayNumber, NeverZero)
{
    // An identity whose FNV-1a hash is exactly 0 (found by search).
    const char* zero = ORVANE_ZERO_HASH_SERIAL;
    ASSERT_EQ(display_number::fnv1a32(std::string("DEL|U2415|") + zero), 0u);
    QList<DisplayInfo> list = {info("DP-1", "DEL", "U2415", zero)};
    display_number::assign(list);
    EXPECT_NE(list.at(0).number, 0u);
    EXPECT_EQ(list.at(0).number,
              display_number::numberFor(QStringLiteral("DEL"), QStringLiteral("U2415"), QString::fromLatin1(zero)));
}

// ---- EDID ------------------------------------------------------------------------------

namespace {

QByteArray edidBlock(const QByteArray& vendorProductSerial, const QList<QByteArray>& descriptors)
{
    QByteArray b = QByteArray::fromHex("00ffffffffffff00") + vendorProductSerial;
    b.resize(54, '\0');
    for (const QByteArray& d : descriptors)
        b += d;
    while (b.size() < 126)
        b += QByteArray::fromHex("000000100000000000000000000000000000"); // dummy descriptor
    b.resize(128, '\0');
    return b;
}

QByteArray textDescriptor(unsigned char tag, const QByteArray& text)
{
    QByteArray d = QByteArray::fromHex("000000") + char(tag) + '\0' + text;
    d.resize(18, ' ');
    return d;
}

} // namespace

TEST(EdidIdentity, VendorProductAndSerial)
{
    // "DEL" = 00100 00101 01100 = 0x10ac; product 0xa0c5; serial 0x4c4d5430.
    const QByteArray ids = QByteArray::fromHex("10acc5a030544d4c");
    {
        SCOPED_TRACE("descriptors present");
        const auto id = parseEdidIdentity(edidBlock(ids, {textDescriptor(0xff, "7MT0186\n"),
                                                          textDescriptor(0xfc, "DELL U2415\n")}));
        ASSERT_TRUE(id);
        EXPECT_EQ(id->vendor, QStringLiteral("DEL"));
        EXPECT_EQ(id->product, QStringLiteral("DELL U2415"));
        EXPECT_EQ(id->serial, QStringLiteral("7MT0186"));
    }
    {
        SCOPED_TRACE("numbers only");
        const auto id = parseEdidIdentity(edidBlock(ids, {}));
        ASSERT_TRUE(id);
        EXPECT_EQ(id->product, QStringLiteral("0xa0c5"));
        EXPECT_EQ(id->serial, QStringLiteral("0x4c4d5430"));
    }
    EXPECT_FALSE(parseEdidIdentity(edidBlock(ids, {}).left(127)));
    EXPECT_FALSE(parseEdidIdentity(QByteArray(128, '\0')));
}

// ---- which backend ---------------------------------------------------------------------

TEST(BackendChoice, BySessionAndOverride)
{
    using K = DisplayBackendKind;
    struct Case {
        const char* name;
        DisplaySessionFacts facts;
        QList<K> expected;
        QList<K> fallbackOfFirst;
    };
    const Case cases[] = {
        {"GNOME on Wayland", {{}, "GNOME", "wayland", true, true, true}, {K::Mutter}, {}},
        {"GNOME on Xorg", {{}, "ubuntu:GNOME", "x11", true, false, true}, {K::Mutter, K::X11}, {K::X11}},
        {"sway", {{}, "sway", "wayland", false, true, false}, {K::Wlroots}, {}},
        {"plain X11", {{}, "XFCE", "x11", false, false, true}, {K::X11}, {}},
        {"Wayland without a session type", {{}, "", "", false, true, true}, {K::Wlroots}, {}},
        {"nothing", {{}, "", "tty", false, false, false}, {}, {}},
        {"override", {"X11", "GNOME", "wayland", true, true, true}, {K::X11}, {}},
        {"unknown override is ignored", {"kwin", "sway", "wayland", false, true, false}, {K::Wlroots}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<K> got = displayBackendCandidates(c.facts);
        EXPECT_EQ(got, c.expected);
        if (!got.isEmpty()) {
            EXPECT_EQ(fallbackDisplayBackendCandidates(got.first(), c.facts), c.fallbackOfFirst);
        }
    }
    // An X11 backend chosen by hand on GNOME still has Mutter behind it, unless overridden.
    const DisplaySessionFacts gnomeXorg{{}, "GNOME", "x11", true, false, true};
    EXPECT_EQ(fallbackDisplayBackendCandidates(K::X11, gnomeXorg), QList<K>{K::Mutter});
}
