// Event lines as `orvane --watch` prints them: one line whatever the text holds.
#include <gtest/gtest.h>

#include "core/state_event_text.h"
#include "qt_printers.h"

namespace {

TEST(StateEventText, OneLineOfKindAndSortedPairs)
{
    struct Case {
        QVariantMap details;
        QString text;
    };
    const Case cases[] = {
        {{{"sensor", "1a000000"}, {"angle", 90}}, "report angle=90 sensor=1a000000"},
        {{{"locked", true}, {"display", 0}}, "report display=0 locked=true"},
        {{{"text", QString()}}, "report text=\"\""},
        {{{"text", "尚未发现Zenta\nPort \"x\" busy"}}, "report text=\"尚未发现Zenta\\nPort \\\"x\\\" busy\""},
        {{{"text", QStringLiteral("a=b\x1b[2J")}}, "report text=\"a=b\\u001b[2J\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatEventLine(QStringLiteral("report"), c.details, false), c.text);
}

TEST(StateEventText, JsonIsOneObjectWithTheKind)
{
    const QString line = formatEventLine(QStringLiteral("status"), {{"text", "a\nb"}}, true);
    EXPECT_EQ(line, QStringLiteral(R"({"event":"status","text":"a\nb"})"));
}

} // namespace
