// The user guide lists every status code Orvane shows, in English and Chinese,
// and the documents that list the desktops name every display service.
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

#include "status/report_displays_unavailable.h"
#include "status/error_msg_maner.h"

namespace {

QString sourceFile(const char* path)
{
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/") + QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The rows of a guide's status table (the section headed heading): code -> its
// cells after the code.
QMap<int, QStringList> statusTable(const QString& guide, const QString& heading)
{
    const qsizetype start = guide.indexOf(QStringLiteral("\n## ") + heading + QLatin1Char('\n'));
    if (start < 0)
        return {};
    const qsizetype end = guide.indexOf(QStringLiteral("\n## "), start + 1);
    const QString section = guide.mid(start, end < 0 ? -1 : end - start);
    QMap<int, QStringList> rows;
    static const QRegularExpression row(QStringLiteral("^\\| *([0-9]+) *\\|(.*)\\|$"),
                                        QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(section); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QStringList cells = m.captured(2).split(QLatin1Char('|'));
        for (QString& cell : cells)
            cell = cell.trimmed();
        rows.insert(m.captured(1).toInt(), cells);
    }
    return rows;
}

// Every text the program shows, in English and in Chinese, as its translation
// files hold them: a text written in Chinese is translated in orvane_en.ts,
// one written in English in orvane_zh_CN.ts.
struct ProgramTexts {
    QStringList english;
    QStringList chinese;
};

QList<QPair<QString, QString>> messages(const QString& tsPath)
{
    QList<QPair<QString, QString>> found;
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    QXmlStreamReader xml(&file);
    QString source;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation"))
            found.append({source, xml.readElementText()});
    }
    return found;
}

ProgramTexts programTexts()
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    ProgramTexts texts;
    const QString dir = QStringLiteral(ORVANE_SOURCE_DIR "/resources/translations/");
    for (const auto& [source, translation] : messages(dir + QStringLiteral("orvane_en.ts"))) {
        const bool writtenInChinese = chinese.match(source).hasMatch();
        texts.english << (writtenInChinese ? translation : source);
        if (writtenInChinese)
            texts.chinese << source;
    }
    for (const auto& [source, translation] : messages(dir + QStringLiteral("orvane_zh_CN.ts")))
        texts.chinese << translation;
    return texts;
}

// Whether the guide's text is one of the program's, its placeholders (%1) as
// the guide writes them: a word in italics, or what Orvane fills in.
bool isProgramText(const QString& guideText, const QStringList& program)
{
    // After escaping, a placeholder reads \%1 or \%\@.
    static const QRegularExpression placeholder(QStringLiteral("\\\\%(\\\\@|[0-9])"));
    for (const QString& text : program) {
        if (text.isEmpty())
            continue;
        QString pattern = QRegularExpression::escape(text);
        pattern.replace(placeholder, QStringLiteral(".+?"));
        if (QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"))
                .match(guideText)
                .hasMatch())
            return true;
    }
    return false;
}

// A cell that quotes the program: one text, or several joined by the guide's "— or ...:".
QStringList quotedTexts(const QString& cell)
{
    static const QRegularExpression alternative(QStringLiteral(" — (or[^:]*|或)[:：]\\s*"));
    QStringList texts = cell.split(alternative);
    for (QString& text : texts) {
        text.remove(QLatin1Char('*'));
        text = text.trimmed();
    }
    return texts;
}

} // namespace

class UserDocsTest : public QObject {
    Q_OBJECT

private slots:
    // Both guides list every code the program shows, each with the program's
    // own English and Chinese texts.
    void statusTableHasEveryCodeTheProgramShows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<int>("englishCell");
        QTest::addColumn<int>("chineseCell");
        QTest::newRow("English") << "docs/user-guide.md"
                                 << "Status messages" << 0 << 1;
        QTest::newRow("Chinese") << "docs/user-guide.zh_CN.md"
                                 << "状态消息" << 1 << 0;
    }

    void statusTableHasEveryCodeTheProgramShows()
    {
        QFETCH(QString, path);
        QFETCH(QString, heading);
        QFETCH(int, englishCell);
        QFETCH(int, chineseCell);
        const QString guide = sourceFile(path.toLatin1().constData());
        QVERIFY(!guide.isEmpty());
        const QMap<int, QStringList> rows = statusTable(guide, heading);

        QSet<int> program;
        for (const error_code::Known& known : error_code::kAll)
            program.insert(known.code);
        const QList<int> listed = rows.keys();
        QCOMPARE(QSet<int>(listed.cbegin(), listed.cend()), program);

        const ProgramTexts texts = programTexts();
        QVERIFY(!texts.english.isEmpty() && !texts.chinese.isEmpty());
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            const QStringList& cells = it.value();
            const QString code = QString::number(it.key());
            QVERIFY2(cells.size() == 4, qPrintable(code + ": two texts, what it means, what to do"));
            for (const QString& text : quotedTexts(cells.at(englishCell)))
                QVERIFY2(isProgramText(text, texts.english),
                         qPrintable(code + ": not the program's: " + text));
            for (const QString& text : quotedTexts(cells.at(chineseCell)))
                QVERIFY2(isProgramText(text, texts.chinese),
                         qPrintable(code + ": not the program's: " + text));
            QVERIFY2(!cells.at(2).isEmpty() && !cells.at(3).isEmpty(), qPrintable(code));
        }
    }

    // A new version is announced where packagers and software centres read it.
    void theVersionHasItsReleaseNotes()
    {
        const QString version = QStringLiteral(ORVANE_VERSION);
        const QString changelog = sourceFile("debian/changelog");
        QVERIFY2(changelog.startsWith(QStringLiteral("orvane (%1) ").arg(version)),
                 qPrintable("the Debian changelog's newest entry is not " + version));
        const QString metainfo = sourceFile("resources/com.kelvora.Orvane.metainfo.xml");
        const QString newest =
            metainfo.section(QStringLiteral("<release version=\""), 1).section(QLatin1Char('"'), 0, 0);
        QCOMPARE(newest, version);
    }

    // Where the desktops Orvane turns displays on are listed, none is left out.
    void everyDisplayServiceIsNamed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        const auto add = [](const char* path, const QString& text) {
            QTest::newRow(path) << QString::fromLatin1(path) << text;
        };
        const QString manual = sourceFile("docs/man/orvane.1");
        const QString description =
            manual.section(QStringLiteral(".SH DESCRIPTION"), 1).section(QStringLiteral(".SH "), 0, 0);
        const QString backendOption = manual.section(QStringLiteral(".B ORVANE_DISPLAY_BACKEND"), 1)
                                          .section(QStringLiteral(".TP"), 0, 0);
        add("docs/man/orvane.1 DESCRIPTION", description);
        QTest::newRow("docs/man/orvane.1 ORVANE_DISPLAY_BACKEND")
            << QStringLiteral("docs/man/orvane.1") << backendOption;
        add("resources/com.kelvora.Orvane.metainfo.xml",
            sourceFile("resources/com.kelvora.Orvane.metainfo.xml")
                .section(QStringLiteral("<description>"), 1)
                .section(QStringLiteral("</description>"), 0, 0));
        add("debian/control", sourceFile("debian/control")
                                  .section(QStringLiteral("\nPackage: orvane\n"), 1)
                                  .section(QStringLiteral("\nPackage: "), 0, 0));
        add("docs/user-guide.md", sourceFile("docs/user-guide.md")
                                      .section(QStringLiteral("## What each desktop supports"), 1)
                                      .section(QStringLiteral("\n## "), 0, 0));
    }

    void everyDisplayServiceIsNamed()
    {
        QFETCH(QString, text);
        QVERIFY(!text.isEmpty());
        // The man page's option list uses the backends' own names.
        const bool options = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("BACKEND"));
        const QStringList names =
            options ? QStringList{"mutter", "kde", "wlroots", "x11"} : displayServiceNames();
        for (const QString& name : names) {
            const QString word = name.section(QLatin1Char(' '), 0, 0); // "X11 RandR": "X11"
            QVERIFY2(text.contains(word, Qt::CaseInsensitive), qPrintable(name + " is not named"));
        }
    }
};

QTEST_GUILESS_MAIN(UserDocsTest)
#include "test_user_docs.moc"
