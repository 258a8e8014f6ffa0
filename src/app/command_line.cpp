#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>

#include "core/mounting_offsets.h"
#include "shared/login_launcher.h"

namespace {

// "-90" is a value (a mounting angle, a display number), never an option: none
// of Orvane's or Qt's options is a number. One that is not the value of the
// option before it goes after a "--", where the parser takes it as positional.
QStringList negativeNumbersAsValues(const QStringList& arguments, const QStringList& valueOptions)
{
    QStringList head;
    QStringList numbers;
    qsizetype i = 0;
    for (; i < arguments.size() && arguments.at(i) != QLatin1String("--"); ++i) {
        bool isNumber = false;
        const QString& argument = arguments.at(i);
        if (i > 0 && argument.startsWith(QLatin1Char('-'))) {
            QString previous = arguments.at(i - 1);
            while (previous.startsWith(QLatin1Char('-')))
                previous.remove(0, 1);
            if (!valueOptions.contains(previous))
                (void)argument.toInt(&isNumber);
        }
        (isNumber ? numbers : head).append(argument);
    }
    if (numbers.isEmpty())
        return arguments;
    return head + QStringList{QStringLiteral("--")} + numbers + arguments.mid(i + 1);
}

// Options the Qt platform reads itself (QApplication removes them later); accepted
// here so that "orvane -platform offscreen" still starts.
const char* const kQtValueOptions[] = {"platform",    "platformtheme", "plugin",  "qwindowgeometry",
                                       "qwindowicon", "qwindowtitle",  "session", "display",
                                       "style",       "stylesheet"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount"};

// The control options, each with the first value it takes; the one after it
// (a display, degrees) comes as the first positional argument.
struct ControlOptions {
    const QCommandLineOption& link; // SENSOR DISPLAY
    const QCommandLineOption& mount; // SENSOR DEGREES
    const QCommandLineOption& identify; // DISPLAY
    const QCommandLineOption& input; // DEVICE DISPLAY
    const QCommandLineOption& inputClear; // DEVICE

    QList<const QCommandLineOption*> all() const { return {&link, &mount, &identify, &input, &inputClear}; }
};

void readControl(const QCommandLineParser& parser, const ControlOptions& options, const QString& program,
                 CommandLine& result)
{
    const auto refuse = [&](const QString& why) {
        result.action = CommandLine::Action::Refused;
        result.error =
            QCoreApplication::translate("CommandLine", "%1: %2 Try \"%1 --help\".").arg(program, why);
    };
    qsizetype given = 0;
    for (const QCommandLineOption* option : options.all())
        given += parser.values(*option).size();
    if (given > 1)
        return refuse(QCoreApplication::translate(
            "CommandLine", "Give one of --link, --mount, --identify, --input and --input-clear, once."));
    const QStringList rest = parser.positionalArguments();
    const auto number = [&](const QString& text, int& out) {
        bool ok = false;
        out = text.toInt(&ok);
        return ok;
    };
    // Displays are numbered from 1, as their items show them.
    const auto refuseNoDisplay = [&] {
        refuse(
            QCoreApplication::translate("CommandLine", "There is no display %1.").arg(result.controlNumber));
    };
    result.action = CommandLine::Action::Control;
    if (parser.isSet(options.identify)) {
        result.controlMethod = QStringLiteral("Identify");
        if (rest.isEmpty() && parser.value(options.identify) == QLatin1String("all")) {
            result.controlNumber = 0; // every display at once
            return;
        }
        if (!rest.isEmpty() || !number(parser.value(options.identify), result.controlNumber))
            return refuse(QCoreApplication::translate("CommandLine", "--identify takes one display number."));
        if (result.controlNumber < 1)
            return refuseNoDisplay();
        return;
    }
    if (parser.isSet(options.inputClear)) {
        result.controlMethod = QStringLiteral("ClearInput");
        result.controlInputDevice = parser.value(options.inputClear);
        if (!rest.isEmpty() || result.controlInputDevice.isEmpty())
            return refuse(
                QCoreApplication::translate("CommandLine", "--input-clear takes one input device."));
        return;
    }
    if (parser.isSet(options.input)) {
        result.controlMethod = QStringLiteral("MapInput");
        result.controlInputDevice = parser.value(options.input);
        if (rest.size() != 1 || result.controlInputDevice.isEmpty() ||
            !number(rest.first(), result.controlNumber))
            return refuse(QCoreApplication::translate("CommandLine",
                                                      "--input takes an input device and a display number."));
        if (result.controlNumber < 1)
            return refuseNoDisplay();
        return;
    }
    const bool isLink = parser.isSet(options.link);
    result.controlMethod = isLink ? QStringLiteral("Link") : QStringLiteral("SetMountingOffset");
    result.controlSensor = parser.value(isLink ? options.link : options.mount);
    if (rest.size() != 1 || !number(rest.first(), result.controlNumber))
        return refuse(
            isLink ? QCoreApplication::translate("CommandLine", "--link takes a sensor and a display number.")
                   : QCoreApplication::translate("CommandLine", "--mount takes a sensor and degrees."));
    if (isLink && result.controlNumber < 1)
        return refuseNoDisplay();
    if (!isLink && !mounting::isValidOffset(result.controlNumber))
        return refuse(QCoreApplication::translate("CommandLine", "%1 is not 0, 90, 180 or 270 degrees.")
                          .arg(result.controlNumber));
}

// --lock DISPLAY|all, --unlock DISPLAY|all: SetLocked, display 0 standing for all;
// --unlink SENSOR: Unlink.
void readLockCommand(const QCommandLineParser& parser, const QCommandLineOption& lock,
                     const QCommandLineOption& unlock, const QCommandLineOption& unlink,
                     bool withOtherControl, const QString& program, CommandLine& result)
{
    const auto refuse = [&](const QString& why) {
        result.action = CommandLine::Action::Refused;
        result.error =
            QCoreApplication::translate("CommandLine", "%1: %2 Try \"%1 --help\".").arg(program, why);
    };
    const QStringList values = parser.values(lock) + parser.values(unlock);
    if (values.size() + parser.values(unlink).size() != 1 || withOtherControl)
        return refuse(QCoreApplication::translate(
            "CommandLine", "Give one of --link, --mount, --identify, --lock, --unlock and --unlink, once."));
    result.action = CommandLine::Action::Control;
    if (parser.isSet(unlink)) {
        result.controlMethod = QStringLiteral("Unlink");
        result.controlSensor = parser.value(unlink);
        if (!parser.positionalArguments().isEmpty())
            return refuse(QCoreApplication::translate("CommandLine", "--unlink takes one sensor."));
        return;
    }
    result.controlMethod = QStringLiteral("SetLocked");
    result.controlLocked = parser.isSet(lock);
    const QString& value = values.first();
    if (value == QLatin1String("all")) {
        result.controlNumber = 0;
    } else {
        bool ok = false;
        result.controlNumber = value.toInt(&ok);
        if (!ok || !parser.positionalArguments().isEmpty())
            return refuse(QCoreApplication::translate(
                "CommandLine", "--lock and --unlock take a display number or \"all\"."));
        if (result.controlNumber < 1)
            return refuse(QCoreApplication::translate("CommandLine", "There is no display %1.")
                              .arg(result.controlNumber));
    }
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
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
        QCoreApplication::translate("CommandLine",
                                    "Print the sensors and displays the running Orvane sees, and exit."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QCoreApplication::translate(
            "CommandLine",
            "With --status: print JSON instead of a table; with --watch: one JSON object a line."));
    const QCommandLineOption watch(
        QStringLiteral("watch"),
        QCoreApplication::translate("CommandLine",
                                    "Print a line for each thing that happens in the running Orvane (with "
                                    "--json: a JSON object) until interrupted."));
    const QCommandLineOption link(
        QStringLiteral("link"),
        QCoreApplication::translate(
            "CommandLine", "Link SENSOR to DISPLAY (the number its item shows) in the running Orvane."),
        QStringLiteral("SENSOR DISPLAY"));
    const QCommandLineOption mount(
        QStringLiteral("mount"),
        QCoreApplication::translate("CommandLine",
                                    "Say that SENSOR is mounted turned by DEGREES (0, 90, 180 or 270) on its "
                                    "monitor."),
        QStringLiteral("SENSOR DEGREES"));
    const QCommandLineOption identify(
        QStringLiteral("identify"),
        QCoreApplication::translate("CommandLine",
                                    "Show DISPLAY's number (or every display's) large on its monitor for 2 "
                                    "seconds."),
        QStringLiteral("DISPLAY|all"));
    const QCommandLineOption input(
        QStringLiteral("input"),
        QCoreApplication::translate(
            "CommandLine", "Tie the touch screen or pen DEVICE (its name, on X11 also its XInput id) "
                           "to DISPLAY, so that it follows that display's turns."),
        QStringLiteral("DEVICE DISPLAY"));
    const QCommandLineOption inputClear(
        QStringLiteral("input-clear"),
        QCoreApplication::translate("CommandLine", "Untie the input DEVICE from its display."),
        QStringLiteral("DEVICE"));
    const QCommandLineOption lock(
        QStringLiteral("lock"),
        QCoreApplication::translate("CommandLine",
                                    "Keep DISPLAY (or all of them) as it is: its sensor no longer turns it."),
        QStringLiteral("DISPLAY|all"));
    const QCommandLineOption unlock(
        QStringLiteral("unlock"),
        QCoreApplication::translate("CommandLine",
                                    "Let DISPLAY (or all of them) turn with its sensor again, at once."),
        QStringLiteral("DISPLAY|all"));
    const QCommandLineOption unlink(
        QStringLiteral("unlink"),
        QCoreApplication::translate("CommandLine",
                                    "Unlink SENSOR from its display: the display is free, the sensor stays "
                                    "on no display until it is linked again."),
        QStringLiteral("SENSOR"));
    // Given by start at login only: not for the user, so not in the help.
    QCommandLineOption atLogin(QLatin1String(login_launcher::startedAtLoginOption));
    atLogin.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({verbose, status, json, watch, link, mount, identify, input, inputClear, lock, unlock,
                       unlink, atLogin});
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
    QStringList valueOptions;
    for (const QCommandLineOption& option : {link, mount, identify, input, inputClear, lock, unlock, unlink})
        valueOptions += option.names();
    for (const char* name : kQtValueOptions)
        valueOptions.append(QString::fromLatin1(name));
    if (!parser.parse(negativeNumbersAsValues(arguments, valueOptions))) {
        result.action = CommandLine::Action::Refused;
        result.error = QCoreApplication::translate("CommandLine", "%1: %2 Try \"%1 --help\".")
                           .arg(program, parser.errorText());
        return result;
    }
    const ControlOptions control{link, mount, identify, input, inputClear};
    const QList<const QCommandLineOption*> controlOptions = control.all();
    const bool controlAsked = std::any_of(controlOptions.cbegin(), controlOptions.cend(),
                                          [&](const QCommandLineOption* o) { return parser.isSet(*o); });
    const bool lockAsked = parser.isSet(lock) || parser.isSet(unlock) || parser.isSet(unlink);
    result.verbose = parser.isSet(verbose);
    result.json = parser.isSet(json);
    result.atLogin = parser.isSet(atLogin);
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.action = CommandLine::Action::Help;
        result.helpText = parser.helpText();
    } else if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
    } else if (parser.isSet(watch)) {
        result.action = CommandLine::Action::Watch;
        if (parser.isSet(status) || controlAsked || lockAsked) {
            result.action = CommandLine::Action::Refused;
            result.error = QCoreApplication::translate(
                               "CommandLine", "%1: --watch goes alone (or with --json). Try \"%1 --help\".")
                               .arg(program);
        }
    } else if (parser.isSet(status)) {
        result.action = CommandLine::Action::Status;
        // Printing the state would leave the command undone, and exit 0 as if it were done.
        if (controlAsked || lockAsked) {
            result.action = CommandLine::Action::Refused;
            result.error = QCoreApplication::translate(
                               "CommandLine",
                               "%1: --status does not go with --link, --mount or --identify: run them one "
                               "after the other. Try \"%1 --help\".")
                               .arg(program);
        }
    } else if (lockAsked) {
        readLockCommand(parser, lock, unlock, unlink, controlAsked, program, result);
    } else if (controlAsked) {
        readControl(parser, control, program, result);
    } else if (result.json) {
        result.action = CommandLine::Action::Refused;
        result.error = QCoreApplication::translate(
                           "CommandLine", "%1: --json goes with --status or --watch. Try \"%1 --help\".")
                           .arg(program);
    }
    return result;
}

void applyLogVerbosity(bool verbose)
{
    QLoggingCategory::setFilterRules(verbose ? QStringLiteral("orvane.*.debug=true")
                                             : QStringLiteral("orvane.*.debug=false"));
}
