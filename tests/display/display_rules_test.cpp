// The pure rules under the display backends: angle mapping, layout after a turn,
// Mutter's and X11's rotation plans, display numbers, EDID identity and the backend choice.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QVariant>
#include <climits>

#include "platform/angle_mapping.h"
#include "platform/display/display_number.h"
#include "platform/display/edid_identity.h"
#include "platform/display/kde_display_backend.h"
#include "platform/display/make_display_backend.h"
#include "platform/display/monitor_layout.h"
#include "platform/display/mutter_state.h"
#include "platform/display/x11_socket.h"
#include "platform/display/x11_turn_plan.h"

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
        {{2560, 1440}, 1, 2.0, true, {720, 1280}}, // scaled, then swapped
        {{2560, 1440}, 1, 2.0, false, {1440, 2560}}, // physical layout ignores the scale
        {{1280, 720}, 0, 1.5, true, {853, 480}}, // 853.33 rounds down
        {{1366, 768}, 0, 1.75, true, {781, 439}}, // 780.57 and 438.86 round up
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.mode.width() << 'x' << r.mode.height() << " t" << r.transform << " s" << r.scale);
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

namespace {

// A layout before a turn, which monitor turns, and where everything must be after it.
struct TurnCase {
    const char* name;
    QList<QRect> layout;
    int turned;
    QList<QPoint> expected;
};

QList<QSize> sizesAfterTurning(const QList<QRect>& layout, int turned)
{
    QList<QSize> sizes;
    for (int i = 0; i < layout.size(); ++i)
        sizes.append(i == turned ? layout.at(i).size().transposed() : layout.at(i).size());
    return sizes;
}

QList<QRect> placed(const QList<QPoint>& positions, const QList<QSize>& sizes)
{
    QList<QRect> out;
    for (int i = 0; i < positions.size(); ++i)
        out.append(QRect(positions.at(i), sizes.at(i)));
    return out;
}

bool validLayout(const QList<QRect>& rects)
{
    if (!monitor_layout::noOverlap(rects))
        return false;
    int left = INT_MAX, top = INT_MAX;
    for (int i = 0; i < rects.size(); ++i) {
        left = std::min(left, rects.at(i).x());
        top = std::min(top, rects.at(i).y());
        bool neighbour = rects.size() == 1;
        for (int j = 0; j < rects.size(); ++j)
            neighbour = neighbour || (i != j && monitor_layout::adjacent(rects.at(i), rects.at(j)));
        if (!neighbour)
            return false;
    }
    return left == 0 && top == 0;
}

// 1920x1080, 1280x1024 and 1024x768, the sizes of the three-monitor desk.
const QSize kBig(1920, 1080), kMid(1280, 1024), kSmall(1024, 768);

const TurnCase kTurnCases[] = {
    {"row", {{{0, 0}, kBig}, {{1920, 0}, kMid}, {{3200, 0}, kSmall}}, 1, {{0, 0}, {1920, 0}, {2944, 0}}},
    {"row aligned at the bottom: the middle one turns, the row stays bottom-aligned",
     {{{0, 0}, kBig}, {{1920, 56}, kMid}, {{3200, 312}, kSmall}},
     1,
     {{0, 200}, {1920, 0}, {2944, 512}}},
    {"row aligned at the bottom: the last one turns",
     {{{0, 0}, kBig}, {{1920, 56}, kMid}, {{3200, 312}, kSmall}},
     2,
     {{0, 0}, {1920, 56}, {3200, 56}}},
    {"column", {{{0, 0}, kBig}, {{0, 1080}, kMid}, {{0, 2104}, kSmall}}, 0, {{0, 0}, {0, 1920}, {0, 2944}}},
    {"centred column keeps its centre line",
     {{{0, 0}, kBig}, {{320, 1080}, kMid}, {{448, 2104}, kSmall}},
     0,
     {{100, 0}, {0, 1920}, {128, 2944}}},
    {"L-shape: the one below stays below",
     {{{0, 0}, kBig}, {{1920, 0}, kMid}, {{0, 1080}, kSmall}},
     0,
     {{0, 0}, {1080, 0}, {0, 1920}}},
    {"2x2 grid: the far corner stays where it is",
     {{{0, 0}, kBig}, {{1920, 0}, kBig}, {{0, 1080}, kBig}, {{1920, 1080}, kBig}},
     0,
     {{0, 0}, {1080, 0}, {0, 1920}, {1920, 1080}}},
    {"mixed sizes and scales: a 2560x1440 panel at scale 2, bottom-aligned with a 1920x1080 one, and a "
     "1024x768 one at 1.25 beside that",
     {{{0, 360}, QSize(1280, 720)}, {{1280, 0}, kBig}, {{3200, 0}, QSize(819, 614)}},
     0,
     {{0, 0}, {720, 200}, {2640, 200}}},
    {"one monitor away from the origin moves to it", {{{100, 100}, QSize(800, 600)}}, 0, {{0, 0}}},
};

} // namespace

TEST(MonitorLayout, TurnKeepsTheArrangement)
{
    for (const TurnCase& c : kTurnCases) {
        SCOPED_TRACE(c.name);
        const QList<QSize> sizes = sizesAfterTurning(c.layout, c.turned);
        const QList<QPoint> got = monitor_layout::relayout(c.layout, sizes);
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(validLayout(placed(got, sizes)));
    }
}

TEST(MonitorLayout, TurningAnyMonitorAndBackGivesTheLayoutBack)
{
    for (const TurnCase& c : kTurnCases) {
        QList<QSize> originalSizes;
        QPoint origin(INT_MAX, INT_MAX);
        for (const QRect& r : c.layout) {
            originalSizes.append(r.size());
            origin = QPoint(std::min(origin.x(), r.x()), std::min(origin.y(), r.y()));
        }
        QList<QPoint> original;
        for (const QRect& r : c.layout)
            original.append(r.topLeft() - origin);
        for (int turned = 0; turned < c.layout.size(); ++turned) {
            SCOPED_TRACE(std::string(c.name) + ", monitor " + std::to_string(turned) + " turned");
            const QList<QSize> sizes = sizesAfterTurning(c.layout, turned);
            const QList<QRect> after = placed(monitor_layout::relayout(c.layout, sizes), sizes);
            EXPECT_TRUE(validLayout(after));
            EXPECT_EQ(monitor_layout::relayout(after, originalSizes), original);
        }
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

TEST(X11Plan, TurnsOneCrtcAndSizesTheScreen)
{
    using x11_turn_plan::Change;
    using x11_turn_plan::Outcome;
    constexpr std::uint16_t r0 = 1, r90 = 2, r180 = 4, r270 = 8, reflectX = 16, all = 15;
    const x11_turn_plan::Crtc left{{0, 0, 1920, 1080}, {1920, 1080}, r0, all};
    const x11_turn_plan::Crtc right{{1920, 0, 1280, 1024}, {1280, 1024}, r0, all};
    const x11_turn_plan::Screen twoWide{{3200, 1080}, {847, 286}, {320, 200}, {8192, 8192}};
    struct Case {
        const char* name;
        QList<x11_turn_plan::Crtc> crtcs;
        qsizetype turned;
        int angle;
        x11_turn_plan::Screen screen;
        Outcome outcome;
        QList<Change> changes;
        QSize screenSize;
        QSize screenSizeMm;
        bool resize;
    };
    const Case cases[] = {
        {"the left one turns upright: the right one moves up to it, the screen grows",
         {left, right},
         0,
         90,
         twoWide,
         Outcome::Planned,
         {{0, {0, 0, 1080, 1920}, r90}, {1, {1080, 0, 1280, 1024}, r0}},
         {2360, 1920},
         {625, 508},
         true},
        {"the right one turns over: nothing moves, the screen stays",
         {left, right},
         1,
         180,
         twoWide,
         Outcome::Planned,
         {{1, {1920, 0, 1280, 1024}, r180}},
         {3200, 1080},
         {847, 286},
         false},
        {"a turned one turns back from its mode's size",
         {{{0, 0, 1080, 1920}, {1920, 1080}, r270, all}},
         0,
         0,
         {{1080, 1920}, {286, 508}, {320, 200}, {8192, 8192}},
         Outcome::Planned,
         {{0, {0, 0, 1920, 1080}, r0}},
         {1920, 1080},
         {508, 286},
         true},
        {"a reflection stays",
         {{{0, 0, 800, 600}, {800, 600}, r0 | reflectX, all}},
         0,
         180,
         {{800, 600}, {211, 159}, {320, 200}, {8192, 8192}},
         Outcome::Planned,
         {{0, {0, 0, 800, 600}, r180 | reflectX}},
         {800, 600},
         {211, 159},
         false},
        {"the screen keeps the smallest size the server takes",
         {{{0, 0, 800, 600}, {800, 600}, r0, all}},
         0,
         90,
         {{1024, 768}, {270, 203}, {1024, 768}, {8192, 8192}},
         Outcome::Planned,
         {{0, {0, 0, 600, 800}, r90}},
         {1024, 800},
         {270, 211},
         true},
        {"no millimetres without an old size",
         {{{0, 0, 800, 600}, {800, 600}, r0, all}},
         0,
         90,
         {{0, 0}, {0, 0}, {0, 0}, {8192, 8192}},
         Outcome::Planned,
         {{0, {0, 0, 600, 800}, r90}},
         {600, 800},
         {0, 0},
         true},
        {"a turn the CRTC does not offer",
         {{{0, 0, 800, 600}, {800, 600}, r0, r0 | r180}},
         0,
         90,
         twoWide,
         Outcome::NotOffered,
         {},
         {},
         {},
         false},
        {"a layout larger than the largest screen",
         {left, right},
         0,
         90,
         {{3200, 1080}, {847, 286}, {320, 200}, {4096, 1200}},
         Outcome::TooLarge,
         {},
         {2360, 1920},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const x11_turn_plan::Plan plan = x11_turn_plan::plan(c.crtcs, c.turned, c.angle, c.screen);
        EXPECT_EQ(plan.outcome, c.outcome);
        ASSERT_EQ(plan.changes.size(), c.changes.size());
        for (qsizetype i = 0; i < c.changes.size(); ++i) {
            EXPECT_EQ(plan.changes.at(i).crtc, c.changes.at(i).crtc) << "change " << i;
            EXPECT_EQ(plan.changes.at(i).rect, c.changes.at(i).rect) << "change " << i;
            EXPECT_EQ(plan.changes.at(i).rotation, c.changes.at(i).rotation) << "change " << i;
        }
        if (c.outcome != Outcome::NotOffered) {
            EXPECT_EQ(plan.screenSize, c.screenSize);
        }
        if (c.outcome == Outcome::Planned) {
            EXPECT_EQ(plan.screenSizeMm, c.screenSizeMm);
            EXPECT_EQ(plan.resize, c.resize);
        }
    }
}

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

TEST(MutterPlan, SendsEachMonitorsUnderscanningBack)
{
    // Underscanning on for the panel, off for HDMI; a monitor that cannot underscan reports nothing.
    for (const std::optional<bool> hdmi : {std::optional<bool>(false), std::optional<bool>()}) {
        MutterState s = twoMonitors();
        s.monitors[0].underscanning = true;
        s.monitors[1].underscanning = hdmi;
        const auto plan = mutter_state::planRotation(s, QStringLiteral("HDMI-1"), 1, nullptr);
        ASSERT_TRUE(plan);
        const QVariantMap panelProps = plan->at(0).monitors.at(0).properties;
        const QVariantMap hdmiProps = plan->at(1).monitors.at(0).properties;
        EXPECT_EQ(panelProps.value(QStringLiteral("enable_underscanning")), QVariant(true));
        if (hdmi) {
            EXPECT_EQ(hdmiProps.value(QStringLiteral("enable_underscanning")), QVariant(false));
        } else {
            EXPECT_FALSE(hdmiProps.contains(QStringLiteral("enable_underscanning")));
        }
    }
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

TEST(MutterPlan, AppliedForTheSessionWithTheLayoutModeWhereItMayChange)
{
    QString why;
    MutterState s = twoMonitors();
    s.serial = 41;
    s.layoutMode = 2;
    const auto plan = mutter_state::planRotation(s, QStringLiteral("eDP-1"), 1, &why);
    ASSERT_TRUE(plan) << why.toStdString();
    for (const bool changeable : {false, true}) {
        s.supportsChangingLayoutMode = changeable;
        const QVariantList args = mutter_state::applyArguments(s, 42, *plan);
        ASSERT_EQ(args.size(), 4);
        EXPECT_EQ(args.at(0).toUInt(), 42u);
        EXPECT_EQ(args.at(1).toUInt(), 1u) << "temporary";
        EXPECT_EQ(args.at(2).value<QList<MutterLogicalMonitorConfig>>().size(), plan->size());
        const QVariantMap properties = args.at(3).toMap();
        EXPECT_EQ(properties.contains(QStringLiteral("layout-mode")), changeable);
        if (changeable) {
            EXPECT_EQ(properties.value(QStringLiteral("layout-mode")).toUInt(), 2u);
        }
    }
    // Until Mutter tells its own, the next turn plans from what was applied.
    const MutterState after = mutter_state::applied(s, *plan);
    ASSERT_EQ(after.logicalMonitors.size(), plan->size());
    for (qsizetype i = 0; i < plan->size(); ++i) {
        EXPECT_EQ(after.logicalMonitors.at(i).transform, plan->at(i).transform);
        EXPECT_EQ(QPoint(after.logicalMonitors.at(i).x, after.logicalMonitors.at(i).y),
                  QPoint(plan->at(i).x, plan->at(i).y));
    }
}

TEST(MutterPlan, WhatAnAnswerToTheApplyMeans)
{
    using mutter_state::ApplyAnswer;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("ApplyMonitorsConfig"));
    EXPECT_EQ(mutter_state::answerOf(call.createReply()), ApplyAnswer::Applied);
    const struct {
        const char* name;
        const char* message;
        ApplyAnswer answer;
    } errors[] = {
        {"org.freedesktop.DBus.Error.AccessDenied",
         "The requested configuration is based on stale information", ApplyAnswer::StaleSerial},
        {"org.freedesktop.DBus.Error.AccessDenied", "Not allowed", ApplyAnswer::Refused},
        {"org.freedesktop.DBus.Error.NoReply", "", ApplyAnswer::NoAnswer},
        {"org.freedesktop.DBus.Error.Timeout", "", ApplyAnswer::NoAnswer},
        {"org.freedesktop.DBus.Error.TimedOut", "", ApplyAnswer::NoAnswer},
        {"org.freedesktop.DBus.Error.ServiceUnknown", "", ApplyAnswer::NoAnswer},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", "", ApplyAnswer::NoAnswer},
        {"org.freedesktop.DBus.Error.Disconnected", "", ApplyAnswer::NoAnswer},
        {"org.freedesktop.DBus.Error.InvalidArgs", "Logical monitors not adjacent", ApplyAnswer::Refused},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(std::string(e.name) + ": " + e.message);
        EXPECT_EQ(mutter_state::answerOf(
                      call.createErrorReply(QString::fromLatin1(e.name), QString::fromLatin1(e.message))),
                  e.answer);
    }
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
    EXPECT_EQ(display_number::numberFor(QStringLiteral("DEL"), QStringLiteral("DELL U2415"),
                                        QStringLiteral("7MT0186")),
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

TEST(DisplayNumber, TwinsWithoutASerialKeepTheirNumbersAsTheOtherComesAndGoes)
{
    for (const char* serial : {"", "0x00000000", "0", "unknown", "Unknown "}) {
        SCOPED_TRACE(std::string("serial \"") + serial + "\"");
        QList<DisplayInfo> both = {info("DP-1", "DEL", "U2415", serial),
                                   info("DP-2", "DEL", "U2415", serial)};
        QList<DisplayInfo> first = {both.at(0)};
        QList<DisplayInfo> second = {both.at(1)};
        display_number::assign(both);
        display_number::assign(first);
        display_number::assign(second);
        EXPECT_NE(numberOf(both, "DP-1"), numberOf(both, "DP-2"));
        EXPECT_EQ(numberOf(first, "DP-1"), numberOf(both, "DP-1"));
        EXPECT_EQ(numberOf(second, "DP-2"), numberOf(both, "DP-2"));
    }
    // A monitor with a serial of its own keeps the number it always had.
    QList<DisplayInfo> own = {info("DP-1", "DEL", "U2415", "0x4c4d5430"),
                              info("DP-2", "DEL", "U2415", "7MT0186")};
    display_number::assign(own);
    EXPECT_EQ(numberOf(own, "DP-1"), display_number::fnv1a32("DEL|U2415|0x4c4d5430"));
    EXPECT_EQ(numberOf(own, "DP-2"), display_number::fnv1a32("DEL|U2415|7MT0186"));
}

TEST(DisplayNumber, NeverZero)
{
    // An identity whose FNV-1a hash is exactly 0 (found by search).
    const char* zero = ORVANE_ZERO_HASH_SERIAL;
    ASSERT_EQ(display_number::fnv1a32(std::string("DEL|U2415|") + zero), 0u);
    QList<DisplayInfo> list = {info("DP-1", "DEL", "U2415", zero)};
    display_number::assign(list);
    EXPECT_NE(list.at(0).number, 0u);
    EXPECT_EQ(list.at(0).number, display_number::numberFor(QStringLiteral("DEL"), QStringLiteral("U2415"),
                                                           QString::fromLatin1(zero)));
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
        const auto id = parseEdidIdentity(
            edidBlock(ids, {textDescriptor(0xff, "7MT0186\n"), textDescriptor(0xfc, "DELL U2415\n")}));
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

TEST(KdeIdentity, SameNumberAsTheOtherBackends)
{
    // The EDID that KWin sends base64-encoded gives the identity Mutter and X11 give.
    const QByteArray edid =
        edidBlock(QByteArray::fromHex("10acc5a030544d4c"),
                  {textDescriptor(0xff, "7MT0186\n"), textDescriptor(0xfc, "DELL U2415\n")});
    QList<DisplayInfo> kde = {
        KdeDisplayBackend::identity(edid, QStringLiteral("DP-1"), QStringLiteral("Dell Inc."),
                                    QStringLiteral("DELL U2415"), QStringLiteral("uuid-1"))};
    QList<DisplayInfo> mutter = {info("DP-1", "DEL", "DELL U2415", "7MT0186")};
    display_number::assign(kde);
    display_number::assign(mutter);
    EXPECT_EQ(kde.at(0).number, mutter.at(0).number);

    // A virtual output has no EDID: its uuid stands in for the serial, its name is the connector.
    const DisplayInfo virt =
        KdeDisplayBackend::identity({}, QStringLiteral("Virtual-0"), QStringLiteral("KWin"),
                                    QStringLiteral("Virtual"), QStringLiteral("285712a6"));
    EXPECT_EQ(virt.connector, QStringLiteral("Virtual-0"));
    EXPECT_EQ(virt.serial, QStringLiteral("285712a6"));
    EXPECT_EQ(KdeDisplayBackend::identity({}, {}, {}, {}, QStringLiteral("285712a6")).connector,
              QStringLiteral("285712a6"));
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
        {"KDE Plasma on Wayland", {{}, "KDE", "wayland", false, true, true}, {K::Kde}, {}},
        {"KDE Plasma on X11", {{}, "KDE", "x11", false, false, true}, {K::X11}, {}},
        {"override kde", {"kde", "sway", "wayland", false, true, false}, {K::Kde}, {}},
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
    // Every pair the choice can make, and no other: X11 is first only where Mutter does not
    // answer (or by override), so it never has Mutter behind it.
    const DisplaySessionFacts gnomeXorg{{}, "GNOME", "x11", true, false, true};
    EXPECT_EQ(fallbackDisplayBackendCandidates(K::X11, gnomeXorg), QList<K>{});
    const DisplaySessionFacts mutterGone{{}, "GNOME", "x11", false, false, true};
    EXPECT_EQ(displayBackendCandidates(mutterGone), QList<K>{K::X11});
    EXPECT_EQ(fallbackDisplayBackendCandidates(K::X11, mutterGone), QList<K>{});
}

// ---- an X server's socket, asked without waiting ---------------------------------------

TEST(X11Socket, LocalDisplayNamesAndTheirNumber)
{
    const struct {
        const char* name;
        std::optional<int> number;
    } cases[] = {
        {":0", 0},           {":12.1", 12},        {"unix:3", 3},         {"remotehost:0", std::nullopt},
        {":", std::nullopt}, {":x", std::nullopt}, {":-1", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(x11_socket::localDisplayNumber(c.name), c.number);
    }
    // Nobody listens on a local display far above any test's; a remote one is not asked.
    EXPECT_FALSE(x11_socket::serverListens(":31999"));
    EXPECT_TRUE(x11_socket::serverListens("remotehost:0"));
}
