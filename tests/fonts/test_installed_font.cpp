// The font that names an installed family for the language of the texts, so
// that Qt lays them out without searching for a fallback. Runs on the
// machine's own fontconfig, with the fonts Orvane's packages bring (Noto CJK,
// DejaVu).
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

#include "platform/fonts/installed_font.h"

namespace {
constexpr auto kMissing = "Orvane Missing Sans";

QFontDatabase::WritingSystem writingSystemOf(const QString& language)
{
    return language == QLatin1String("zh-cn") ? QFontDatabase::SimplifiedChinese : QFontDatabase::Latin;
}
} // namespace

class InstalledFontTest : public QObject {
    Q_OBJECT

private slots:
    void namesAnInstalledFamilyThatCoversTheLanguage_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("keepsFamily");
        QTest::newRow("missing family, English") << kMissing << "en" << false;
        QTest::newRow("missing family, Chinese") << kMissing << "zh-cn" << false;
        QTest::newRow("installed Latin family, English") << "DejaVu Sans"
                                                         << "en" << true;
        // DejaVu has no Chinese glyphs: the Chinese family fontconfig prefers instead.
        QTest::newRow("installed Latin family, Chinese") << "DejaVu Sans"
                                                         << "zh-cn" << false;
        QTest::newRow("installed Chinese family, Chinese") << "Noto Sans CJK SC"
                                                           << "zh-cn" << true;
    }

    void namesAnInstalledFamilyThatCoversTheLanguage()
    {
        QFETCH(QString, family);
        QFETCH(QString, language);
        QFETCH(bool, keepsFamily);
        if (family != QLatin1String(kMissing) && !QFontDatabase::families().contains(family))
            QSKIP(qPrintable(family + QStringLiteral(" is not installed here")));

        QFont asked(family);
        asked.setPointSize(13);
        asked.setBold(true);
        const QFont named = installed_font::forLanguage(asked, language);

        QCOMPARE(named.families().size(), 1);
        const QString chosen = named.families().first();
        QVERIFY2(QFontDatabase::families().contains(chosen), qPrintable(chosen));
        QVERIFY2(QFontDatabase::writingSystems(chosen).contains(writingSystemOf(language)),
                 qPrintable(chosen));
        QCOMPARE(chosen == family, keepsFamily);
        // Only the family changes.
        QCOMPARE(named.pointSize(), 13);
        QVERIFY(named.bold());
    }

    void familyForAnswersOnlyWithACoveringFamily()
    {
        // The installed family wins fontconfig's match, but has no Chinese glyphs.
        if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
            QVERIFY(
                installed_font::familyFor(QStringLiteral("DejaVu Sans"), QStringLiteral("zh-cn")).isEmpty());
        const QString chinese =
            installed_font::familyFor(QStringLiteral("sans-serif"), QStringLiteral("zh-cn"));
        QVERIFY(!chinese.isEmpty());
        QVERIFY(QFontDatabase::writingSystems(chinese).contains(QFontDatabase::SimplifiedChinese));
    }

    void preparationEndsWithItsOwner()
    {
        // Started and ended at once: the owner waits for the thread.
        {
            installed_font::Preparation preparation;
        }
        QVERIFY(!installed_font::familyFor(QStringLiteral("sans-serif"), QStringLiteral("en")).isEmpty());
    }
};

int main(int argc, char** argv)
{
    // Fontconfig's own reading before the application, as Orvane does.
    installed_font::Preparation preparation;
    QGuiApplication app(argc, argv);
    InstalledFontTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_installed_font.moc"
