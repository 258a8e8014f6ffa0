// The language each locale reads (Chinese for the four Chinese locales,
// English for every other), and that the window and its menus show it.
#include <QAction>
#include <QFile>
#include <QFileInfo>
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
#include "platform/fonts/installed_font.h"
#include "platform/translations/app_translations.h"
#include "platform/user_guide.h"
#include "status/status_text.h"
#include "temporary_config_home.h"

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_config.use()); }
    void cleanupTestCase() { installAppTranslations(QLocale(QLocale::English)); }

    // Each locale's texts, as that reader sees them: Taiwan and Hong Kong read
    // Traditional Chinese, each in its own words, in a Traditional font.
    void localeChoosesTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("noSensor");
        QTest::addColumn<QString>("disconnected");
        QTest::addColumn<QString>("professional");
        QTest::addColumn<QString>("fontFamily");
        QTest::addColumn<QString>("guidePage");
        QTest::addColumn<QString>("qtClose"); // Qt's own text, of its standard buttons
        const QString simplified = QStringLiteral("Noto Sans CJK SC");
        const QString traditional = QStringLiteral("Noto Sans CJK TC");
        for (const char* name : {"zh_CN", "zh_SG"})
            QTest::newRow(name) << QString::fromLatin1(name) << "尚未发现Zenta"
                                << "串口已断开"
                                << "专业版" << simplified << "status-messages.zh_CN.html"
                                << "关闭";
        QTest::newRow("zh_TW") << "zh_TW"
                               << "尚未發現Zenta"
                               << "串列埠已斷開"
                               << "專業版" << traditional << "status-messages.zh_TW.html"
                               << "關閉";
        QTest::newRow("zh_HK") << "zh_HK"
                               << "尚未發現Zenta"
                               << "串口已斷開"
                               << "專業版" << traditional << "status-messages.zh_HK.html"
                               << "關閉";
        for (const char* name : {"en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "zh_MO", "C"})
            QTest::newRow(name) << QString::fromLatin1(name) << "No Zenta found yet"
                                << "Serial Port Disconnected"
                                << "Professional" << QString() << "status-messages.html"
                                << "Close";
    }

    void localeChoosesTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, noSensor);
        QFETCH(QString, disconnected);
        QFETCH(QString, professional);
        QFETCH(QString, fontFamily);
        QFETCH(QString, guidePage);
        QFETCH(QString, qtClose);
        QCOMPARE(showsChinese(QLocale(locale)), !fontFamily.isEmpty());
        QVERIFY(installAppTranslations(QLocale(locale)));

        // A text written in Chinese and two written in English, each read in the locale's language.
        QCOMPARE(status_text::errorLineText(false, {}), noSensor);
        QCOMPARE(QCoreApplication::translate("ViewController", "Serial Port Disconnected"), disconnected);
        QCOMPARE(editionLabelText(6), professional);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Close"), qtClose);
        // The family fontconfig picks for the texts of that language.
        if (!fontFamily.isEmpty()) {
            const QString picked =
                installed_font::familyFor(QStringLiteral("sans-serif"), fontLanguage(QLocale(locale)));
            QCOMPARE(picked, fontFamily);
        }

        // "How to fix" opens the guide's page in the same language, whose row
        // of the message says what the status line says.
        const QString page = statusMessagesPagePath();
        QCOMPARE(QFileInfo(page).fileName(), guidePage);
        QFile file(page);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page));
        const QString html = QString::fromUtf8(file.readAll());
        const qsizetype row = html.indexOf(QStringLiteral("<a id=\"code-101\"></a>"));
        QVERIFY2(row >= 0, qPrintable(page + " has no anchor of code 101"));
        const QString rowHtml = html.mid(row, html.indexOf(QStringLiteral("</tr>"), row) - row);
        const QString shown =
            QCoreApplication::translate("ViewController",
                                        "No permission to open the sensor port %1. Ask the administrator of "
                                        "this computer for read and write access to it.")
                .arg(QStringLiteral("<em>port</em>"));
        QVERIFY2(rowHtml.contains(shown), qPrintable(shown + " is not in the row of code 101 of " + page));
    }

    // The language comes from the environment as gettext reads it: the first
    // entry of LANGUAGE that Orvane has texts for, unless the locale is C.
    void environmentChoosesTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("LANG only") << ""
                                   << ""
                                   << ""
                                   << "zh_CN.UTF-8" << true;
        QTest::newRow("LC_MESSAGES over LANG") << ""
                                               << ""
                                               << "en_US.UTF-8"
                                               << "zh_CN.UTF-8" << false;
        QTest::newRow("LC_ALL over both") << ""
                                          << "zh_TW.UTF-8"
                                          << "en_US.UTF-8"
                                          << "en_US.UTF-8" << true;
        QTest::newRow("LANGUAGE skips what has no texts") << "fr:zh_CN"
                                                          << ""
                                                          << ""
                                                          << "en_US.UTF-8" << true;
        QTest::newRow("LANGUAGE English first") << "en_GB:zh_CN"
                                                << ""
                                                << ""
                                                << "zh_CN.UTF-8" << false;
        QTest::newRow("LANGUAGE plain zh") << "de:zh"
                                           << ""
                                           << ""
                                           << "en_US.UTF-8" << true;
        QTest::newRow("LANGUAGE of nothing known") << "fr:de"
                                                   << ""
                                                   << ""
                                                   << "zh_CN.UTF-8" << true;
        QTest::newRow("LANGUAGE ignored in C") << "zh_CN"
                                               << ""
                                               << ""
                                               << "C" << false;
        QTest::newRow("nothing set") << ""
                                     << ""
                                     << ""
                                     << "" << false;
    }

    void environmentChoosesTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(bool, chinese);
        QCOMPARE(showsChinese(messagesLocale(language, lcAll, lcMessages, lang)), chinese);
    }

    void windowAndMenusReadEnglish()
    {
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
        QCOMPARE(titles, (QStringList{"Settings…", "Pause turning", "How to Use", "Online Support",
                                      "Check for Updates", "About Zenta", "Quit"}));
    }

private:
    TemporaryConfigHome m_config;
};

QTEST_MAIN(TranslationsTest)
#include "test_translations.moc"
