// The user guide lists every status code Orvane shows, in English and Chinese,
// and the documents that list the desktops name every display service.
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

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

// The rows of the guide's status table: code -> its cells after the code.
QMap<int, QStringList> statusTable(const QString& guide)
{
    const qsizetype start = guide.indexOf(QStringLiteral("\n## Status messages\n"));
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

} // namespace

class UserDocsTest : public QObject {
    Q_OBJECT

private slots:
    void statusTableHasEveryCodeTheProgramShows()
    {
        const QString guide = sourceFile("docs/user-guide.md");
        QVERIFY(!guide.isEmpty());
        const QMap<int, QStringList> rows = statusTable(guide);

        QSet<int> program;
        for (const error_code::Known& known : error_code::kAll)
            program.insert(known.code);
        const QList<int> listed = rows.keys();
        QCOMPARE(QSet<int>(listed.cbegin(), listed.cend()), program);

        static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            const QStringList& cells = it.value();
            const QString code = QString::number(it.key());
            QVERIFY2(cells.size() == 4, qPrintable(code + ": English, Chinese, meaning, what to do"));
            QVERIFY2(!cells.at(0).isEmpty() && !chinese.match(cells.at(0)).hasMatch(), qPrintable(code));
            QVERIFY2(chinese.match(cells.at(1)).hasMatch(), qPrintable(code));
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
