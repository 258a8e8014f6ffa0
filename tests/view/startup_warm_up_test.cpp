// The start-up warm-up: the application's font names an installed family for
// the language, the pictures it decodes on its thread are the ones the
// resources hold, each handed out once, and the main thread lays out text
// while the other thread reads the font database.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>

#include "chrome/orvane_resources.h"
#include "platform/fonts/installed_font.h"
#include "view/item_painter.h"
#include "view/startup_warm_up.h"

class StartupWarmUpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ensureOrvaneResources(); }

    // First, as at start: fontconfig has read no font yet when the language's
    // font is chosen and the warm-up's threads start.
    void setsTheLanguageFontBeforeItsThreadsRead()
    {
        StartupWarmUp warmUp(installed_font::forLanguage(QGuiApplication::font(), QStringLiteral("zh-cn")));
        const QString family = QGuiApplication::font().families().value(0);
        QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese),
                 qPrintable(family));
        QVERIFY(QFontMetrics(QGuiApplication::font()).horizontalAdvance(QStringLiteral("传感器")) > 0);
    }

    void handsOutEachFirstFramePictureOnce()
    {
        StartupWarmUp warmUp(QGuiApplication::font());
        QCOMPARE(StartupWarmUp::instance(), &warmUp);
        // The main thread lays out text while the other thread reads the fonts.
        QVERIFY(QFontMetrics(item_painter::numberFont()).horizontalAdvance(QStringLiteral("12")) > 0);

        const QStringList names = item_painter::firstFrameImageNames();
        QVERIFY(!names.isEmpty());
        for (const QString& name : names) {
            const QImage decoded = warmUp.takeImage(name);
            QVERIFY2(!decoded.isNull(), qPrintable(name));
            QCOMPARE(decoded, QImage(QStringLiteral(":/") + name));
            QVERIFY2(warmUp.takeImage(name).isNull(), qPrintable(name + QStringLiteral(" handed out twice")));
        }
        QVERIFY(warmUp.takeImage(QStringLiteral("sensor_0.png")).isNull());
    }

    void namedImagesComeFromTheWarmUpOrTheResources()
    {
        {
            StartupWarmUp warmUp(QGuiApplication::font());
            const QString background = item_painter::firstFrameImageNames().first();
            const auto argb = [](const QImage& image) {
                return image.convertToFormat(QImage::Format_ARGB32);
            };
            QCOMPARE(argb(item_painter::namedImage(background).toImage()),
                     argb(QImage(QStringLiteral(":/") + background)));
        }
        QCOMPARE(StartupWarmUp::instance(), nullptr);
        QVERIFY(!item_painter::namedImage(QStringLiteral("sensor_0.png")).isNull());
    }
};

QTEST_MAIN(StartupWarmUpTest)
#include "startup_warm_up_test.moc"
