#include "remote/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote/bus_names.h"

namespace budtick::remote {
namespace {

using Action = Invocation::Action;
using Output = Invocation::Output;

CommandLine parse(const std::vector<QString>& arguments)
{
    QStringList list{QStringLiteral("/usr/bin/budtick")};
    for (const QString& argument : arguments)
        list.push_back(argument);
    return parseCommandLine(list, QStringLiteral("0.3.2"));
}

TEST(command_line_test, reads_actions_in_order_and_the_status_wanted)
{
    struct Case {
        std::vector<QString> arguments;
        Invocation expected;
    };
    const auto invocation = [](std::vector<Action> actions, Output output = Output::None,
                               std::optional<std::string> format = std::nullopt, bool follow = false,
                               std::optional<std::string> exportHistory = std::nullopt) {
        return Invocation{std::move(actions), output, std::move(format), follow, std::move(exportHistory)};
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"--toggle"}, invocation({Action::Toggle})},
        {{"--mute", "--skip", "--mute"}, invocation({Action::Mute, Action::Skip, Action::Mute})},
        {{"--start", "--pause", "--restart", "--unmute", "--show", "--mini-timer", "--quit"},
         invocation({Action::Start, Action::Pause, Action::Restart, Action::Unmute, Action::Show, Action::MiniTimer,
                     Action::Quit})},
        {{"--status"}, invocation({}, Output::Status)},
        {{"--status", "--follow"}, invocation({}, Output::Status, std::nullopt, true)},
        {{"--format", "{type} {time}"}, invocation({}, Output::Status, "{type} {time}")},
        {{"--format={plant}", "--status"}, invocation({}, Output::Status, "{plant}")},
        {{"--json", "--follow"}, invocation({}, Output::Json, std::nullopt, true)},
        {{"--skip", "--json"}, invocation({Action::Skip}, Output::Json)},
        {{"--export-history", "h.csv"}, invocation({}, Output::None, std::nullopt, false, "h.csv")},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.arguments);
        ASSERT_TRUE(line.invocation) << line.text.toStdString();
        EXPECT_EQ(*line.invocation, c.expected)
            << QStringList(c.arguments.begin(), c.arguments.end()).join(' ').toStdString();
    }
    EXPECT_TRUE(parse({}).invocation->plainStart());
    EXPECT_TRUE(parse({"--json"}).invocation->onlyOutput());
    EXPECT_TRUE(parse({"--export-history", "-"}).invocation->onlyOutput());
    EXPECT_FALSE(parse({"--export-history", "-"}).invocation->plainStart());
    EXPECT_FALSE(parse({"--toggle", "--json"}).invocation->onlyOutput());
}

TEST(command_line_test, mistakes_give_the_usage_and_code_2_and_help_and_version_code_0)
{
    for (const std::vector<QString>& wrong : std::vector<std::vector<QString>>{{"--bogus"},
                                                                               {"toggle"},
                                                                               {"--follow"},
                                                                               {"--toggle", "--follow"},
                                                                               {"--json", "--format", "{type}"},
                                                                               {"--format"},
                                                                               {"-x"}}) {
        const CommandLine line = parse(wrong);
        EXPECT_FALSE(line.invocation);
        EXPECT_EQ(line.exitCode, USAGE_EXIT_CODE);
        EXPECT_TRUE(line.text.startsWith(QStringLiteral("budtick: "))) << line.text.toStdString();
        EXPECT_TRUE(line.text.contains(QStringLiteral("Usage: budtick [options]"))) << line.text.toStdString();
    }
    const CommandLine help = parse({"--help"});
    EXPECT_FALSE(help.invocation);
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--toggle", "--start", "--pause", "--skip", "--restart", "--mute", "--unmute", "--show", "--mini-timer",
          "--quit", "--status", "--format <TEMPLATE>", "--json", "--follow", "--version"})
        EXPECT_TRUE(help.text.contains(QLatin1String(option))) << option;
    const CommandLine version = parse({"-v"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.text, QStringLiteral("budtick 0.3.2\n"));
}

TEST(command_line_test, each_action_has_its_method_on_the_bus)
{
    EXPECT_EQ(busCallFor(Action::Toggle).method, QStringLiteral("Toggle"));
    EXPECT_EQ(busCallFor(Action::MiniTimer).method, QStringLiteral("ToggleMiniTimer"));
    EXPECT_EQ(busCallFor(Action::Mute).argument, true);
    EXPECT_EQ(busCallFor(Action::Unmute).argument, false);
    EXPECT_EQ(busCallFor(Action::Unmute).method, QStringLiteral("SetMuted"));
    EXPECT_FALSE(busCallFor(Action::Quit).argument);
}

TEST(bus_names_test, the_default_folder_owns_the_plain_name_and_any_other_a_name_of_its_own)
{
    const std::filesystem::path home = "/home/ada/.local/share/com.budtick";
    EXPECT_EQ(busNameFor(home, home), "com.budtick.Budtick");
    EXPECT_EQ(busNameFor("/home/ada/.local/share/./com.budtick/", home), "com.budtick.Budtick");
    const std::string other = busNameFor("/tmp/profile/com.budtick", home);
    EXPECT_EQ(other, busNameFor("/tmp/profile/com.budtick/", home)) << "the same folder, the same name";
    EXPECT_NE(other, busNameFor("/tmp/profile2/com.budtick", home));
    // A valid bus name: elements of [A-Za-z0-9_-] not starting with a digit.
    ASSERT_EQ(other.rfind("com.budtick.Budtick.d", 0), 0u) << other;
    EXPECT_EQ(other.size(), std::string("com.budtick.Budtick.d").size() + 8);
    EXPECT_EQ(other.find_first_not_of("abcdefghijklmnopqrstuvwxyzBCom.0123456789"), std::string::npos) << other;
}

}  // namespace
}  // namespace budtick::remote
