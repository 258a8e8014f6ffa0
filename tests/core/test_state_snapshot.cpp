// The state view's text forms: what --status prints for sensors and displays
// the controller has not fully described yet, and JSON that keeps every field.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "core/state_snapshot.h"

namespace {

TEST(StateSnapshot, TableMarksWhatIsNotKnownAndSaysWhenNothingIsThere) {
    EXPECT_EQ(formatStateTable({}).toStdString(), "Displays\n  (none)\n\nSensors\n  (none)\n");

    StateSnapshot state;
    state.displays << DisplayState{1, 42, QString(), 0, 0, 0, QString()};
    state.sensors << SensorState{QStringLiteral("1a000000"), QStringLiteral("ble"), -1, 0};
    const QString table = formatStateTable(state);
    EXPECT_TRUE(table.contains(QStringLiteral("1        42      -          -     0°     -")))
        << table.toStdString();
    EXPECT_TRUE(table.contains(QStringLiteral("1a000000  ble         -            -")))
        << table.toStdString();
}

TEST(StateSnapshot, JsonAndBusFormsRoundTrip) {
    StateSnapshot state;
    state.displays << DisplayState{1,    0xFFFFFFFFu, QStringLiteral("HDMI-1"),  1080,
                                   1920, 90,          QStringLiteral("1a000000")};
    state.sensors << SensorState{QStringLiteral("1a000000"), QStringLiteral("serial"), 90, 1};

    StateSnapshot back;
    back.displays = displaysFromVariantMaps(toVariantMaps(state.displays));
    back.sensors = sensorsFromVariantMaps(toVariantMaps(state.sensors));
    EXPECT_EQ(back, state);

    const QJsonObject json = QJsonDocument::fromJson(formatStateJson(state).toUtf8()).object();
    const QJsonObject display = json.value("displays").toArray().at(0).toObject();
    EXPECT_EQ(display.value("number").toDouble(), 4294967295.0); // the full unsigned number
    EXPECT_EQ(display.value("connector").toString(), QStringLiteral("HDMI-1"));
    EXPECT_EQ(json.value("sensors").toArray().at(0).toObject().value("orientation").toInt(), 90);
}

} // namespace
