#include "command_line.h"

#include <array>
#include <utility>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

namespace budtick::remote {
namespace {

using Action = Invocation::Action;

struct ActionOption {
    Action action;
    const char* name;
    const char* description;
    const char* method;
};

constexpr std::array<ActionOption, 10> ACTIONS{{
    {Action::Toggle, "toggle", "Start the session, or pause it while it runs.", "Toggle"},
    {Action::Start, "start", "Start the session.", "Start"},
    {Action::Pause, "pause", "Pause the session.", "Pause"},
    {Action::Skip, "skip", "Go on to the next session.", "Skip"},
    {Action::Restart, "restart", "Start the session over.", "Restart"},
    {Action::Mute, "mute", "Silence the alarm.", "SetMuted"},
    {Action::Unmute, "unmute", "Let the alarm sound again.", "SetMuted"},
    {Action::Show, "show", "Show and raise the window.", "Show"},
    {Action::MiniTimer, "mini-timer", "Open the mini timer, or close it while it is open.", "ToggleMiniTimer"},
    {Action::Quit, "quit", "Quit Budtick (nothing happens when it is not running).", "Quit"},
}};

QString usageError(const QString& error, const QString& help)
{
    return QStringLiteral("budtick: %1\n\n%2").arg(error, help);
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& version)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Budtick, a focus timer.\n\n"
                       "Without options it starts, or shows the window of the Budtick already running.\n"
                       "An action goes to the Budtick running on this data folder ($XDG_DATA_HOME), which is\n"
                       "started first when none runs. The status options print what is stored when none runs."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(versionOption);
    for (const ActionOption& option : ACTIONS)
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), QString::fromLatin1(option.description)));
    const QCommandLineOption status(QStringLiteral("status"),
                                    QStringLiteral("Print where the plan stands, in one line: \"Focus 12:34\", "
                                                   "\"Break 4:59 (paused)\", \"Plan complete\" or \"No plan\"."));
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("Print the status as TEMPLATE, with {type}, {status}, {time}, {seconds}, {session}, "
                       "{sessions} and {plant} filled in."),
        QStringLiteral("TEMPLATE"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print the status as one JSON object: type, status, timeLeft, "
                                                 "sessionLength, session, sessions, muted."));
    const QCommandLineOption follow(
        QStringLiteral("follow"),
        QStringLiteral("With --status, --format or --json: print a line again at every change and every second "
                       "while Budtick runs, as status bars read it."));
    const QCommandLineOption exportHistory(
        QStringLiteral("export-history"),
        QStringLiteral("Write the focus history to FILE: CSV, or iCalendar for a name ending in .ics (- for standard "
                       "output). Read from the data folder; nothing is started."),
        QStringLiteral("FILE"));
    parser.addOption(status);
    parser.addOption(format);
    parser.addOption(json);
    parser.addOption(follow);
    parser.addOption(exportHistory);

    const QString name = arguments.isEmpty() ? QStringLiteral("budtick") : QFileInfo(arguments.first()).fileName();
    // The usage line names the program as it was started (Qt would take it from an application
    // object, which a command-line call has none of).
    QString helpText = parser.helpText();
    helpText.replace(0, helpText.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: %1 [options]").arg(name));

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.text = usageError(parser.errorText(), helpText);
        result.exitCode = USAGE_EXIT_CODE;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.text =
            usageError(QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()), helpText);
        result.exitCode = USAGE_EXIT_CODE;
        return result;
    }
    if (parser.isSet(help)) {
        result.text = helpText;
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.text = QStringLiteral("%1 %2\n").arg(name, version);
        return result;
    }

    Invocation invocation;
    for (const QString& given : parser.optionNames()) {
        for (const ActionOption& option : ACTIONS) {
            if (given == QLatin1String(option.name))
                invocation.actions.push_back(option.action);
        }
    }
    if (parser.isSet(json) && parser.isSet(format)) {
        result.text = usageError(QStringLiteral("--json and --format cannot be used together."), helpText);
        result.exitCode = USAGE_EXIT_CODE;
        return result;
    }
    if (parser.isSet(json)) {
        invocation.output = Invocation::Output::Json;
    } else if (parser.isSet(format)) {
        invocation.output = Invocation::Output::Status;
        invocation.format = parser.value(format).toStdString();
    } else if (parser.isSet(status)) {
        invocation.output = Invocation::Output::Status;
    }
    invocation.follow = parser.isSet(follow);
    if (parser.isSet(exportHistory)) {
        if (!invocation.actions.empty() || invocation.output != Invocation::Output::None) {
            result.text = usageError(QStringLiteral("--export-history goes alone."), helpText);
            result.exitCode = USAGE_EXIT_CODE;
            return result;
        }
        invocation.exportHistory = parser.value(exportHistory).toStdString();
    }
    if (invocation.follow && invocation.output == Invocation::Output::None) {
        result.text = usageError(QStringLiteral("--follow needs --status, --format or --json."), helpText);
        result.exitCode = USAGE_EXIT_CODE;
        return result;
    }
    result.invocation = std::move(invocation);
    return result;
}

BusCall busCallFor(Invocation::Action action)
{
    for (const ActionOption& option : ACTIONS) {
        if (option.action != action)
            continue;
        BusCall call{QString::fromLatin1(option.method), std::nullopt};
        if (action == Action::Mute || action == Action::Unmute)
            call.argument = action == Action::Mute;
        return call;
    }
    return {};
}

}  // namespace budtick::remote
