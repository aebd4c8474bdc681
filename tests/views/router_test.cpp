/*
 * Drives a Router by hand and records each pathChanged signal, so that both the resulting path and
 * the number of notifications are checked. History, replacement and path matching all ignore
 * letter case.
 */
#include "views/router.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace budtick::views {
namespace {

TEST(router_test, navigation_pushes_replaces_the_same_path_and_goes_back)
{
    Router router("/");
    std::vector<std::string> shown;
    QObject::connect(&router, &Router::pathChanged, &router, [&](const std::string& path) { shown.push_back(path); });

    router.back();  // nothing to go back to
    EXPECT_EQ(router.path(), "/");
    router.navigate("/settings");
    router.navigate("/SETTINGS");  // the same page: replaced, not entered again
    EXPECT_EQ(router.historySize(), 2u);
    router.navigate("/analytics");
    EXPECT_EQ(router.historySize(), 3u);

    router.back();
    EXPECT_EQ(router.path(), "/SETTINGS");
    router.back();
    EXPECT_EQ(router.path(), "/");
    router.back();
    EXPECT_EQ(router.path(), "/");
    // Four entries for seven calls: the two back() calls at the root and the replacement by
    // "/SETTINGS" announce nothing, although the replacement does change what a later back()
    // returns to.
    EXPECT_EQ(shown, (std::vector<std::string>{"/settings", "/analytics", "/SETTINGS", "/"}));
}

TEST(router_test, paths_match_whole_and_below_without_regard_to_case)
{
    EXPECT_TRUE(Router::isAtOrBelow("/Settings/sound", "/settings"));
    EXPECT_TRUE(Router::isAtOrBelow("/settings", "/settings"));
    EXPECT_FALSE(Router::isAtOrBelow("/settingsx", "/settings"));
    EXPECT_FALSE(Router::samePath("/", "/settings"));
}

}  // namespace
}  // namespace budtick::views
