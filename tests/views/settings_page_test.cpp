/*
 * Drives the settings page through real widgets: the tests open its collapsible sections, click,
 * send keys, mouse and wheel events, then check the stores, the recorded usage events, the
 * accessible interfaces and the painted pixels. Most tests host the page directly in a window
 * through SettingsFixture; the last two reach it through a Router and a MainFrame, because they
 * need the surrounding scroll area. A section's content exists only while the section is open, so
 * a test has to open a section before it can look up a picker or slider, and has to look it up
 * again after closing and reopening. Slides and layout finish later than the call that starts
 * them, hence the waits and the processEvents calls before positions are read.
 */
#include "views/settings/settings_page.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "kit/collapsible_section.h"
#include "kit/scroll_bar.h"
#include "kit/slider.h"
#include "kit/switch.h"
#include "kit/text_button.h"
#include "style/oklch.h"
#include "style/palette.h"
#include "style/theme.h"
#include "support/widget_testing.h"
#include "view_fixture.h"
#include "views/editor/session_card.h"
#include "views/editor/session_list.h"
#include "views/main_frame.h"
#include "views/router.h"
#include "views/settings/alarm_picker.h"
#include "views/settings/desktop_options.h"
#include "views/settings/plant_picker.h"
#include "views/settings/theme_picker.h"
#include "views/settings/update_banner.h"
#include "views/settings/volume_slider.h"

namespace budtick::views {
namespace {

using testing::namedChild;
using testing::waitUntil;

// The page's parts, by their object names.
kit::CollapsibleSection* section(const QWidget* page, const char* name)  // "theme", "sounds" or "desktop"
{
    return namedChild<kit::CollapsibleSection>(page, QStringLiteral("section-") + QLatin1String(name));
}
kit::SectionHeader* sectionHeader(const kit::CollapsibleSection* section)
{
    return namedChild<kit::SectionHeader>(section, QStringLiteral("sectionHeader"));
}
// The section's built content, the one child of its clipping body; null while closed.
QWidget* sectionContent(const kit::CollapsibleSection* section)
{
    // The body is dereferenced unchecked, so it has to exist even while the section is closed. An
    // empty name matches any child, and the search stays among direct children, so the result is
    // the root of the content and never a widget inside it.
    return namedChild<QWidget>(section, QStringLiteral("sectionBody"))
        ->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

// The page in a themed window, as the main window shows it: the window takes the provider's
// palette whenever it changes.
struct SettingsFixture : testing::ViewFixture {
    // Members are destroyed in reverse order, so the restyle connection goes before the window its
    // callback paints. The window owns the page as its Qt parent and deletes it, and both are gone
    // before the ViewFixture base with the stores the page was built on.
    QWidget window;
    SettingsPage* page = nullptr;
    core::Signal<const std::string&>::ScopedConnection restyle;

    SettingsFixture()
    {
        // The connection comes before start() so that a palette announced while starting already
        // reaches the window. The events are cleared after that and before the page is built, so a
        // test that compares the whole event list also shows that building the page and opening
        // its sections record nothing.
        restyle = theme.paletteChanged.connect([this](const std::string& name) { style::applyPalette(&window, name); });
        theme.start();
        store.events.clear();
        page = new SettingsPage(context(), SettingsPage::Entry::Top, &window);
        window.resize(760, 900);
        // No layout manages the page inside this bare window, so it is sized by hand; a test that
        // resized the window later would have to resize the page as well.
        page->resize(window.size());
        window.show();
    }

    // Opens (or closes) a section and waits for its slide to end.
    QWidget* setOpen(kit::CollapsibleSection* section, bool open)
    {
        // Waits first for the exact end value of the slide, then for the content to appear or
        // disappear, since the two need not happen in the same turn of the event loop. The checks
        // are EXPECT because a fatal assertion cannot be used in a function that returns a value.
        // The result is null after closing, and also when the content failed to appear.
        section->setOpen(open);
        EXPECT_TRUE(waitUntil([&] { return section->openness() == (open ? 1.0 : 0.0); }));
        EXPECT_TRUE(waitUntil([&] { return (sectionContent(section) != nullptr) == open; }));
        return sectionContent(section);
    }
    // Searches below the content, not the content widget itself. It gives null when the section
    // did not open or holds no such picker, so callers assert on it before use, and the pointer is
    // good only until the section closes.
    template <typename Picker> Picker* open(kit::CollapsibleSection* section)
    {
        QWidget* content = setOpen(section, true);
        return content ? content->findChild<Picker*>() : nullptr;
    }
    std::vector<std::string> eventNames() const { return store.events.names(); }
};

QColor srgb(const style::Oklch& colour)
{
    // The components are passed on as fractions rather than bytes. Rounding on the way to the
    // screen can still shift a channel slightly, so compare the result with a tolerance.
    const style::Srgb rgb = style::oklchToSrgb(colour);
    return QColor::fromRgbF(static_cast<float>(rgb.r), static_cast<float>(rgb.g), static_cast<float>(rgb.b));
}

TEST(settings_page_test, enters_with_both_sections_closed_and_no_banner_and_opens_them_independently)
{
    SettingsFixture f;
    EXPECT_FALSE(namedChild<UpdateBanner>(f.page, QStringLiteral("UpdateBanner"))->isVisible());
    // The loop variable hides the section() function inside the body, but not in the list being
    // looped over, which is evaluated before the variable is in scope. A call to section() within
    // this loop would not compile.
    for (kit::CollapsibleSection* section :
         {section(f.page, "theme"), section(f.page, "sounds"), section(f.page, "desktop")}) {
        EXPECT_FALSE(section->isOpen());
        EXPECT_EQ(sectionContent(section), nullptr) << "closed content is not built";
    }

    f.setOpen(section(f.page, "sounds"), true);
    EXPECT_FALSE(section(f.page, "theme")->isOpen());
    f.setOpen(section(f.page, "theme"), true);
    EXPECT_TRUE(section(f.page, "sounds")->isOpen());
    EXPECT_EQ(sectionHeader(section(f.page, "theme"))->chevronAngle(), 180);

    // Headers are named by their text and report whether they are open.
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(sectionHeader(section(f.page, "sounds")));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(QAccessible::Name), "Sound & Alarms");
    // The same interface object is asked again after the section closes, so the checked state has
    // to be read live from the header and not kept from the first query.
    EXPECT_TRUE(header->state().checked);
    f.setOpen(section(f.page, "sounds"), false);
    EXPECT_FALSE(header->state().checked);
    EXPECT_TRUE(section(f.page, "theme")->isOpen());
}

TEST(settings_page_test, tab_goes_from_an_open_header_through_its_content_to_the_next_header)
{
    SettingsFixture f;
    // QApplication::focusWidget() is null unless one of the application's windows is active, so
    // the focus checks below would mean nothing without this.
    ASSERT_TRUE(testing::showActive(f.window));
    // The sound section's content is built first, the theme section's after it.
    auto* volume = f.open<VolumeSlider>(section(f.page, "sounds"));
    // The order of opening is deliberate. Qt's default focus chain follows the order in which
    // widgets are created, which would put the volume slider ahead of the theme controls; the
    // checks below pass only if the chain follows the order on the page instead.
    auto* themes = f.open<ThemePicker>(section(f.page, "theme"));
    ASSERT_TRUE(volume && themes);
    auto* plants = sectionContent(section(f.page, "theme"))->findChild<PlantPicker*>();

    sectionHeader(section(f.page, "theme"))->setFocus(Qt::TabFocusReason);
    testing::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), namedChild<kit::Switch>(themes, QStringLiteral("modeSwitch")));
    // Focus jumps straight to the last plant card, so what is pinned here is the joins: header to
    // first control, last card to next header, and that header to its own content. The order among
    // the swatches and cards in between is not checked.
    plants->cards().back()->setFocus(Qt::TabFocusReason);
    testing::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sectionHeader(section(f.page, "sounds")));
    testing::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), namedChild<kit::Slider>(volume, QStringLiteral("volume")));
}

TEST(settings_page_test, the_mode_switch_turns_dark_repaints_the_swatches_and_records_the_new_mode)
{
    SettingsFixture f;
    auto* picker = f.open<ThemePicker>(section(f.page, "theme"));
    ASSERT_NE(picker, nullptr);
    auto* modeLabel = namedChild<QLabel>(picker, QStringLiteral("modeLabel"));
    auto* modeSwitch = namedChild<kit::Switch>(picker, QStringLiteral("modeSwitch"));
    EXPECT_EQ(modeLabel->text(), "Light");
    EXPECT_FALSE(modeSwitch->isChecked());

    // A click on the label toggles nothing.
    EXPECT_TRUE(modeLabel->testAttribute(Qt::WA_TransparentForMouseEvents));

    modeSwitch->click();
    EXPECT_EQ(f.theme.mode(), "dark");
    EXPECT_EQ(modeLabel->text(), "Dark");
    EXPECT_TRUE(modeSwitch->isChecked());
    // Fatal, because back() on an empty list is undefined behaviour.
    ASSERT_FALSE(f.store.events.events().empty());
    const auto& event = f.store.events.events().back();
    EXPECT_EQ(event.name, "themeMode-changed");
    EXPECT_EQ(event.properties, (nlohmann::ordered_json{{"newMode", "dark"}}));

    // Every swatch now shows its theme's dark palette: --primary above, --background below.
    ASSERT_EQ(picker->swatches().size(), style::THEMES.size());
    for (std::size_t i = 0; i < style::THEMES.size(); ++i) {
        ThemeSwatch* swatch = picker->swatches()[i];
        // grab() renders the swatch at once, so there is no need to wait for a paint event. The
        // image is in physical pixels while SIZE and RING are logical ones, so each coordinate is
        // multiplied by the ratio: at a ratio of 2, the row RING + 7 is read at 2 * (RING + 7).
        // The 7 pixels keep both samples clear of the ring.
        const QImage image = swatch->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const int centre = static_cast<int>(ThemeSwatch::SIZE / 2 * ratio);
        const QColor upper = image.pixelColor(centre, static_cast<int>((ThemeSwatch::RING + 7) * ratio));
        const QColor lower =
            image.pixelColor(centre, static_cast<int>((ThemeSwatch::SIZE - ThemeSwatch::RING - 7) * ratio));
        EXPECT_TRUE(testing::colourNear(upper, srgb(style::THEMES[i].dark.primary), 2))
            << style::THEMES[i].key << " " << upper.name().toStdString();
        EXPECT_TRUE(testing::colourNear(lower, srgb(style::THEMES[i].dark.background), 2))
            << style::THEMES[i].key << " " << lower.name().toStdString();
    }

    // And back: the switch always flips whatever mode is stored.
    modeSwitch->click();
    EXPECT_EQ(f.theme.mode(), "light");
    EXPECT_EQ(f.store.events.events().back().properties, (nlohmann::ordered_json{{"newMode", "light"}}));
}

TEST(settings_page_test, choosing_the_current_theme_or_plant_records_it_again_but_the_current_alarm_does_nothing)
{
    SettingsFixture f;
    auto* themes = f.open<ThemePicker>(section(f.page, "theme"));
    auto* plants = sectionContent(section(f.page, "theme"))->findChild<PlantPicker*>();
    auto* alarms = f.open<AlarmPicker>(section(f.page, "sounds"));
    ASSERT_TRUE(themes && plants && alarms);

    ThemeSwatch* current = themes->swatches().front();
    // The clicks below only mean "choosing the current one again" if the first swatch is the
    // stored theme and the first card the stored plant. Both are asserted, so a changed default
    // stops the test here instead of giving a puzzling event list later.
    ASSERT_EQ(current->theme().key, f.theme.themeKey());
    EXPECT_TRUE(current->isCurrent());
    current->click();
    EXPECT_EQ(f.eventNames(), std::vector<std::string>{"theme-changed"});

    PlantCard* plant = plants->cards().front();
    ASSERT_EQ(plant->plant().id, f.stores.settings.plant().id);
    EXPECT_TRUE(plant->isCurrent());
    f.store.events.clear();
    plant->click();
    EXPECT_EQ(f.eventNames(), std::vector<std::string>{"plant-changed"});

    const std::string alarmBefore = f.stores.settings.alarm().id;
    // Comparing the whole stored state, and not just the alarm id, shows that the click on the
    // current alarm changes no other setting either.
    const nlohmann::ordered_json storedBefore = f.stores.settings.storedState();
    kit::TextButton* currentAlarm = nullptr;
    // Buttons stand in the order of ALARM_SOUNDS_MAP, so the index of the stored id is also the
    // index of its button. If the id is not in the table the pointer stays null and the assertion
    // below ends the test.
    for (std::size_t i = 0; i < core::ALARM_SOUNDS_MAP.size(); ++i) {
        if (core::ALARM_SOUNDS_MAP[i].id == alarmBefore)
            currentAlarm = alarms->buttons()[i];
    }
    ASSERT_NE(currentAlarm, nullptr);
    EXPECT_TRUE(currentAlarm->isBordered());
    f.store.events.clear();
    currentAlarm->click();
    EXPECT_TRUE(f.eventNames().empty());
    EXPECT_EQ(f.stores.settings.storedState(), storedBefore);

    // Another alarm is stored and takes the border; nothing plays.
    kit::TextButton* bell = alarms->buttons().front();
    // This relies on the stored alarm not being the first one: if it were, the click would do
    // nothing and the event list would stay empty. The list needs no clearing here, as it was just
    // found empty.
    bell->click();
    EXPECT_EQ(f.stores.settings.alarm().id, "bell");
    EXPECT_EQ(f.eventNames(), std::vector<std::string>{"alarm-changed"});
    EXPECT_TRUE(bell->isBordered());
    EXPECT_FALSE(currentAlarm->isBordered());
    EXPECT_TRUE(f.store.alarms.log->calls.empty());
}

TEST(settings_page_test, the_volume_slider_stores_every_value_and_starts_from_the_store_at_each_opening)
{
    SettingsFixture f;
    // Set before the section opens, because the slider takes its value from the store when its
    // content is built.
    f.stores.settings.setVolume(30);
    auto* volume = f.open<VolumeSlider>(section(f.page, "sounds"));
    ASSERT_NE(volume, nullptr);
    kit::Slider* slider = namedChild<kit::Slider>(volume, QStringLiteral("volume"));
    EXPECT_EQ(slider->value(), 30);
    EXPECT_EQ(f.stores.settings.volume(), 30) << "opening stores nothing";

    // Keyboard: one step, then all the way down. Muting stays its own setting.
    testing::pressKey(slider, Qt::Key_Right);
    EXPECT_EQ(f.stores.settings.volume(), 31);
    testing::pressKey(slider, Qt::Key_Home);
    EXPECT_EQ(f.stores.settings.volume(), 0);
    EXPECT_FALSE(f.stores.settings.muted());

    // Pointer: a press jumps to the spot and every step of the drag is stored.
    const QPointF end(slider->width() - kit::Slider::RING_WIDTH - 1, slider->height() / 2.0);
    // Home has left the slider at 0, so the 50 expected after the press can only come from jumping
    // to the pointer, not from moving a step. The end point lies one pixel inside the ring's edge
    // and must still round to 100.
    const QPointF middle(slider->width() / 2.0, slider->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, middle, slider->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(slider, &press);
    EXPECT_EQ(f.stores.settings.volume(), 50);
    // A move names no button as the one that changed, but the left one as held, which is what
    // makes it a drag. sendEvent() delivers before it returns, so the store can be read on the
    // next line.
    QMouseEvent move(QEvent::MouseMove, end, slider->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    EXPECT_EQ(f.stores.settings.volume(), 100);
    QMouseEvent release(QEvent::MouseButtonRelease, end, slider->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(slider, &release);
    EXPECT_FALSE(slider->isSliderDown());

    // The wheel over the slider is the page's, not a volume change.
    QWheelEvent wheel(middle, slider->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The wheel turns one notch down on purpose: the volume is at 100, where a notch up could not
    // raise it and a slider that wrongly took the event would go unnoticed.
    QApplication::sendEvent(slider, &wheel);
    EXPECT_EQ(f.stores.settings.volume(), 100);

    // A change from elsewhere does not move the open slider; the next opening shows it.
    f.stores.settings.setVolume(65);
    EXPECT_EQ(slider->value(), 100);
    f.setOpen(section(f.page, "sounds"), false);
    // Closing removed the old content, so the earlier slider pointer must not be used from here
    // on, and both widgets are looked up afresh.
    volume = f.open<VolumeSlider>(section(f.page, "sounds"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(namedChild<kit::Slider>(volume, QStringLiteral("volume"))->value(), 65);
}

// The desktop section's switches start on; each flips its own setting and no other, by pointer
// or keyboard, and follows the store when the setting changes elsewhere.
TEST(settings_page_test, the_desktop_switches_flip_their_own_settings)
{
    SettingsFixture f;
    // The options widget is the section's content itself, not something within it, so the
    // fixture's open(), which searches below the content, would not find it.
    auto* options = qobject_cast<DesktopOptions*>(f.setOpen(section(f.page, "desktop"), true));
    ASSERT_NE(options, nullptr);
    core::SettingsStore& settings = f.stores.settings;
    // Reads the settings in the same order as the switches and names listed below; the shared
    // index in the loop depends on the three lists staying in step.
    const auto values = [&settings] {
        return std::vector<bool>{settings.notifications(), settings.keyboardShortcuts(), settings.trayIcon(),
                                 settings.usageStatistics()};
    };
    const std::vector<kit::Switch*> switches{options->notificationsSwitch(), options->shortcutsSwitch(),
                                             options->traySwitch(), options->usageStatisticsSwitch()};
    const char* names[] = {"Desktop notifications", "Keyboard shortcuts", "Show in the system tray",
                           "Send anonymous usage statistics"};
    for (std::size_t i = 0; i < switches.size(); ++i) {
        EXPECT_TRUE(switches[i]->isChecked()) << names[i];
        EXPECT_EQ(switches[i]->accessibleName(), names[i]);
        // Starts from the current values, since earlier rounds have already turned their settings
        // off. For the third switch the values are off, off, on, on, and the expected result is
        // off, off, off, on; comparing all four catches a switch that is wired to a neighbour's
        // setting.
        std::vector<bool> expected = values();
        expected[i] = false;
        switches[i]->click();
        EXPECT_EQ(values(), expected) << names[i];
        EXPECT_FALSE(switches[i]->isChecked());
    }
    testing::pressKey(options->shortcutsSwitch(), Qt::Key_Space);
    EXPECT_TRUE(settings.keyboardShortcuts());
    // The loop left notifications off, so this call turns them on again without touching the
    // switch, which then has to follow the store.
    settings.setNotifications();
    EXPECT_TRUE(options->notificationsSwitch()->isChecked());
    EXPECT_TRUE(f.eventNames().empty()) << "the switches raise no usage events";
}

TEST(settings_page_test, plant_previews_play_from_the_first_frame_at_each_opening)
{
    SettingsFixture f;
    auto* plants = f.open<PlantPicker>(section(f.page, "theme"));
    ASSERT_NE(plants, nullptr);
    ASSERT_EQ(plants->cards().size(), f.stores.settings.plants().entries().size());
    // One entry for each card, each starting at frame zero. The log is shared by all the players
    // and never cleared in this test, so with n cards it holds n entries after the first opening,
    // still n after closing, and 2n after the second.
    const std::vector<std::string> once(plants->cards().size(), "goToAndPlay:0.000000");
    EXPECT_EQ(f.playerLog->calls, once);

    f.setOpen(section(f.page, "theme"), false);
    EXPECT_EQ(f.playerLog->calls, once) << "a closed section plays nothing";
    f.open<PlantPicker>(section(f.page, "theme"));
    EXPECT_EQ(f.playerLog->calls.size(), 2 * once.size());
}

TEST(settings_page_test, update_now_starts_the_update_only_while_one_is_available)
{
    struct Case {
        const char* name;
        bool available;
        bool withDownload;
        bool shown;
        int downloads;
    };
    for (const Case& c : {Case{"no update", false, true, false, 0}, Case{"no download yet", true, false, true, 0},
                          Case{"update", true, true, true, 1}}) {
        SettingsFixture f;
        UpdateBanner* banner = namedChild<UpdateBanner>(f.page, QStringLiteral("UpdateBanner"));
        int downloads = 0;
        // With no download the banner gets an empty function, which would throw if it were called.
        // The click below is made even when the banner is hidden, so a download handed over
        // without an available update must stay uncalled too.
        banner->setUpdate(c.available,
                          c.withDownload ? std::function<void()>([&downloads] { ++downloads; })
                                         : std::function<void()>());
        EXPECT_EQ(banner->isVisible(), c.shown) << c.name;
        auto* updateNow = namedChild<UpdateLink>(banner, QStringLiteral("updateNow"));
        updateNow->click();
        EXPECT_EQ(downloads, c.downloads) << c.name;
        EXPECT_EQ(updateNow->accessibleName(), "Update now");
    }
}

TEST(settings_page_test, controls_have_their_roles_and_names)
{
    SettingsFixture f;
    f.stores.settings.setVolume(42);
    auto* themes = f.open<ThemePicker>(section(f.page, "theme"));
    auto* plants = sectionContent(section(f.page, "theme"))->findChild<PlantPicker*>();
    auto* volume = f.open<VolumeSlider>(section(f.page, "sounds"));
    ASSERT_TRUE(themes && plants && volume);

    QAccessibleInterface* modeSwitch =
        QAccessible::queryAccessibleInterface(namedChild<kit::Switch>(themes, QStringLiteral("modeSwitch")));
    EXPECT_EQ(modeSwitch->role(), QAccessible::CheckBox);
    EXPECT_EQ(modeSwitch->text(QAccessible::Name), "Dark mode");

    QAccessibleInterface* slider =
        QAccessible::queryAccessibleInterface(namedChild<kit::Slider>(volume, QStringLiteral("volume")));
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), "Volume");
    ASSERT_NE(slider->valueInterface(), nullptr);
    EXPECT_EQ(slider->valueInterface()->currentValue().toInt(), 42);
    slider->valueInterface()->setCurrentValue(12);
    EXPECT_EQ(f.stores.settings.volume(), 12) << "assistive technology moves it through the same path";

    std::vector<QString> swatchNames;
    for (ThemeSwatch* swatch : themes->swatches()) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(swatch);
        EXPECT_EQ(button->role(), QAccessible::Button);
        swatchNames.push_back(button->text(QAccessible::Name));
    }
    // Comparing the full list checks count and order as well as wording. The press further down
    // picks index 3 and expects Sakura, so reordering the themes affects both checks.
    EXPECT_EQ(swatchNames,
              (std::vector<QString>{"Default", "Neutral", "Minimal Zen", "Sakura", "Sepia Sunset", "Moss"}));

    for (PlantCard* card : plants->cards())
        EXPECT_EQ(QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name),
                  QString::fromStdString(card->plant().name));

    // Pressing a swatch through its accessible action chooses the theme.
    QAccessible::queryAccessibleInterface(themes->swatches()[3])
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.theme.themeKey(), "SAKURA");
}

TEST(settings_page_test, in_the_main_window_the_page_scrolls_and_opening_a_section_keeps_the_view_in_place)
{
    testing::ViewFixture fixture;
    fixture.theme.start();
    Router router;
    // Navigating before the frame is built means the frame starts out on the settings page. The
    // frame is kept just 150 pixels high so that the page overflows even with its sections closed;
    // otherwise the bar would have no range to scroll.
    router.navigate("/settings");
    MainFrame frame(fixture.context(), router);
    frame.resize(640, 150);
    frame.show();
    auto* page = qobject_cast<SettingsPage*>(testing::shownPage(&frame));
    ASSERT_NE(page, nullptr);
    auto* scroll = frame.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return page->isVisible() && bar->maximum() > 0; }));

    // Scrolled a little, with the header in view: it stays where it is while its section opens
    // below it, and the page grows to scroll further.
    const int closedRange = bar->maximum();
    bar->setValue(10);
    kit::SectionHeader* header = sectionHeader(section(page, "theme"));
    // Mapping to the viewport combines the header's place on the page with the scroll offset, so
    // it catches a jump on screen even if the bar's own value were unchanged.
    const QPoint before = header->mapTo(scroll->viewport(), QPoint());
    section(page, "theme")->setOpen(true);
    ASSERT_TRUE(waitUntil([&] { return section(page, "theme")->openness() == 1.0; }));
    // The slide has ended, but layout and scroll range updates may still be queued; they are run
    // here before the positions are read.
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(header->mapTo(scroll->viewport(), QPoint()), before);
    EXPECT_GT(bar->maximum(), closedRange);
    // The page fills the view when its content is short and grows when it is long: in a view 150
    // high, content needing 100 gives a page of 150, and content needing 900 gives one of 900.
    EXPECT_EQ(page->height(), std::max(scroll->viewport()->height(), page->heightForWidth(page->width())));

    // The slim bar: its thumb drags all the way down, and a press above the thumb pages back up.
    auto* slim = qobject_cast<kit::ScrollBar*>(bar);
    ASSERT_NE(slim, nullptr);
    // Positions are in the bar's own coordinates. The first button is the one that changed and the
    // second argument holds those still down, so a press passes left and left, a move none and
    // left, and a release left and none.
    const auto mouse = [slim](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, slim->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(slim, &event);
    };
    const QPointF grip = slim->thumbRect().center();
    mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    // The pointer ends 50 pixels below the bar, so the drag also has to stop at the maximum
    // instead of running past it.
    mouse(QEvent::MouseMove, QPointF(grip.x(), slim->height() + 50), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPointF(grip.x(), slim->height() + 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The thumb is now at the bottom, so a press 3 pixels from the top lands above it and goes
    // back one page: with a maximum of 500 and a page step of 150 the bar ends at 350. The lower
    // bound of 0 covers a range shorter than one page.
    mouse(QEvent::MouseButtonPress, QPointF(grip.x(), 3), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPointF(grip.x(), 3), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(bar->value(), std::max(0, bar->maximum() - bar->pageStep()));
}

TEST(settings_page_test, a_plan_of_twenty_thousand_sessions_makes_cards_only_for_the_rows_in_view)
{
    testing::ViewFixture fixture;
    fixture.theme.start();
    std::vector<core::Session> plan;
    // The sessions repeat the first eight of the first preset, so number 8 is made from the same
    // entry as number 0. The plan is kept unchanged afterwards, as the cards are checked against
    // its ids.
    for (int i = 0; i < 20'000; ++i)
        plan.push_back(core::createSession(core::PRESET_OPTIONS[0].sessions[static_cast<std::size_t>(i) % 8]));
    fixture.stores.sessions.updateSessions(plan);
    Router router;
    router.navigate("/settings");
    MainFrame frame(fixture.context(), router);
    frame.resize(560, 700);  // one column
    frame.show();
    auto* page = qobject_cast<SettingsPage*>(testing::shownPage(&frame));
    ASSERT_NE(page, nullptr);
    auto* list = namedChild<SessionList>(page, QStringLiteral("SessionList"));
    QScrollBar* bar = frame.findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible() && bar->maximum() > 0; }));

    // Checks that the cards are a gapless run of the plan: if the first one shown is row 5200, the
    // fourth card must hold session 5203. The cards are fetched anew on each call, because
    // scrolling changes which ones there are.
    const auto shownRight = [&] {
        const std::vector<SessionCard*>& cards = list->cards();
        EXPECT_FALSE(cards.empty());
        EXPECT_LE(cards.size(), 20u) << "cards for what is on screen, not for the plan";
        for (std::size_t i = 0; i < cards.size(); ++i)
            EXPECT_EQ(cards[i]->session().id, plan[list->firstShown() + i].id);
    };
    shownRight();
    // In one column every session has its own row, and the first card's height stands for all of
    // them. No gap follows the last row: three cards of 60 with gaps of 10 make 3 * 70 - 10 = 200.
    const int step = list->cards().front()->height() + SessionList::GAP;
    EXPECT_EQ(list->height(), 20'000 * step - SessionList::GAP) << "the list is as tall as all its rows";

    // Far down (Qt's layouts stop a page at some hundred thousand pixels, so not to the end of
    // so long a plan), the cards there are the sessions there.
    bar->setValue(bar->maximum());
    // A scroll area moves its page up by the bar's value, so the page has arrived when its y is
    // the negative maximum. The events run afterwards let the list settle on the rows now in view.
    ASSERT_TRUE(waitUntil([&] { return page->y() == -bar->maximum(); }));
    QApplication::processEvents();
    shownRight();
    EXPECT_GT(list->firstShown(), 5'000u);
    // Qt puts a scroll bar in a small container inside the scroll area, so the grandparent is the
    // scroll area itself. Its top edge, in the list's coordinates, must be covered by the first
    // card, and the last card must reach at least 600 pixels further down, leaving no blank
    // stretch in view.
    const QPoint top = list->mapFrom(bar->parentWidget()->parentWidget(), QPoint(0, 0));
    EXPECT_LE(list->cards().front()->y(), top.y());
    EXPECT_GE(list->cards().back()->geometry().bottom(), top.y() + 600);

    // Leaving the page, then a resize of the view while the page is on its way out.
    router.navigate("/");
    frame.resize(600, 720);
    QApplication::processEvents();
    // The old page may already have been deleted by now, so its pointer is only compared and never
    // dereferenced.
    EXPECT_NE(testing::shownPage(&frame), page);
}

}  // namespace
}  // namespace budtick::views
