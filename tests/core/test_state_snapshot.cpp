// The state view's text forms: what --status prints for sensors and displays
// the controller has not fully described yet, and JSON that keeps every field.
#include <QJsonArray>
#include <QJsonDocument>
#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QTranslator>
#include <gtest/gtest.h>

#include "core/state_snapshot.h"
#include "core/state_snapshot_text.h"
#include "core/state_snapshot_maps.h"

namespace {

TEST(StateSnapshot, TableMarksWhatIsNotKnownAndSaysWhenNothingIsThere)
{
    EXPECT_EQ(formatStateTable({}).toStdString(), "Displays\n  (none)\n\nSensors\n  (none)\n");

    StateSnapshot state;
    state.displays << DisplayState{1, 42, QString(), 0, 0, 0, QString(), {}};
    state.sensors << SensorState{QStringLiteral("1a000000"), QStringLiteral("ble"), -1, 0};
    const QString table = formatStateTable(state);
    EXPECT_TRUE(table.contains(QStringLiteral("1        42      -          -     0°     -       -")))
        << table.toStdString();
    EXPECT_TRUE(table.contains(QStringLiteral("1a000000  ble         -            -")))
        << table.toStdString();
}

// The table's headings in Chinese, as the Chinese translation has them.
class ChineseHeadings : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        static const QHash<QString, QString> chinese{
            {"Displays", "显示器"}, {"Display", "显示器"},   {"Number", "编号"},   {"Connector", "接口"},
            {"Size", "尺寸"},       {"Angle", "角度"},       {"Sensor", "传感器"}, {"Sensors", "传感器"},
            {"Connection", "连接"}, {"Orientation", "方向"}, {"Input", "输入设备"}};
        return QLatin1String(context) == QLatin1String("StateTable")
                   ? chinese.value(QString::fromUtf8(source))
                   : QString();
    }
    bool isEmpty() const override { return false; }
};

TEST(StateSnapshot, ChineseHeadingsKeepTheColumnsLinedUp)
{
    ChineseHeadings chinese;
    QCoreApplication::installTranslator(&chinese);
    StateSnapshot state;
    state.displays << DisplayState{1, 42, QStringLiteral("HDMI-1"), 1920, 1080, 90, QString(), {}};
    const QString table = formatStateTable(state);
    QCoreApplication::removeTranslator(&chinese);
    // Each Chinese character takes two columns in a terminal.
    EXPECT_TRUE(table.contains(QStringLiteral("显示器  编号  接口    尺寸       角度  传感器  输入设备\n"
                                              "1       42    HDMI-1  1920x1080  90°   -       -\n")))
        << table.toStdString();
}

// The table is printed to a terminal: what came over the bus cannot start a
// line of its own or colour what follows.
TEST(StateSnapshot, TextsFromTheBusStayInTheirCells)
{
    StateSnapshot state;
    state.displays << DisplayState{
        1,    42, QStringLiteral("HDMI-1\n2  99  EVIL"), 1920,
        1080, 90, QStringLiteral("1a\x1b[31m"),          {QStringLiteral("Pen\x1b[1m")}};
    state.sensors << SensorState{QStringLiteral("1a\r\x1b[2J"), QStringLiteral("serial\n"), 90, 1, 0};
    const QString table = formatStateTable(state);
    EXPECT_FALSE(table.contains(u'\x1b')) << table.toStdString();
    EXPECT_FALSE(table.contains(u'\r'));
    EXPECT_EQ(table.count(u'\n'), 7) << table.toStdString(); // two headings, two header rows, two rows, a gap
    EXPECT_TRUE(table.contains(QStringLiteral("HDMI-1\\n2  99  EVIL"))) << table.toStdString();
}

TEST(StateSnapshot, JsonAndBusFormsRoundTrip)
{
    StateSnapshot state;
    state.displays << DisplayState{1,
                                   0xFFFFFFFFu,
                                   QStringLiteral("HDMI-1"),
                                   1080,
                                   1920,
                                   90,
                                   QStringLiteral("1a000000"),
                                   {QStringLiteral("ELAN Touchscreen"), QStringLiteral("Wacom One Pen")}};
    state.sensors << SensorState{QStringLiteral("1a000000"), QStringLiteral("serial"), 90, 1, 270};

    StateSnapshot back;
    back.displays = displaysFromVariantMaps(toVariantMaps(state.displays));
    back.sensors = sensorsFromVariantMaps(toVariantMaps(state.sensors));
    EXPECT_EQ(back, state);

    const QJsonObject json = QJsonDocument::fromJson(formatStateJson(state).toUtf8()).object();
    const QJsonObject display = json.value("displays").toArray().at(0).toObject();
    EXPECT_EQ(display.value("number").toDouble(), 4294967295.0); // the full unsigned number
    EXPECT_EQ(display.value("connector").toString(), QStringLiteral("HDMI-1"));
    EXPECT_EQ(display.value("inputs").toArray().at(1).toString(), QStringLiteral("Wacom One Pen"));
    EXPECT_TRUE(
        formatStateTable(state).contains(QStringLiteral("1a000000  ELAN Touchscreen, Wacom One Pen\n")))
        << formatStateTable(state).toStdString();
    const QJsonObject sensor = json.value("sensors").toArray().at(0).toObject();
    EXPECT_EQ(sensor.value("orientation").toInt(), 90);
    EXPECT_EQ(sensor.value("mounting").toInt(), 270);
    EXPECT_TRUE(
        formatStateTable(state).contains(QStringLiteral("1a000000  serial      90°          1        270°")))
        << formatStateTable(state).toStdString();
}

} // namespace
