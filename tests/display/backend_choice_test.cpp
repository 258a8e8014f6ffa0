// What main() gets where the session has no display service: a stand-in that lists
// nothing, refuses every turn, and puts the reason into the status line's error table.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/process_values.h"
#include "platform/display/make_display_backend.h"
#include "status/report_displays_unavailable.h"
#include "platform/rotate_result.h"
#include "platform/display_backend.h"
#include "platform/translations/app_translations.h"
#include "status/error_msg_maner.h"

TEST(NoDisplayService, StandInAndReport)
{
    // A session with nothing: no Wayland, no X server, no Mutter on the bus.
    DisplaySessionFacts nothing;
    nothing.sessionType = QStringLiteral("tty");
    const std::unique_ptr<DisplayBackend> backend = makeDisplayBackend(nothing);
    ASSERT_TRUE(backend);
    EXPECT_FALSE(backend->usable());
    EXPECT_TRUE(backend->screens().isEmpty());
    EXPECT_NE(backend->rotate(1, 90), rotate_result::Ok);
    EXPECT_EQ(makeFallbackDisplayBackend(*backend, nothing), nullptr);

    ErrorMsgManer errors;
    process::setErrorMsgManer(&errors);
    EXPECT_TRUE(reportDisplaysUnavailable(*backend));
    const QString message = errors.errorMsgMapTable().value(QString::number(error_code::DisplaysUnavailable));
    EXPECT_TRUE(message.contains(QStringLiteral("cannot be turned in this session")))
        << message.toStdString();
    process::setErrorMsgManer(nullptr);
}

// The message names every display service Orvane can use, in each language.
TEST(NoDisplayService, TheMessageNamesEveryService)
{
    const struct {
        const char* locale;
        const char* text;
    } cases[] = {
        {"en_US", "Displays cannot be turned in this session: no display service that Orvane can use "
                  "(GNOME, KDE, wlroots or X11 RandR) was found."},
        {"zh_CN",
         "本会话中无法旋转显示器：未找到 Orvane 可用的显示服务（GNOME、KDE、wlroots 或 X11 RandR）。"},
    };
    DisplaySessionFacts nothing;
    nothing.sessionType = QStringLiteral("tty");
    const std::unique_ptr<DisplayBackend> backend = makeDisplayBackend(nothing);
    for (const auto& c : cases) {
        ASSERT_TRUE(installAppTranslations(QLocale(QString::fromLatin1(c.locale))));
        ErrorMsgManer errors;
        process::setErrorMsgManer(&errors);
        reportDisplaysUnavailable(*backend);
        EXPECT_EQ(errors.errorMsgMapTable().value(QString::number(error_code::DisplaysUnavailable)),
                  QString::fromUtf8(c.text))
            << c.locale;
        process::setErrorMsgManer(nullptr);
    }
    installAppTranslations(QLocale(QLocale::English));
}

TEST(NoDisplayService, AnOverrideThatCannotOpenGivesTheStandIn)
{
    // Asked for wlroots where no compositor listens: nothing else is tried.
    qputenv("WAYLAND_DISPLAY", "orvane-no-such-compositor");
    DisplaySessionFacts facts;
    facts.override = QStringLiteral("wlroots");
    facts.x11Display = true;
    const std::unique_ptr<DisplayBackend> backend = makeDisplayBackend(facts);
    EXPECT_FALSE(backend->usable());
    EXPECT_EQ(backend->name(), QStringLiteral("none"));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
