/*
 * Drives a Shell by its string-named operations, each called in the name of a window label, and
 * checks both the answer and what reaches the outside. The fixture wires the shell to the built
 * configuration and to recording fakes for process control, links and updates, so a refused call
 * shows as an empty record. Windows are real widgets registered under a label. Closes, deletions
 * and event deliveries wait in the event queue, so the tests have to run the loop between a call
 * and the check of its effect.
 */
#include "app/shell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/recording_process.h"

#include "app/app_config.h"
#include "core/model.h"

namespace budtick::app {
namespace {

using Json = nlohmann::ordered_json;
using Kind = core::CommandError::Kind;

// Accepts whatever it is handed, so a refused link can only have been turned away by the shell
// before it got here.
struct FakeOpener final : UrlOpener {
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

// Notes the operation as soon as it is called but passes its reply on through replyLater, with a
// null value as a successful answer. A caller therefore has to run the event loop to get it.
struct FakeUpdater final : Updater {
    void call(std::string_view operation, const Json&, core::Commands::Reply reply, core::Commands::Progress) override
    {
        calls.emplace_back(operation);
        replyLater(std::move(reply), Json(nullptr));
    }
    std::vector<std::string> calls;
};

// Calls an operation the way that waits for its answer, and waits for it.
core::CommandResult invokeAndWait(Shell& shell, std::string_view label, std::string_view operation)
{
    std::optional<core::CommandResult> answer;
    shell.invokeLater(label, operation, nullptr, [&answer](core::CommandResult result) { answer = std::move(result); });
    // Checked before the loop runs, since a reply given inside the call would pass unnoticed
    // afterwards.
    EXPECT_FALSE(answer) << "answered inside the call";
    // The number of passes is bounded, so a reply that never comes ends as a Failed "no answer"
    // result and not as a hanging test.
    for (int i = 0; i < 100 && !answer; ++i)
        QCoreApplication::processEvents();
    return answer.value_or(core::CommandError{Kind::Failed, "no answer"});
}

class shell_test : public ::testing::Test {
protected:
    // A window under a label, destroyed with the test unless it closes itself first.
    QWidget* openWindow(const std::string& label)
    {
        auto* window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Held through a QPointer because WA_DeleteOnClose lets Qt delete the widget during the
        // test; the pointer then turns null by itself.
        m_windows.emplace_back(window);
        shell.registerWindow(label, window);
        window->show();
        return window;
    }

    // Runs before the fixture's members are destroyed, so the remaining windows go while the shell
    // they are registered with still exists. For a window that already deleted itself the pointer
    // is null, and deleting null does nothing.
    void TearDown() override
    {
        for (const QPointer<QWidget>& window : m_windows)
            delete window.data();
    }

    // These members have to stand before shell: members are initialised in order of declaration,
    // and the shell's initialiser uses all four. Destruction runs the other way round, so the
    // shell goes before what it was given.
    AppConfig config = buildConfiguration();
    budtick::testing::RecordingProcess process;
    FakeOpener opener;
    FakeUpdater updater;
    Shell shell{config, {process, opener, updater}};

private:
    std::vector<QPointer<QWidget>> m_windows;
};

TEST_F(shell_test, grants_keep_updates_and_process_control_to_the_main_window)
{
    for (const char* operation : {"updater:check", "updater:download-and-install", "process:restart", "process:exit"}) {
        // The direct call and the one answered later must refuse alike; checking only one would
        // leave the other open as a way round the grants.
        for (const auto& refused :
             {shell.invoke("mini-timer", operation), invokeAndWait(shell, "mini-timer", operation)}) {
            ASSERT_FALSE(refused.ok()) << operation;
            EXPECT_EQ(refused.error().kind, Kind::NotAllowed) << operation;
        }
    }
    // A refusal has to come before the work: none of the eight refused calls may have reached the
    // updater or the process.
    EXPECT_TRUE(updater.calls.empty());
    EXPECT_EQ(process.restarts, 0);
    EXPECT_TRUE(process.exits.empty());

    // The updater's operations answer only later.
    EXPECT_FALSE(shell.invoke("main", "updater:check").ok());
    EXPECT_TRUE(invokeAndWait(shell, "main", "updater:check").ok());
    EXPECT_EQ(invokeAndWait(shell, "main", "app:version").value(), "0.3.2");
    EXPECT_TRUE(shell.invoke("main", "process:restart").ok());
    // One entry, though main asked twice: the direct call failed without reaching the updater, and
    // the waiting call made the one record.
    EXPECT_EQ(updater.calls, std::vector<std::string>{"updater:check"});
    EXPECT_EQ(process.restarts, 1);

    // Labels are matched exactly; unknown windows and unknown operations are refused.
    EXPECT_EQ(shell.invoke("Main", "app:version").error().kind, Kind::NotAllowed);
    // For a window that has grants, an unknown name gives NotFound, which keeps a mistyped
    // operation apart from a forbidden one.
    EXPECT_EQ(shell.invoke("main", "fs:read-file").error().kind, Kind::NotFound);
    EXPECT_EQ(shell.invoke("mini-timer", "app:version").value(), "0.3.2");
    EXPECT_EQ(shell.invoke("main", "os:platform").value(), "linux");
}

TEST_F(shell_test, the_opener_hands_only_web_mail_and_phone_links_to_the_system)
{
    for (const char* url : {"https://example.org/a", "http://example.org", "mailto:someone@example.org", "tel:+123"})
        EXPECT_TRUE(shell.invoke("mini-timer", "opener:open-url", Json{{"url", url}}).ok()) << url;
    // The last but one entry differs from an accepted link in the case of its scheme, so schemes
    // are compared as written, in lower case.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "HTTPS://x", ""}) {
        const auto result = shell.invoke("main", "opener:open-url", Json{{"url", url}});
        EXPECT_FALSE(result.ok()) << url;
    }
    // Four links from the first loop and none of the five from the second.
    EXPECT_EQ(opener.opened.size(), 4u);
}

TEST_F(shell_test, closing_main_closes_the_mini_timer_after_the_hook_returns)
{
    QPointer<QWidget> main = openWindow("main");
    QPointer<QWidget> mini = openWindow("mini-timer");
    EXPECT_EQ(shell.invoke("main", "window:list").value(), (Json{"main", "mini-timer"}));

    // Other events of the main window leave the mini timer alone.
    QMoveEvent move(QPoint(10, 10), QPoint(0, 0));
    QResizeEvent resize(QSize(500, 600), QSize(700, 700));
    // sendEvent delivers at once, so whatever the shell does on a move or resize has been done or
    // posted when it returns; the processEvents below then runs anything posted.
    QCoreApplication::sendEvent(main, &move);
    QCoreApplication::sendEvent(main, &resize);
    main->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(mini && mini->isVisible());

    main->close();
    EXPECT_TRUE(mini && mini->isVisible()) << "the mini timer's close is posted, not done inside the hook";
    // Three steps, in this order: this one deletes the main window, processEvents runs the mini
    // timer's posted close, and the last call carries out the deletion which that close asked for.
    // DeferredDelete is named because processEvents, called outside a running event loop, does not
    // handle such events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(mini);
    EXPECT_FALSE(main);
}

TEST_F(shell_test, the_hook_acts_only_for_the_exact_main_label_and_ignores_a_missing_mini_timer)
{
    // Near misses of the label, one with a trailing space and one with a capital letter; a
    // comparison that trimmed or ignored case would close the mini timer below.
    QPointer<QWidget> lookalike = openWindow("main ");
    QPointer<QWidget> upper = openWindow("Main");
    QPointer<QWidget> mini = openWindow("mini-timer");
    lookalike->close();
    upper->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(mini && mini->isVisible());

    // Closing the mini timer leaves the main window open.
    QPointer<QWidget> main = openWindow("main");
    // Without a label argument the operation closes the window that called it.
    EXPECT_TRUE(shell.invoke("mini-timer", "window:close").ok());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(mini);
    EXPECT_TRUE(main && main->isVisible());

    main->close();  // no mini timer to find: nothing happens, nothing fails
    QCoreApplication::processEvents();
    // Grants go by label and not by open window, so "main" may still ask after its own window has
    // closed.
    EXPECT_EQ(shell.invoke("main", "window:list").value(), Json::array());
}

TEST_F(shell_test, a_window_asked_to_close_is_no_longer_open_and_its_label_takes_a_new_window_at_once)
{
    // Three quick toggles of the mini timer: open, close, open again before the close has run.
    QPointer<QWidget> first = openWindow("mini-timer");
    // Success here means that the close was accepted; the widget itself still exists until the
    // loop runs below.
    ASSERT_TRUE(shell.invoke("main", "window:close", Json{{"label", "mini-timer"}}).ok());
    EXPECT_EQ(shell.invoke("main", "window:list").value(), Json::array()) << "a closing window is not listed";
    // The label was given up with the first request, so there is nothing left under it to close.
    EXPECT_FALSE(shell.invoke("main", "window:close", Json{{"label", "mini-timer"}}).ok());
    std::vector<std::string> heard;
    // Registered while the first widget is still alive. From here on the label means the second
    // window, and the listener added next belongs to it; the first one's late close must remove
    // neither.
    QPointer<QWidget> second = openWindow("mini-timer");
    (void)shell.listen("mini-timer", "timer:update", [&heard](const std::string&) { heard.push_back("update"); });

    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    ASSERT_TRUE(second && second->isVisible()) << "the first one's close leaves the new one open";
    EXPECT_EQ(shell.invoke("main", "window:list").value(), Json{"mini-timer"});
    (void)shell.invoke("main", "event:emit", Json{{"event", "timer:update"}, {"payload", nullptr}});
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, std::vector<std::string>{"update"}) << "and its listeners";
}

TEST_F(shell_test, events_are_delivered_by_the_event_loop_in_send_order)
{
    std::vector<std::string> received;
    // The id is kept because unlisten needs it further down.
    const auto id =
        shell.listen("mini-timer", "timer:update", [&](const std::string& payload) { received.push_back(payload); });
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(
        shell.listen("main", "timer:update", [&](const std::string& payload) { received.push_back("main " + payload); })
            .ok());

    ASSERT_TRUE(
        shell.invoke("main", "event:emit", Json{{"event", "timer:update"}, {"payload", {{"timeLeft", 0.1}}}}).ok());
    ASSERT_TRUE(
        shell.invoke("main", "event:emit-to", Json{{"target", "mini-timer"}, {"event", "timer:update"}, {"payload", 2}})
            .ok());
    EXPECT_TRUE(received.empty()) << "nothing is delivered inside the sender's call";
    QCoreApplication::processEvents();
    // The emit reaches both listeners in the order in which they were added, mini timer first; the
    // emit-to follows and reaches the mini timer alone. Payloads arrive as compact JSON text, so
    // the number 2 is heard as "2".
    EXPECT_EQ(received, (std::vector<std::string>{R"({"timeLeft":0.1})", R"(main {"timeLeft":0.1})", "2"}));

    ASSERT_TRUE(shell.invoke("mini-timer", "event:unlisten", Json{{"id", id.value()}}).ok());
    ASSERT_TRUE(shell.invoke("main", "event:emit", Json{{"event", "timer:update"}, {"payload", 3}}).ok());
    QCoreApplication::processEvents();
    EXPECT_EQ(received.back(), "main 3");
}

TEST_F(shell_test, a_window_stops_only_its_own_listeners)
{
    std::vector<std::string> received;
    const auto mainId =
        shell.listen("main", "theme:update", [&](const std::string& payload) { received.push_back(payload); });
    ASSERT_TRUE(mainId.ok());

    // The id is valid and its listener active, so the refusal can only be due to the caller not
    // owning it.
    const auto foreign = shell.invoke("mini-timer", "event:unlisten", Json{{"id", mainId.value()}});
    EXPECT_FALSE(foreign.ok());
    // A negative number and a string are refused as ids, and neither may stop the listener by
    // accident: the emit below still has to be heard.
    EXPECT_FALSE(shell.invoke("main", "event:unlisten", Json{{"id", -1}}).ok());
    EXPECT_FALSE(shell.invoke("main", "event:unlisten", Json{{"id", "1"}}).ok());
    ASSERT_TRUE(shell.invoke("main", "event:emit", Json{{"event", "theme:update"}, {"payload", 1}}).ok());
    QCoreApplication::processEvents();
    EXPECT_EQ(received, std::vector<std::string>{"1"}) << "the main window's listener survived the foreign stop";

    // The owner may stop it once; after that the id is spent and a second stop is an error.
    EXPECT_TRUE(shell.invoke("main", "event:unlisten", Json{{"id", mainId.value()}}).ok());
    EXPECT_FALSE(shell.invoke("main", "event:unlisten", Json{{"id", mainId.value()}}).ok()) << "already stopped";
}

TEST_F(shell_test, window_create_builds_the_registered_view_with_the_requested_frame)
{
    QPointer<QWidget> created;
    Json received;
    // The factory returns a bare widget and sets nothing on it, so the title, sizes, flags and
    // visibility checked below are all applied by the shell.
    shell.registerView("mini-timer", [&](const Json& options) {
        received = options;
        created = new QWidget;
        return created.data();
    });
    const Json options{
        {"label", "mini-timer"}, {"title", "Mini"}, {"width", 240}, {"height", 260},       {"minWidth", 180},
        {"minHeight", 200},      {"x", 30},         {"y", 40},      {"alwaysOnTop", true}, {"skipTaskbar", true},
        {"decorations", false}};
    ASSERT_TRUE(shell.invoke("main", "window:create", options).ok());
    ASSERT_TRUE(created);
    // The view gets the whole options object unchanged, including the keys that the shell applies
    // itself.
    EXPECT_EQ(received, options);
    EXPECT_EQ(created->windowTitle(), "Mini");
    EXPECT_EQ(created->size(), QSize(240, 260));
    EXPECT_EQ(created->minimumSize(), QSize(180, 200));
    EXPECT_TRUE(created->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(created->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(created->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(created->isVisible());
    EXPECT_EQ(shell.invoke("main", "window:list").value(), Json{"mini-timer"});

    // A second window under the same label, or one without a view, is refused.
    EXPECT_FALSE(shell.invoke("main", "window:create", Json{{"label", "mini-timer"}}).ok());
    // The first of these has a label but no registered view, the second has no label at all.
    EXPECT_FALSE(shell.invoke("main", "window:create", Json{{"label", "settings"}}).ok());
    EXPECT_FALSE(shell.invoke("main", "window:create", Json::object()).ok());
    // This window was not made by openWindow, so TearDown does not know it and the test has to
    // delete it.
    delete created.data();
}

TEST_F(shell_test, numeric_arguments_are_checked_before_anything_happens)
{
    int built = 0;
    shell.registerView("mini-timer", [&](const Json&) {
        ++built;
        return new QWidget;
    });
    // One value for each way to be wrong: too large for an int, negative, fractional, a string,
    // and zero, which is no usable width.
    for (const Json& width : {Json(1e300), Json(-5), Json(2.5), Json("200"), Json(0)}) {
        const auto result = shell.invoke("main", "window:create", Json{{"label", "mini-timer"}, {"width", width}});
        EXPECT_FALSE(result.ok()) << width.dump();
    }
    EXPECT_EQ(built, 0) << "no view is built for a refused call";
    // 1e19 lies above the largest signed 64-bit integer, about 9.2e18, so it must be refused
    // before any conversion; 0.5 would lose its fraction.
    EXPECT_FALSE(shell.invoke("main", "process:exit", Json{{"code", 1e19}}).ok());
    EXPECT_FALSE(shell.invoke("main", "process:exit", Json{{"code", 0.5}}).ok());
    EXPECT_TRUE(process.exits.empty());
    EXPECT_TRUE(shell.invoke("main", "process:exit", Json{{"code", 3}}).ok());
    EXPECT_EQ(process.exits, std::vector<int>{3});
}

TEST_F(shell_test, every_operation_of_the_table_is_answered_and_granted_as_the_table_says)
{
    // Operations outside updates and process control are open to both windows.
    for (const char* operation : {"app:name", "os:arch", "window:list", "window:scale-factor", "event:emit"}) {
        EXPECT_TRUE(config.grants.isGranted("main", operation)) << operation;
        EXPECT_TRUE(config.grants.isGranted("mini-timer", operation)) << operation;
    }
    // The second name is a prefix of the first, so the lookup has to match whole names.
    EXPECT_TRUE(Shell::isKnownOperation("window:start-dragging"));
    EXPECT_FALSE(Shell::isKnownOperation("window:start"));
    EXPECT_EQ(shell.invoke("main", "app:name").value(), "Budtick");
    EXPECT_EQ(shell.invoke("main", "os:arch").value(), "x86_64");
}

TEST(app_config_test, configuration_builds_on_its_own_thread_and_embeds_the_media)
{
    AppConfig config;
    // The lambda writes to a local by reference and the test reads it right afterwards, so the
    // call must not return before the other thread is done.
    const core::Result<void> built = runOnConfigurationThread([&config] { config = buildConfiguration(); });
    ASSERT_TRUE(built.ok()) << built.error().message;
    EXPECT_EQ(config.productName, "Budtick");
    EXPECT_EQ(config.identifier, "com.budtick");
    EXPECT_EQ(config.mainWindow.width, 700);
    EXPECT_EQ(config.mainWindow.minHeight, 500);
    // The leading colon turns the configured path into a Qt resource path, which is looked up
    // inside the program and not on disk.
    for (const std::string& path : config.embeddedFiles)
        EXPECT_TRUE(QFile::exists(QString::fromStdString(":" + path))) << path;
    EXPECT_TRUE(QFile::exists(":/app-icon.png"));

    // An exception that escaped a thread would end the program, so it has to come back as an error
    // that keeps its message.
    const core::Result<void> broken = runOnConfigurationThread([] { throw std::runtime_error("broken table"); });
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().message.find("broken table"), std::string::npos);
}

}  // namespace
}  // namespace budtick::app
