// Pointer movement while the title bar is dragged: small movements add up
// until one axis reaches the threshold, then all of it moves the window.
#include <gtest/gtest.h>

#include <vector>

#include "chrome/drag_threshold.h"

namespace {

struct Case {
    const char* name;
    double threshold;
    std::vector<QPointF> deltas;
    // The window's position after each movement, starting at (100, 100).
    std::vector<QPointF> positions;
    QPointF pendingAtEnd;
};

const Case kCases[] = {
    {"half a point moves nothing, the next half moves one",
     1.0,
     {{0.5, 0}, {0.5, 0}},
     {{100, 100}, {101, 100}},
     {0, 0}},
    {"one axis past the threshold applies both", 1.0, {{0.5, 0}, {0, -2}}, {{100, 100}, {100.5, 98}}, {0, 0}},
    {"movements back and forth cancel",
     1.0,
     {{0.75, 0}, {-0.5, 0}, {0.5, 0.25}},
     {{100, 100}, {100, 100}, {100, 100}},
     {0.75, 0.25}},
    {"negative movement counts by its size",
     1.0,
     {{-0.6, 0}, {-0.6, 0.3}},
     {{100, 100}, {98.8, 100.3}},
     {0, 0}},
    {"a large step moves at once", 1.0, {{12, -7}}, {{112, 93}}, {0, 0}},
    {"a higher threshold waits longer",
     3.0,
     {{1, 1}, {1, 1}, {1, 0}},
     {{100, 100}, {100, 100}, {103, 102}},
     {0, 0}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DragThresholdTable : public testing::TestWithParam<Case> {};

TEST_P(DragThresholdTable, MovesTheWindowByThePendingTotal)
{
    const Case& c = GetParam();
    DragThreshold drag(c.threshold);
    QPointF origin(100, 100);
    ASSERT_EQ(c.deltas.size(), c.positions.size());
    for (size_t i = 0; i < c.deltas.size(); ++i) {
        if (const auto step = drag.addMovement(c.deltas[i]))
            origin += *step;
        EXPECT_NEAR(origin.x(), c.positions[i].x(), 1e-9) << "after movement " << i;
        EXPECT_NEAR(origin.y(), c.positions[i].y(), 1e-9) << "after movement " << i;
    }
    EXPECT_NEAR(drag.pending().x(), c.pendingAtEnd.x(), 1e-9);
    EXPECT_NEAR(drag.pending().y(), c.pendingAtEnd.y(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, DragThresholdTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
