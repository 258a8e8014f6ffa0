// Turns the user guide (Markdown) into the HTML pages that Orvane opens in the
// browser: the whole guide, and one section of it on a page of its own.
//
//   orvane-guide-pages GUIDE.md OUTDIR SECTION-TITLE PAGE-NAME
//
// writes OUTDIR/user-guide.html and OUTDIR/PAGE-NAME.html (the section headed
// "## SECTION-TITLE", with a link to the whole guide). Exit 1 when the guide
// cannot be read, has no such section, or a page cannot be written.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QStringList>
#include <QTextDocument>
#include <cstdio>

namespace {

QString readText(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readAll()) : QString();
}

// From the "## title" line to the next heading of that level or above.
QString section(const QString& markdown, const QString& title)
{
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    QStringList taken;
    bool inside = false;
    for (const QString& line : lines) {
        const bool heading = line.startsWith(QLatin1String("# ")) || line.startsWith(QLatin1String("## "));
        if (inside && heading)
            break;
        if (!inside && line == QStringLiteral("## ") + title)
            inside = true;
        if (inside)
            taken.append(line);
    }
    return taken.join(QLatin1Char('\n'));
}

bool writeHtml(const QString& path, const QString& title, const QString& markdown)
{
    QTextDocument document;
    // A browser's own size, rather than a widget's 9 points.
    document.setDefaultFont(QFont(QStringLiteral("sans-serif"), 12));
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(document.toHtml().toUtf8()) >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: orvane-guide-pages GUIDE.md OUTDIR SECTION-TITLE PAGE-NAME\n");
        return 2;
    }
    const QString& guidePath = args.at(1);
    const QString& outDir = args.at(2);
    const QString& title = args.at(3);
    const QString& pageName = args.at(4);

    bool ok = false;
    const QString guide = readText(guidePath, &ok);
    if (!ok) {
        std::fprintf(stderr, "orvane-guide-pages: cannot read %s\n", qPrintable(guidePath));
        return 1;
    }
    const QString part = section(guide, title);
    if (part.isEmpty()) {
        std::fprintf(stderr, "orvane-guide-pages: %s has no section \"## %s\"\n", qPrintable(guidePath),
                     qPrintable(title));
        return 1;
    }
    const QString page = part + QStringLiteral("\n\nThe whole guide: [user-guide.html](user-guide.html)\n");
    if (!writeHtml(outDir + QStringLiteral("/user-guide.html"), QStringLiteral("Orvane user guide"), guide) ||
        !writeHtml(outDir + QLatin1Char('/') + pageName + QStringLiteral(".html"),
                   QStringLiteral("Orvane: ") + title, page)) {
        std::fprintf(stderr, "orvane-guide-pages: cannot write the pages into %s\n", qPrintable(outDir));
        return 1;
    }
    return 0;
}
