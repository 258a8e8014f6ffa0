#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>

#include "settings/login_launcher.h"

namespace {

// Options the Qt platform reads itself (QApplication removes them later); accepted
// here so that "orvane -platform offscreen" still starts.
const char* const kQtValueOptions[] = {"platform",    "platformtheme", "plugin",  "qwindowgeometry",
                                       "qwindowicon", "qwindowtitle",  "session", "display",
                                       "style",       "stylesheet"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount"};

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-platform" is one option, as Qt programs take it, not seven letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "Turns each display to follow its Zenta orientation sensor."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QCoreApplication::translate("CommandLine", "Also write the debug lines to the log."));
    const QCommandLineOption status(
        QStringLiteral("status"),
        QCoreApplication::translate(
            "CommandLine", "Print the sensors and displays the running Orvane sees, and exit."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QCoreApplication::translate("CommandLine",
                                    "With --status: print JSON instead of a table."));
    // Given by start at login only: not for the user, so not in the help.
    QCommandLineOption atLogin(QLatin1String(login_launcher::startedAtLoginOption));
    atLogin.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({verbose, status, json, atLogin});
    for (const char* name : kQtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QCoreApplication::translate("CommandLine", "Accepted and ignored: Orvane opens no files."),
        QStringLiteral("[files...]"));

    CommandLine result;
    const QString program =
        arguments.isEmpty() ? QStringLiteral("orvane") : QFileInfo(arguments.first()).fileName();
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Refused;
        result.error = QCoreApplication::translate("CommandLine", "%1: %2 Try \"%1 --help\".")
                           .arg(program, parser.errorText());
        return result;
    }
    result.verbose = parser.isSet(verbose);
    result.json = parser.isSet(json);
    result.atLogin = parser.isSet(atLogin);
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.action = CommandLine::Action::Help;
        result.helpText = parser.helpText();
    } else if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
    } else if (parser.isSet(status)) {
        result.action = CommandLine::Action::Status;
    } else if (result.json) {
        result.action = CommandLine::Action::Refused;
        result.error = QCoreApplication::translate(
                           "CommandLine", "%1: --json goes with --status. Try \"%1 --help\".")
                           .arg(program);
    }
    return result;
}

void applyLogVerbosity(bool verbose) {
    QLoggingCategory::setFilterRules(verbose ? QStringLiteral("orvane.*.debug=true")
                                             : QStringLiteral("orvane.*.debug=false"));
}
