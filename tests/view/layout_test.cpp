// Item placement: the pure geometry, its use by the controller, and hiding
// at start.
#include <gtest/gtest.h>

#include <QRectF>
#include <memory>

#include "core/layout_geometry.h"
#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "view_controller_test_access.h"
#include "settings/global_params.h"

namespace {

struct RowCase {
    const char* name;
    double width, height;
    int displays, unlinked;
    double expectedWidth;
    QList<QPointF> displayOrigins; // leading displays only
    QList<double> unlinkedXs;
    double unlinkedY;
};

// Printed by name in test output, not as the struct's bytes.
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class LayoutRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(LayoutRows, PlacesItems)
{
    const RowCase& c = GetParam();
    const layout::ItemFrames f = layout::layOutItems(c.width, c.height, c.displays, c.unlinked);
    EXPECT_EQ(f.width, c.expectedWidth);
    EXPECT_EQ(f.widened, c.expectedWidth > c.width);
    ASSERT_EQ(f.displays.size(), c.displays);
    ASSERT_EQ(f.linkedSensors.size(), c.displays);
    ASSERT_EQ(f.unlinkedSensors.size(), c.unlinked);
    for (int i = 0; i < c.displayOrigins.size(); ++i)
        EXPECT_EQ(QPointF(f.displays[i].x(), f.displays[i].y()), c.displayOrigins[i]) << "display " << i;
    for (int i = 0; i < c.unlinkedXs.size(); ++i) {
        EXPECT_EQ(f.unlinkedSensors[i], QRectF(c.unlinkedXs[i], c.unlinkedY, 43, 69)) << "unlinked " << i;
    }
    for (const QRectF& d : f.displays)
        EXPECT_EQ(d.size(), QSizeF(120, 120));
}

INSTANTIATE_TEST_SUITE_P(
    Views, LayoutRows,
    ::testing::Values(
        RowCase{"TwoDisplaysOneUnlinked", 600, 400, 2, 1, 600, {{170, 106}, {310, 106}}, {547}, 122},
        RowCase{"ThreeUnlinked", 600, 400, 2, 3, 600, {{170, 106}, {310, 106}}, {441, 484, 527}, 122},
        RowCase{"Empty", 600, 400, 0, 0, 600, {}, {}, 0},
        RowCase{"FourDisplaysFit", 600, 400, 4, 0, 600, {{30, 106}, {170, 106}}, {}, 0},
        // Odd sizes truncate toward zero: (601-260)/2 = 170.5, (401-197)/2+5 = 107.
        RowCase{"OddSizeTruncates", 601, 401, 2, 1, 601, {{170, 107}}, {548}, 122},
        // Six displays: the whole row plus 20 on each side, so nothing is cut off;
        // the unlinked row would stand on the last display, so it takes the band above.
        RowCase{"SixDisplaysWiden", 600, 400, 6, 2, 860, {{20, 106}, {160, 106}}, {754, 797}, 240},
        RowCase{"FourDisplaysOneUnlinked", 600, 400, 4, 1, 600, {{30, 106}}, {547}, 240},
        RowCase{"WideViewNeverShrinks", 1000, 400, 1, 0, 1000, {{440, 106}}, {}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Layout, LinkedSensorSitsOnItsDisplay)
{
    const layout::ItemFrames f = layout::layOutItems(600, 400, 2, 0);
    EXPECT_EQ(f.linkedSensors[0], QRectF(208.5, 144.5, 43, 69));
    EXPECT_EQ(f.linkedSensors[1], QRectF(348.5, 144.5, 43, 69));
}

// An unlinked sensor never stands on a display item (its picture or its
// number): it would look linked, and a click on it would link it there.
TEST(Layout, UnlinkedRowNeverCoversADisplay)
{
    for (const QSizeF view : {QSizeF(600, 400), QSizeF(1000, 400), QSizeF(600, 300)}) {
        for (int displays = 1; displays <= 10; ++displays) {
            for (int unlinked = 1; unlinked <= 8; ++unlinked) {
                const layout::ItemFrames f =
                    layout::layOutItems(view.width(), view.height(), displays, unlinked);
                for (const QRectF& sensor : f.unlinkedSensors) {
                    for (const QRectF& display : f.displays)
                        EXPECT_FALSE(sensor.intersects(display))
                            << view.width() << "x" << view.height() << ", " << displays << " displays, "
                            << unlinked << " unlinked: sensor at " << sensor.x() << "," << sensor.y()
                            << " over display at " << display.x() << "," << display.y();
                    // Below the title band, inside the view.
                    EXPECT_GE(sensor.y(), 0);
                    EXPECT_LE(sensor.y() + sensor.height(), view.height() - layout::kTopBand);
                }
            }
        }
    }
}

// Whatever the number of displays, a widened view holds the whole row.
TEST(Layout, WidenedRowStaysInsideTheView)
{
    for (int n = 1; n <= 12; ++n) {
        const layout::ItemFrames f = layout::layOutItems(600, 400, n, 0);
        EXPECT_GE(f.displays.first().x(), 0) << n << " displays";
        EXPECT_LE(f.displays.last().x() + f.displays.last().width(), f.width) << n << " displays";
        EXPECT_EQ(f.width, std::max(600, layout::requiredViewWidth(n))) << n << " displays";
    }
}

TEST(Layout, BottomLeftToTopLeft)
{
    // A sensor's strip, bottom 15 of an item at (547, 122) in a 400 high view.
    const QRectF strip = layout::inItem(QRectF(547, 122, 43, 69), layout::kSensorStrip);
    EXPECT_EQ(strip, QRectF(547, 122, 43, 15));
    EXPECT_EQ(layout::toTopLeft(strip, 400), QRectF(547, 263, 43, 15));
    EXPECT_EQ(layout::flipPoint(layout::flipPoint(QPointF(3, 7), 400), 400), QPointF(3, 7));
}

std::shared_ptr<MyDisplayItem> makeDisplay(std::uint32_t id)
{
    auto display = std::make_shared<MyDisplayItem>();
    display->MyIni();
    display->deviceID = id;
    return display;
}

std::shared_ptr<MySensorItem> makeSensor(const char* id)
{
    auto sensor = std::make_shared<MySensorItem>();
    sensor->sensorIDStr = QString::fromLatin1(id);
    return sensor;
}

TEST(Relayout, MovesItemsAndWidensTheView)
{
    ViewController controller({});
    controller.setViewSize(QSizeF(600, 400));
    std::shared_ptr<MySensorItem> linked = makeSensor("a1000000");
    std::shared_ptr<MySensorItem> unlinked = makeSensor("b2000000");
    for (std::uint32_t id = 1; id <= 6; ++id)
        tablesOf(controller).pDisplayArray.append(makeDisplay(id));
    tablesOf(controller).pSensorArray = {linked, unlinked};
    tablesOf(controller).pDisplayArray[5]->linkedSensor = linked.get();
    linked->linkedDisplay = tablesOf(controller).pDisplayArray[5].get();

    QList<int> widths;
    QObject::connect(&controller, &ViewController::widenRequested, [&](int w) { widths.append(w); });
    controller.RelayoutDisplayItems(true);

    EXPECT_EQ(widths, QList<int>{860});
    EXPECT_EQ(controller.viewSize(), QSizeF(860, 400));
    EXPECT_EQ(tablesOf(controller).pDisplayArray[0]->frame(), QRectF(20, 106, 120, 120));
    EXPECT_EQ(linked->frame(), QRectF(758.5, 144.5, 43, 69));
    EXPECT_EQ(unlinked->frame(), QRectF(807, 240, 43, 69));

    // Now wide enough: no further request.
    controller.RelayoutDisplayItems(true);
    EXPECT_EQ(widths.size(), 1);
}

// The hit test takes the item drawn on top: sensors are drawn in table
// order, so the last one whose frame holds the point.
TEST(HitTest, TakesTheSensorDrawnOnTop)
{
    ViewController controller({});
    std::shared_ptr<MySensorItem> under = makeSensor("a1000000");
    std::shared_ptr<MySensorItem> over = makeSensor("b2000000");
    tablesOf(controller).pSensorArray = {under, over};
    under->MoveWindow(QRectF(100, 100, 43, 69));
    over->MoveWindow(QRectF(120, 100, 43, 69));

    EXPECT_EQ(controller.GetDraggingView_sensor(QPointF(130, 130)), over);
    EXPECT_EQ(controller.GetDraggingView_sensor(QPointF(110, 130)), under);
    EXPECT_EQ(controller.GetDraggingView_sensor(QPointF(160, 130)), over);
    EXPECT_EQ(controller.GetDraggingView_sensor(QPointF(170, 130)), nullptr);
}

struct HideCase {
    const char* name;
    bool minMe;
    bool recorded;
    int msSinceLoad;
    bool hides;
};

void PrintTo(const HideCase& c, std::ostream* out) { *out << c.name; }

class HideAtStart : public ::testing::TestWithParam<HideCase> {};

TEST_P(HideAtStart, HidesOnlyJustAfterLoad)
{
    const HideCase& c = GetParam();
    GlobalParams params;
    params.setMinMe(c.minMe);
    process::setGlobalParams(&params);
    process::startTick = c.recorded ? ViewController::myGetTickCount() - c.msSinceLoad : 0;

    ViewController controller({});
    int hides = 0;
    QObject::connect(&controller, &ViewController::hideRequested, [&] { ++hides; });
    controller.viewDidAppear();
    EXPECT_EQ(hides, c.hides ? 1 : 0);
    process::setGlobalParams(nullptr);
    process::startTick = 0;
}

INSTANTIATE_TEST_SUITE_P(Cases, HideAtStart,
                         ::testing::Values(HideCase{"JustLoaded", true, true, 0, true},
                                           HideCase{"SettingOff", false, true, 0, false},
                                           HideCase{"TwoSecondsLater", true, true, 2000, false},
                                           HideCase{"NoStartTick", true, false, 0, false}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
