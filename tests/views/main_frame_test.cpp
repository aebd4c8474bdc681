#include "views/main_frame.h"

#include <QLabel>
#include <gtest/gtest.h>

#include "fake_player.h"
#include "store_fixture.h"
#include "sync/theme.h"
#include "views/router.h"
#include "views/side_nav.h"
#include "views/timer_page.h"

namespace budtick::views {
namespace {

TEST(main_frame_test, routes_pages_and_marks_the_active_item)
{
    testing::StoreFixture store;
    core::Stores& stores = store.open();
    sync::ThemeProvider theme(&store.storage, store.events);
    auto log = std::make_shared<testing::FakePlayer::Log>();
    Router router;
    MainFrame frame(ViewContext{stores, theme, [log](const core::AnimationDocument&) {
                                    return std::make_unique<testing::FakePlayer>(144, 6, log);
                                }},
                    router);
    frame.resize(700, 700);
    SideNav* nav = frame.sideNav();
    NavItem* focus = nav->items()[0];
    NavItem* settings = nav->items()[1];

    EXPECT_NE(qobject_cast<TimerPage*>(frame.page()), nullptr);
    EXPECT_TRUE(focus->isActive());
    EXPECT_FALSE(settings->isActive());
    EXPECT_EQ(nav->versionText(), "v") << "before the version has been read";
    nav->setVersion("0.3.2");
    EXPECT_EQ(nav->versionText(), "v0.3.2");

    settings->click();
    EXPECT_TRUE(settings->isActive());
    EXPECT_FALSE(focus->isActive());
    QWidget* settingsPage = frame.page();
    settings->click();  // the page shown: replaced, not entered again
    EXPECT_EQ(frame.page(), settingsPage);
    EXPECT_EQ(router.historySize(), 2u);

    router.navigate("/Settings/presets");
    EXPECT_TRUE(settings->isActive());

    struct Case {
        const char* path;
        const char* text;
    };
    for (const Case c : {Case{"/analytics", "Analytics page is coming soon!"}, Case{"/CALENDAR", "Calendar page is coming soon"}}) {
        router.navigate(c.path);
        const auto* line = frame.page()->findChild<QLabel*>("placeholder");
        ASSERT_NE(line, nullptr) << c.path;
        EXPECT_EQ(line->text().toStdString(), c.text);
        EXPECT_FALSE(focus->isActive());
        EXPECT_FALSE(settings->isActive());
    }
    router.navigate("/nowhere");
    EXPECT_EQ(frame.page()->findChild<QLabel*>("placeholder"), nullptr);

    nav->setUpdateAvailable(true);
    EXPECT_TRUE(settings->showsDot());
    EXPECT_EQ(focus->accessibleName(), "Focus");
    EXPECT_EQ(settings->accessibleName(), "Settings");
}

}  // namespace
}  // namespace budtick::views
