#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QScrollArea>

#include "kit/text_button.h"
#include "style/theme.h"
#include "support/fake_commands.h"
#include "support/fake_player.h"
#include "support/store_fixture.h"
#include "support/widget_testing.h"
#include "views/view_context.h"

namespace budtick::testing {

// Everything a view is given, over in-memory stores: fake time, sound, plant player and platform
// operations. An entry left by an earlier run can be written before the stores open.
struct ViewFixture {
    explicit ViewFixture(const std::string& storedSessions = {})
        : stores(open(store, storedSessions))
    {
    }

    budtick::testing::StoreFixture store;
    core::Stores& stores;
    style::ThemeProvider theme{&store.storage, store.events};
    budtick::testing::FakeCommands commands;
    std::shared_ptr<budtick::testing::FakePlayer::Log> playerLog =
        std::make_shared<budtick::testing::FakePlayer::Log>();
    std::vector<std::string> navigations;  // the paths a page asked for, outside a frame

    // The context a page of the main window gets; `toasts` is filled in by a frame.
    [[nodiscard]] views::ViewContext context(kit::ToastArea* toasts = nullptr)
    {
        return views::ViewContext{stores,
                                  theme,
                                  [log = playerLog](const core::AnimationDocument&) {
                                      return std::make_unique<budtick::testing::FakePlayer>(144, 6, log);
                                  },
                                  commands,
                                  "main",
                                  store.events,
                                  toasts,
                                  [this](const std::string& path) { navigations.push_back(path); }};
    }

private:
    static core::Stores& open(budtick::testing::StoreFixture& store, const std::string& storedSessions)
    {
        if (!storedSessions.empty())
            (void)store.storage.write("sessions", storedSessions);
        return store.open();
    }
};

// The page a main frame shows now: the widget of its scroll area. (A page it has just left may
// still be its child until the event loop turns.)
inline QWidget* shownPage(const QWidget* frame)
{
    return namedChild<QScrollArea>(frame, QStringLiteral("pageArea"))->widget();
}

// A text button of a page or dialog, by its object name.
inline kit::TextButton* button(const QWidget* parent, const QString& name)
{
    return namedChild<kit::TextButton>(parent, name);
}

}  // namespace budtick::testing
