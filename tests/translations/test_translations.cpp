// The language each locale reads (Chinese for the four Chinese locales,
// English for every other), and that the window and its menus show it.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "chrome/my_custom_tool_bar.h"
#include "chrome/my_custom_window.h"
#include "chrome/my_custom_window_button_view.h"
#include "chrome/settings_menu.h"
#include "core/edition_table.h"
#include "core/controller/view_controller.h"
#include "platform/translations/app_translations.h"
#include "status/status_text.h"
#include "temporary_config_home.h"

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_config.use()); }
    void cleanupTestCase() { installAppTranslations(QLocale(QLocale::English)); }

    void localeChoosesTheLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("chinese");
        for (const char* name : {"zh_CN", "zh_TW", "zh_HK", "zh_SG"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char* name : {"en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "zh_MO", "C"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }

    void localeChoosesTheLanguage() {
        QFETCH(QString, locale);
        QFETCH(bool, chinese);
        QCOMPARE(showsChinese(QLocale(locale)), chinese);
        QVERIFY(installAppTranslations(QLocale(locale)));

        // A text written in Chinese and one written in English, each read in the locale's language.
        QCOMPARE(status_text::errorLineText(false, {}),
                 chinese ? QStringLiteral("尚未发现Zenta") : QStringLiteral("No Zenta found yet"));
        QCOMPARE(QCoreApplication::translate("ViewController", "Serial Port Disconnected"),
                 chinese ? QStringLiteral("串口已断开")
                         : QStringLiteral("Serial Port Disconnected"));
        QCOMPARE(editionLabelText(6),
                 chinese ? QStringLiteral("专业版") : QStringLiteral("Professional"));
    }

    void windowAndMenusReadEnglish() {
        QVERIFY(installAppTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
        ViewController controller{ViewController::Platform{}};
        auto* content = new QWidget;
        content->setFixedSize(600, 400);
        MyCustomWindow window(&controller, content);

        QCOMPARE(window.howToFixBtn()->text(), QStringLiteral("How to fix"));
        MyCustomWindowButtonView* buttons = window.toolBar()->buttonView();
        QCOMPARE(buttons->closeButton()->accessibleName(), QStringLiteral("Quit"));
        QCOMPARE(buttons->miniButton()->accessibleName(), QStringLiteral("Hide"));
        QCOMPARE(buttons->settingsButton()->accessibleName(), QStringLiteral("Settings"));

        std::unique_ptr<QMenu> menu(buildSettingsMenu(&controller, nullptr));
        QStringList titles;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                titles << action->text();
        }
        QCOMPARE(titles, (QStringList{"Settings…", "How to Use", "Online Support",
                                      "Check for Updates", "About Zenta", "Quit"}));
    }

private:
    TemporaryConfigHome m_config;
};

QTEST_MAIN(TranslationsTest)
#include "test_translations.moc"
