#include "views/update_checker.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "kit/toast.h"
#include "kit/toast_area.h"
#include "settings/update_banner.h"
#include "view_fixture.h"
#include "views/main_frame.h"
#include "views/router.h"
#include "views/settings/settings_page.h"
#include "views/side_nav.h"

namespace budtick::views {
namespace {

using Json = nlohmann::ordered_json;
using testing::namedChild;

const Json RECORD = {{"handle", 1},        {"currentVersion", "0.3.2"},
                     {"version", "0.4.0"}, {"date", "2026-12-01T10:00:00Z"},
                     {"body", "Notes"},    {"manifest", {{"version", "v0.4.0"}}}};

// The main window's frame with its checker started, the check answered as `answer` says.
struct CheckedFrame : testing::ViewFixture {
    Router router;
    std::unique_ptr<MainFrame> frame;

    explicit CheckedFrame(core::CommandResult answer)
    {
        commands.answer("app:version", Json("0.3.2"));
        commands.answer("updater:check", std::move(answer));
        frame = std::make_unique<MainFrame>(context(), router);
        frame->resize(700, 760);
        frame->show();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] UpdateChecker& checker() const
    {
        return *namedChild<UpdateChecker>(frame.get(), QStringLiteral("updateChecker"));
    }
    [[nodiscard]] SideNav* sideNav() const { return namedChild<SideNav>(frame.get(), QStringLiteral("SideNav")); }
    [[nodiscard]] kit::ToastArea* toasts() const
    {
        return namedChild<kit::ToastArea>(frame.get(), QStringLiteral("toastArea"));
    }
    [[nodiscard]] bool dotShown() const { return sideNav()->items()[1]->showsDot(); }
    [[nodiscard]] UpdateBanner* banner()
    {
        router.navigate("/settings");
        auto* page = qobject_cast<SettingsPage*>(testing::shownPage(frame.get()));
        return page ? page->findChild<UpdateBanner*>(QStringLiteral("UpdateBanner")) : nullptr;
    }
    [[nodiscard]] int calls(const std::string& operation) const
    {
        int count = 0;
        for (const auto& call : commands.calls())
            count += call.operation == operation ? 1 : 0;
        return count;
    }
};

TEST(update_checker_test, one_check_per_load_shows_its_outcome_only_when_there_is_an_update)
{
    struct Case {
        const char* name;
        core::CommandResult answer;
        UpdateChecker::Status status;
    };
    const Case cases[] = {
        {"update", RECORD, UpdateChecker::Status::Available},
        {"no update", Json(nullptr), UpdateChecker::Status::None},
        {"failed check", core::CommandError{core::CommandError::Kind::Failed, "no valid release manifest"},
         UpdateChecker::Status::Error},
    };
    for (const Case& c : cases) {
        CheckedFrame f(c.answer);
        const bool available = c.status == UpdateChecker::Status::Available;
        EXPECT_EQ(f.checker().status(), c.status) << c.name;
        EXPECT_EQ(f.sideNav()->versionText(), "v0.3.2") << c.name;
        EXPECT_EQ(f.dotShown(), available) << c.name;
        const auto& toasts = f.toasts()->toasts();
        ASSERT_EQ(toasts.size(), available ? 1 : 0) << c.name;
        if (available) {
            EXPECT_EQ(toasts.front()->text(), "Update available");
            ASSERT_TRUE(toasts.front()->findChild<kit::ToastActionButton*>(QStringLiteral("toastAction")));
            EXPECT_EQ(f.checker().updateInfo(), RECORD);
        }
        UpdateBanner* banner = f.banner();
        ASSERT_TRUE(banner) << c.name;
        EXPECT_EQ(banner->isUpdateAvailable(), available) << c.name;

        // Showing the frame again does not ask again.
        f.frame->hide();
        f.frame->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.calls("updater:check"), 1) << c.name;
    }
}

TEST(update_checker_test, an_installed_update_restarts_and_a_failed_one_leaves_the_banner)
{
    for (const bool installs : {true, false}) {
        CheckedFrame f(RECORD);
        f.commands.answerWithProgress("updater:download-and-install",
                                      {{{"event", "Started"}, {"data", {{"contentLength", nullptr}}}},
                                       {{"event", "Progress"}, {"data", {{"chunkLength", 10}}}},
                                       {{"event", "Finished"}}});
        if (!installs)
            f.commands.answer("updater:download-and-install",
                              core::CommandError{core::CommandError::Kind::Failed, "the signature does not verify"});
        UpdateBanner* banner = f.banner();
        ASSERT_TRUE(banner);
        namedChild<UpdateLink>(banner, QStringLiteral("updateNow"))->click();

        const auto& calls = f.commands.calls();
        const auto download = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
            return call.operation == "updater:download-and-install";
        });
        ASSERT_NE(download, calls.end());
        EXPECT_EQ(download->args, (Json{{"handle", 1}}));
        EXPECT_EQ(f.calls("process:restart"), installs ? 1 : 0);
        EXPECT_EQ(f.checker().status(), UpdateChecker::Status::Available);
        EXPECT_TRUE(f.banner()->isUpdateAvailable());
    }
}

TEST(update_checker_test, the_toast_action_downloads_the_update_it_announced)
{
    CheckedFrame f(RECORD);
    f.toasts()->toasts().front()->triggerAction();
    EXPECT_EQ(f.calls("updater:download-and-install"), 1);
    // Without a record nothing is downloaded.
    f.checker().downloadUpdate(std::nullopt);
    EXPECT_EQ(f.calls("updater:download-and-install"), 1);
}

}  // namespace
}  // namespace budtick::views
