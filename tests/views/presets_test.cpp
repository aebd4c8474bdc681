#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "core/session_store.h"
#include "core/stores.h"
#include "kit/dialog.h"
#include "kit/focus_ring.h"
#include "kit/icon_button.h"
#include "kit/text_button.h"
#include "kit/toast_area.h"
#include "presets/preset_actions.h"
#include "presets/preset_buttons.h"
#include "presets/preset_dialogs.h"
#include "presets/preset_picker.h"
#include "presets/save_as_preset_dialog.h"
#include "presets/text_field.h"
#include "support/widget_testing.h"
#include "view_fixture.h"

namespace budtick::views {
namespace {

using testing::button;
using testing::namedChild;
using testing::pressKey;
using testing::waitUntil;

// The dialogs' parts, by their object names.
TextField* nameField(const QWidget* dialog) { return namedChild<TextField>(dialog, QStringLiteral("presetName")); }
TextArea* descriptionField(const QWidget* dialog)
{
    return namedChild<TextArea>(dialog, QStringLiteral("presetDescription"));
}
kit::DialogCloseButton* closeButton(const QWidget* dialog)
{
    return namedChild<kit::DialogCloseButton>(dialog, QStringLiteral("dialogClose"));
}

// Both events go directly to the target without a search for the widget under the point, so the
// caller decides who is clicked even if something lies on top. sendEvent() returns after the
// handlers have run, so direct effects can be checked at once.
void click(QWidget* target, QPoint at)
{
    const QPointF local(at);
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Once the left button is up no button is held, so the set of pressed buttons is empty here
    // though the button that changed is still the left one.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void click(QWidget* target) { click(target, target->rect().center()); }

// The events carry no text, so this suits control keys such as Return, Escape or the arrows.
// Letters meant for a field go through type().
void sendKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// A key to whatever has keyboard focus.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    // A failed ASSERT returns from this helper, not from the calling test, which then goes on and
    // reports its own failures too.
    ASSERT_NE(target, nullptr);
    sendKey(target, key, modifiers);
}

// Qt's key codes for letters are those of the upper case, while the text keeps the character as
// given: "q" is sent as key Q with text "q". Only presses are sent, which is enough for text
// input.
void type(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

// The last field marks the preset as custom. Without further arguments the preset has an empty
// description and no sessions.
core::Preset customPreset(std::string id, std::string label, std::string description = {},
                          std::vector<core::SessionTemplate> sessions = {})
{
    return core::Preset{std::move(id), std::move(label), std::move(description), std::move(sessions), true};
}

// The settings page's window as the views see it: 700 x 700 with its toasts.
struct PresetsFixture : testing::ViewFixture {
    // Owns every widget the tests create with it as parent, including the toast area and open
    // dialogs. As a member of the derived fixture it is destroyed before the stores in the base,
    // so those widgets never outlive the stores.
    QWidget window;
    kit::ToastArea* toasts;

    explicit PresetsFixture(int width = 700)
        : toasts(new kit::ToastArea(&window))
    {
        window.resize(width, 700);
        // An EXPECT, since gtest's ASSERT returns from the function and cannot be used in a
        // constructor. The window must be active for QApplication::focusWidget() to report its
        // children.
        EXPECT_TRUE(testing::showActive(window));
    }

    [[nodiscard]] ViewContext viewContext() { return context(toasts); }
    core::SessionStore& sessions() { return stores.sessions; }

    [[nodiscard]] QStringList toastTexts() const
    {
        QStringList texts;
        for (const kit::Toast* toast : toasts->toasts())
            texts << toast->text();
        return texts;
    }
    [[nodiscard]] std::vector<std::string> customLabels()
    {
        std::vector<std::string> labels;
        for (const core::Preset& preset : sessions().customPresets())
            labels.push_back(preset.label);
        return labels;
    }

    // Waits for the opening animation to finish, so that geometry and focus are read in their
    // final state. The template hands the pointer back with its own type, so a call can wrap the
    // opening.
    template <typename D> D* settled(D* dialog)
    {
        EXPECT_TRUE(waitUntil([dialog] { return !dialog->isAnimating(); }));
        return dialog;
    }
    // The QPointer comes by reference, so each poll sees whether the dialog has deleted itself.
    // False means it still existed when the wait gave up.
    bool closed(const QPointer<kit::Dialog>& dialog)
    {
        return waitUntil([&dialog] { return dialog.isNull(); });
    }
};

// --- The dialog frame ---------------------------------------------------------------------------

TEST(presets_test, delete_confirmation_starts_on_cancel_ignores_outside_clicks_and_closes_on_escape)
{
    PresetsFixture f;
    auto* opener = new kit::TextButton("Open", kit::TextButton::Variant::Outline, &f.window);
    opener->move(20, 20);
    opener->show();
    // Gives the opener the focus first, so the end of the test can check that it returns there.
    opener->setFocus(Qt::TabFocusReason);
    int openerClicks = 0;
    QObject::connect(opener, &QAbstractButton::clicked, opener, [&openerClicks] { ++openerClicks; });

    auto* confirm = new DeletePresetDialog(&f.window);
    // The raw pointer dangles once the dialog has deleted itself; this one turns null and is what
    // closed() waits for.
    QPointer<kit::Dialog> dialog = confirm;
    int confirmed = 0;
    QObject::connect(confirm, &DeletePresetDialog::confirmed, confirm, [&confirmed] { ++confirmed; });
    confirm->open();
    f.settled(confirm);

    // With the focus on Cancel, an early Space or Return does not confirm the deletion.
    EXPECT_EQ(QApplication::focusWidget(), button(confirm, QStringLiteral("cancel")));
    EXPECT_EQ(confirm->findChild<kit::DialogCloseButton*>(QStringLiteral("dialogClose")), nullptr);
    // The dialog covers the whole window, so a point in window coordinates is the same point in
    // the dialog. The click below uses this.
    EXPECT_EQ(confirm->geometry(), f.window.rect());

    // A click outside the panel, right over the button beneath, does nothing at all.
    const QPoint overOpener = opener->geometry().center();
    // Shows that the dialog, and not the button beneath, lies at that point; only then does
    // clicking the dialog there stand for a real outside click.
    ASSERT_EQ(f.window.childAt(overOpener), confirm);
    click(confirm, overOpener);
    // Gives a close that was merely posted the chance to happen before the test states that there
    // was none.
    QApplication::processEvents();
    EXPECT_FALSE(confirm->isClosing());
    EXPECT_EQ(openerClicks, 0);

    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(f.closed(dialog));
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(QApplication::focusWidget(), opener);
}

TEST(presets_test, tab_and_shift_tab_stay_inside_the_dialog)
{
    PresetsFixture f;
    // A control outside the dialog that can take the focus; Tab would reach it if the dialog let
    // the focus out.
    auto* beneath = new kit::TextButton("Beneath", kit::TextButton::Variant::Outline, &f.window);
    beneath->show();
    auto* dialog = new EditPresetDialog(f.viewContext(), customPreset("a", "Mine"), &f.window);
    dialog->open();
    f.settled(dialog);

    // Name, Description, Cancel, Save, the close cross, then round again.
    const std::vector<QWidget*> order = {nameField(dialog), descriptionField(dialog)->editor(),
                                         button(dialog, QStringLiteral("cancel")),
                                         button(dialog, QStringLiteral("save")), closeButton(dialog)};
    ASSERT_EQ(QApplication::focusWidget(), order[0]);
    // Five stops, five presses: presses 1 to 4 reach indices 1 to 4, and the fifth gives 5 % 5 =
    // 0, the name field again.
    for (std::size_t i = 1; i <= order.size(); ++i) {
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()]) << "Tab " << i;
    }
    // Starts on the name field, so the first step back wraps round: i = 5 expects index 4, the
    // close cross, and i = 1 expects index 0.
    for (std::size_t i = order.size(); i > 0; --i) {
        // Qt reports Shift+Tab as its own key, Backtab, with the Shift modifier still set.
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), order[(i - 1) % order.size()]) << "Shift+Tab " << i;
    }
}

TEST(presets_test, buttons_stack_last_on_top_in_a_narrow_window_and_stand_in_a_row_from_640)
{
    // One width on each side of the 640 limit, each with a fresh window, so the layout is the one
    // chosen at opening and not the result of a resize.
    for (const int width : {500, 700}) {
        SCOPED_TRACE(width);
        PresetsFixture f(width);
        auto* dialog = new DeletePresetDialog(&f.window);
        dialog->open();
        f.settled(dialog);
        const QRect cancel = button(dialog, QStringLiteral("cancel"))->geometry();
        const QRect proceed = button(dialog, QStringLiteral("continue"))->geometry();
        const QRect panel = dialog->panelRect();
        if (width < 640) {
            EXPECT_EQ(panel.width(), width - 2 * kit::Dialog::WINDOW_MARGIN);
            EXPECT_LT(proceed.bottom(), cancel.top()) << "Continue stands above Cancel";
            EXPECT_EQ(cancel.width(), proceed.width());
            // Stacked buttons fill the panel between its paddings, so both have the same width
            // whatever their text.
            EXPECT_EQ(cancel.width(), panel.width() - 2 * kit::Dialog::PADDING);
            EXPECT_EQ(dialog->titleLabel()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        } else {
            EXPECT_EQ(panel.width(), kit::Dialog::MAX_PANEL_WIDTH);
            EXPECT_EQ(cancel.top(), proceed.top());
            EXPECT_LT(cancel.right(), proceed.left());
            const QWidget* panelWidget = namedChild<QWidget>(dialog, QStringLiteral("dialogPanel"));
            // Mapped to the panel because the button's geometry is relative to its own parent. The
            // x taken is one past the button's last pixel, which compares directly with the width
            // less the padding.
            const QPoint proceedEnd =
                button(dialog, QStringLiteral("continue"))->mapTo(panelWidget, QPoint(proceed.width(), 0));
            EXPECT_EQ(proceedEnd.x(), panel.width() - kit::Dialog::PADDING) << "the row is aligned right";
            EXPECT_EQ(dialog->titleLabel()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        }
        EXPECT_EQ(panel.center().x(), f.window.rect().center().x());
    }
}

TEST(presets_test, a_dialog_follows_its_window_across_the_narrow_width)
{
    PresetsFixture f;
    auto* dialog = new DeletePresetDialog(&f.window);
    dialog->open();
    f.settled(dialog);
    EXPECT_TRUE(dialog->isWideLayout());
    // Going from 700 to 500 crosses the 640 limit while the dialog is open, so it has to fit
    // itself to the window and also switch from the row to the stack.
    f.window.resize(500, 600);
    QApplication::processEvents();
    EXPECT_EQ(dialog->geometry(), f.window.rect());
    EXPECT_FALSE(dialog->isWideLayout());
    EXPECT_EQ(dialog->panelRect().width(), 500 - 2 * kit::Dialog::WINDOW_MARGIN);
}

TEST(presets_test, dialogs_are_announced_by_title_and_description)
{
    PresetsFixture f;
    struct Case {
        kit::Dialog* dialog;
        QAccessible::Role role;
    };
    // The dialogs are never opened: role, name and description must be there from construction.
    // The window owns both. The confirmation has the alert role, the edit form the plain dialog
    // role.
    const std::vector<Case> cases = {
        {new DeletePresetDialog(&f.window), QAccessible::AlertMessage},
        {new EditPresetDialog(f.viewContext(), customPreset("a", "Mine"), &f.window), QAccessible::Dialog},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.dialog);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), c.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.dialog->titleLabel()->text());
        EXPECT_EQ(accessible->text(QAccessible::Description), c.dialog->descriptionLabel()->text());
    }
    // The edit dialog is asked because the confirmation has no close cross.
    EXPECT_EQ(closeButton(cases[1].dialog)->accessibleName(), "Close");
}

// --- The picker ---------------------------------------------------------------------------------

struct PickerFixture : PresetsFixture {
    // The window in the base class is already built when this initialiser runs, and it owns the
    // picker.
    PresetPicker* picker = new PresetPicker(&window);
    // Ids in the order the picker emitted them; an entry chosen twice appears twice.
    std::vector<QString> chosen;
    // Off by default, so a choice is recorded but not handed back. That is how the tests see that
    // the picker does not change its selection by itself.
    bool followChoices = false;
    // Passed back to the picker together with the chosen id when followChoices is on.
    std::vector<core::Preset> customPresets;

    PickerFixture()
    {
        picker->setGeometry(16, 16, 600, PresetPicker::HEIGHT);
        picker->show();
        QObject::connect(picker, &PresetPicker::presetChosen, picker, [this](const QString& id) {
            chosen.push_back(id);
            if (followChoices)  // as the editor does, from inside the choice
                picker->setPresets(id.toStdString(), customPresets);
        });
    }

    // Reads the model row by row and puts group labels in brackets, so one comparison covers
    // order, text and kind. Labels count as rows, which is why tests address "Deep Work" as row 3.
    [[nodiscard]] QStringList entries() const
    {
        QStringList rows;
        const QAbstractItemModel* model = picker->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const bool group = index.data(PresetPicker::GroupLabelRole).toBool();
            rows << (group ? "[" + index.data().toString() + "]" : index.data().toString());
        }
        return rows;
    }
};

TEST(presets_test, picker_shows_the_selected_entry_the_placeholder_or_nothing)
{
    PickerFixture f;
    const std::vector<core::Preset> custom = {customPreset("c1", "Evening")};
    // An empty id gives the placeholder. An id that matches no entry, such as that of a removed
    // preset, gives an empty text instead, and isShowingPlaceholder() stays false.
    const struct {
        std::string selected;
        QString shown;
    } cases[] = {
        {"", "Choose a preset"}, {"custom", "Customize"}, {"quick", "Quick Sprint"}, {"c1", "Evening"}, {"deleted", ""},
    };
    for (const auto& c : cases) {
        f.picker->setPresets(c.selected, custom);
        EXPECT_EQ(f.picker->shownText(), c.shown) << c.selected;
        EXPECT_EQ(f.picker->isShowingPlaceholder(), c.selected.empty());
    }
}

TEST(presets_test, picker_lists_customize_the_prebuilt_and_my_presets_with_hints)
{
    PickerFixture f;
    // The "My Presets" label stays in the list even when there are no custom presets under it.
    f.picker->setPresets("deep", {});
    EXPECT_EQ(
        f.entries(),
        QStringList({"Customize", "[Prebuilt]", "Classic Pomodoro", "Deep Work", "Quick Sprint", "[My Presets]"}));

    f.picker->setPresets("c2", {customPreset("c1", "Evening", "Slow wind-down"), customPreset("c2", "Sprint", "")});
    // The first five rows, "Customize", the "Prebuilt" label and three presets, are skipped as
    // already checked.
    EXPECT_EQ(f.entries().mid(5), QStringList({"[My Presets]", "Evening", "Sprint"}));

    const QAbstractItemModel* model = f.picker->model();
    // Returns the QVariant itself, so a row without a hint can be told from one with an empty
    // text.
    const auto hint = [model](int row) { return model->index(row, 0).data(Qt::ToolTipRole); };
    EXPECT_EQ(hint(0).toString(), "Customize — build sessions your way");
    // Prebuilt presets start at row 2, after "Customize" and the label, so row 3 is the option
    // with index 1.
    EXPECT_EQ(hint(3).toString(), QString::fromStdString(core::PRESET_OPTIONS[1].description));
    EXPECT_EQ(hint(6).toString(), "Slow wind-down");
    EXPECT_FALSE(hint(7).isValid()) << "an empty description gives no hint";
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // Row 7 is "Sprint", whose id c2 was passed as the selection; exactly that row may carry
        // the mark, and no group label may.
        EXPECT_EQ(index.data(PresetPicker::SelectedRole).toBool(), row == 7) << row;
        EXPECT_EQ(bool(index.flags() & Qt::ItemIsSelectable), !index.data(PresetPicker::GroupLabelRole).toBool());
    }
}

TEST(presets_test, picker_keyboard_skips_group_labels_and_never_rechooses_the_selected_entry)
{
    PickerFixture f;
    // Rows are now 0 "Customize", 1 label, 2 to 4 prebuilt, 5 label, 6 "Evening". Going down from
    // row 0 must land on 2, and three more steps must land on 6.
    f.picker->setPresets("custom", {customPreset("c1", "Evening")});
    f.picker->setFocus(Qt::TabFocusReason);

    sendKey(f.picker, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&f] { return f.picker->isPopupShown(); }));
    // The same view serves each opening, so the pointer is used again after the list has closed
    // and reopened.
    QAbstractItemView* list = f.picker->view();
    EXPECT_EQ(list->currentIndex().row(), 0) << "the list opens on the selected entry";
    sendKey(list, Qt::Key_Down);  // over "Prebuilt"
    EXPECT_EQ(list->currentIndex().row(), 2);
    sendKey(list, Qt::Key_Down);
    sendKey(list, Qt::Key_Down);
    sendKey(list, Qt::Key_Down);  // over "My Presets"
    EXPECT_EQ(list->currentIndex().row(), 6);
    // The choice goes out before sendKey() returns, so the signal and the closed list are checked
    // without waiting.
    sendKey(list, Qt::Key_Return);
    EXPECT_EQ(f.chosen, std::vector<QString>{"c1"});
    EXPECT_FALSE(f.picker->isPopupShown());
    EXPECT_EQ(f.picker->selectedPresetId(), "custom") << "the editor decides the selection";
    EXPECT_EQ(f.picker->shownText(), "Customize");

    // The selected entry again: the list closes and nothing is chosen.
    sendKey(f.picker, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&f] { return f.picker->isPopupShown(); }));
    sendKey(list, Qt::Key_Enter);
    EXPECT_FALSE(f.picker->isPopupShown());
    EXPECT_EQ(f.chosen.size(), 1U);

    // Letters and the wheel leave the choice alone.
    type(f.picker, "q");
    // An angle of -120 is one wheel notch downwards. A plain QComboBox would move to another entry
    // on it, and on a typed letter as well.
    QWheelEvent wheel(QPointF(10, 10), f.picker->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.picker, &wheel);
    EXPECT_EQ(f.chosen.size(), 1U);
    EXPECT_EQ(f.picker->shownText(), "Customize");
}

TEST(presets_test, picker_keeps_its_focus_ring_across_its_list_and_the_window_losing_activation)
{
    PickerFixture f;
    f.picker->setPresets("custom", {});
    // The ring is looked up on each call, since there may be none in the window yet; a missing
    // ring counts as not shown.
    const auto ringShown = [&f] {
        const auto* ring = f.window.findChild<kit::FocusRing*>();
        return ring && ring->isActive();
    };
    // A desktop that activates the list's own window takes the focus from the main one and gives
    // it back when the list closes, by a choice or Escape.
    const auto windowAwayAndBack = [&f] {
        // Only the events are sent; the application's focus widget does not change. What the
        // picker has to go by is the reason, which says that the window and not the user moved the
        // focus.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(f.picker, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(f.picker, &in);
    };

    f.picker->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ringShown());
    sendKey(f.picker, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&f] { return f.picker->isPopupShown(); }));
    EXPECT_TRUE(ringShown()) << "while the list is open";
    sendKey(f.picker->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&f] { return !f.picker->isPopupShown(); }));
    EXPECT_TRUE(ringShown()) << "after Escape";
    windowAwayAndBack();
    EXPECT_TRUE(ringShown()) << "after the window came back";

    // Focus from a click shows no ring, and coming back does not bring one.
    f.picker->clearFocus();
    EXPECT_FALSE(ringShown());
    // The click reason has to be remembered over the round trip: returning restores what was shown
    // before, which is no ring.
    f.picker->setFocus(Qt::MouseFocusReason);
    windowAwayAndBack();
    EXPECT_FALSE(ringShown());
}

TEST(presets_test, picker_clicks_choose_entries_but_not_group_labels)
{
    PickerFixture f;
    f.picker->setPresets("", {});
    click(f.picker);
    ASSERT_TRUE(waitUntil([&f] { return f.picker->isPopupShown(); }));
    QAbstractItemView* list = f.picker->view();
    EXPECT_GE(list->window()->width(), f.picker->width());
    // Both values are in screen coordinates: the list's window must start at or under the picker's
    // lower edge.
    EXPECT_GE(list->window()->y(), f.picker->mapToGlobal(QPoint(0, f.picker->height())).y()) << "the list drops below";
    // visualRect() is in viewport coordinates, so the events go to the viewport. The move comes
    // before the click as with a real mouse, because a combo box list follows the pointer to the
    // row under it.
    const auto clickRow = [list](int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QMouseEvent move(QEvent::MouseMove, QPointF(cell.center()),
                         list->viewport()->mapToGlobal(QPointF(cell.center())), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        click(list->viewport(), cell.center());
    };

    // A click on a label must neither choose nor close the list, so the next click needs no
    // reopening.
    clickRow(1);  // "Prebuilt"
    EXPECT_TRUE(f.picker->isPopupShown());
    EXPECT_TRUE(f.chosen.empty());
    clickRow(3);  // "Deep Work"
    EXPECT_FALSE(f.picker->isPopupShown());
    EXPECT_EQ(f.chosen, std::vector<QString>{"deep"});
    EXPECT_EQ(f.picker->shownText(), "Choose a preset") << "the editor decides the selection";

    // The editor hands the choice back while the click is still being delivered.
    f.followChoices = true;
    click(f.picker);
    ASSERT_TRUE(waitUntil([&f] { return f.picker->isPopupShown(); }));
    clickRow(4);  // "Quick Sprint"
    EXPECT_EQ(f.chosen, (std::vector<QString>{"deep", "quick"}));
    EXPECT_EQ(f.picker->shownText(), "Quick Sprint");
    EXPECT_EQ(f.picker->model()->index(4, 0).data(PresetPicker::SelectedRole).toBool(), true);
}

TEST(presets_test, picker_entries_are_pressable_list_items_for_assistive_technology)
{
    PickerFixture f;
    f.picker->setPresets("classic", {customPreset("c1", "Evening")});
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(f.picker);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    EXPECT_TRUE(combo->text(QAccessible::Name) == "Preset" || combo->text(QAccessible::Name) == "Classic Pomodoro")
        << combo->text(QAccessible::Name).toStdString();

    // The list is opened first, then searched for among the combo box's children by role, so the
    // test does not depend on its position there.
    f.picker->showPopup();
    ASSERT_TRUE(waitUntil([&f] { return f.picker->isPopupShown(); }));
    QAccessibleInterface* list = nullptr;
    for (int i = 0; i < combo->childCount() && !list; ++i) {
        if (combo->child(i) && combo->child(i)->role() == QAccessible::List)
            list = combo->child(i);
    }
    ASSERT_NE(list, nullptr);

    QStringList names;
    QAccessibleInterface* quick = nullptr;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        // Index and child must agree in both directions, because assistive technology uses both to
        // find its way in the list.
        EXPECT_EQ(list->indexOfChild(item), i);
        // Group labels have another role and are passed over. An entry with a wrong role would be
        // passed over too, and then be missing from the names compared below.
        if (item->role() != QAccessible::ListItem)
            continue;
        names << item->text(QAccessible::Name);
        ASSERT_NE(item->actionInterface(), nullptr) << names.last().toStdString();
        EXPECT_FALSE(item->actionInterface()->actionNames().isEmpty());
        if (item->text(QAccessible::Name) == "Quick Sprint")
            quick = item;
    }
    EXPECT_EQ(names, QStringList({"Customize", "Classic Pomodoro", "Deep Work", "Quick Sprint", "Evening"}));
    ASSERT_NE(quick, nullptr);
    // The description of an entry is the same text that sighted users get as its hint; "Quick
    // Sprint" is the option with index 2.
    EXPECT_EQ(quick->text(QAccessible::Description), QString::fromStdString(core::PRESET_OPTIONS[2].description));

    // The accessible action must take the same path as a click: emit the choice once and close the
    // list.
    quick->actionInterface()->doAction(quick->actionInterface()->actionNames().first());
    EXPECT_EQ(f.chosen, std::vector<QString>{"quick"});
    EXPECT_FALSE(f.picker->isPopupShown());
}

TEST(presets_test, picker_is_at_most_280_wide_from_480_up)
{
    // The window's width decides, not the picker's. The limit applies from 480 on; at 479 the
    // maximum is QWIDGETSIZE_MAX, Qt's value for no limit.
    for (const auto& [windowWidth, maximum] :
         {std::pair{700, 280}, std::pair{480, 280}, std::pair{479, QWIDGETSIZE_MAX}}) {
        PickerFixture f;
        f.window.resize(windowWidth, 600);
        QApplication::processEvents();
        EXPECT_EQ(f.picker->maximumWidth(), maximum) << windowWidth;
    }
}

// --- Edit and delete ----------------------------------------------------------------------------

struct ActionsFixture : PresetsFixture {
    PresetActions* actions;

    ActionsFixture()
        : actions(new PresetActions(viewContext(), &window))
    {
        // The preset is stored first and the buttons then get the store's entry, so an edit finds
        // a preset with the same id to update.
        sessions().createCustomPreset(customPreset("p1", "Morning", "Early focus"));
        actions->setPreset(sessions().customPresets().front());
        actions->move(20, 20);
        actions->show();
    }

    // Opens the dialog through the real button and finds it by name in the window. The previous
    // dialog must be gone by then, or the search could return that one. The null check keeps
    // settled() from using a missing dialog after the failed expectation.
    EditPresetDialog* openEdit()
    {
        click(namedChild<kit::IconButton>(actions, QStringLiteral("editPreset")));
        auto* dialog = window.findChild<EditPresetDialog*>(QStringLiteral("EditPresetDialog"));
        EXPECT_NE(dialog, nullptr);
        return dialog ? settled(dialog) : nullptr;
    }
};

TEST(presets_test, the_action_buttons_are_named_and_32_px_apart_by_10)
{
    ActionsFixture f;
    const auto* edit = namedChild<kit::IconButton>(f.actions, QStringLiteral("editPreset"));
    const auto* bin = namedChild<BinButton>(f.actions, QStringLiteral("deletePreset"));
    EXPECT_EQ(edit->accessibleName(), "Edit preset");
    EXPECT_EQ(bin->accessibleName(), "Delete preset");
    EXPECT_EQ(edit->size(), QSize(32, 32));
    EXPECT_EQ(bin->size(), QSize(32, 32));
    // QRect's right() is the last pixel inside, hence the extra 1: with the edit button on x 0 to
    // 31 and the bin at 42, the gap is 42 - 31 - 1 = 10.
    EXPECT_EQ(bin->x() - edit->geometry().right() - 1, 10);
}

TEST(presets_test, saving_an_edit_stores_the_name_as_typed_or_untitled_and_the_description)
{
    // A name with any visible character is kept with its spaces. One that is empty or only white
    // space becomes "Untitled Preset", while the description is stored as it is.
    const struct {
        QString name;
        QString description;
        std::string label;
    } cases[] = {
        {"  Late night  ", "", "  Late night  "},
        {" \t ", "50/10, twice", "Untitled Preset"},
        {"", "", "Untitled Preset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A new fixture per case, since each expects exactly one toast and starts from the name
        // "Morning".
        ActionsFixture f;
        QPointer<kit::Dialog> dialog = f.openEdit();
        // The guarded pointer has the base type that closed() takes; openEdit() returned an
        // EditPresetDialog, so the cast back is valid.
        auto* edit = static_cast<EditPresetDialog*>(dialog.data());
        EXPECT_EQ(nameField(edit)->text(), "Morning");
        EXPECT_EQ(descriptionField(edit)->text(), "Early focus");
        nameField(edit)->setText(c.name);
        descriptionField(edit)->setText(c.description);
        click(button(edit, QStringLiteral("save")));
        ASSERT_TRUE(f.closed(dialog));
        const core::Preset& stored = f.sessions().customPresets().front();
        EXPECT_EQ(stored.label, c.label);
        EXPECT_EQ(stored.description, c.description.toStdString());
        EXPECT_EQ(f.toastTexts(), QStringList{"Preset updated"});
        EXPECT_EQ(f.toasts->toasts().front()->lifetime(), 1500);
    }
}

TEST(presets_test, closing_the_edit_dialog_any_other_way_saves_nothing_and_it_reopens_from_the_store)
{
    ActionsFixture f;
    // Each function closes the dialog in one way. The corner point in the last one relies on the
    // dialog covering the window with the panel centred in it.
    const std::vector<std::function<void(EditPresetDialog*)>> closers = {
        [](EditPresetDialog* d) { click(button(d, QStringLiteral("cancel"))); },
        [](EditPresetDialog* d) { click(closeButton(d)); }, [](EditPresetDialog*) { pressKey(Qt::Key_Escape); },
        [](EditPresetDialog* d) { click(d, QPoint(4, 4)); },  // outside the panel
    };
    // All rounds share one fixture: what an earlier round typed must not reappear when the dialog
    // opens again with the stored values.
    for (std::size_t i = 0; i < closers.size(); ++i) {
        SCOPED_TRACE(i);
        QPointer<kit::Dialog> dialog = f.openEdit();
        auto* edit = static_cast<EditPresetDialog*>(dialog.data());
        EXPECT_EQ(nameField(edit)->text(), "Morning");
        EXPECT_EQ(descriptionField(edit)->text(), "Early focus");
        nameField(edit)->setText("Changed");
        // Typed as key events, so the description changes the way a user changes it, not through
        // setText().
        type(descriptionField(edit)->editor(), "!");
        closers[i](edit);
        // Waiting here also clears the way for the next openEdit(), which searches by object name.
        ASSERT_TRUE(f.closed(dialog));
    }
    EXPECT_EQ(f.customLabels(), std::vector<std::string>{"Morning"});
    EXPECT_EQ(f.sessions().customPresets().front().description, "Early focus");
    EXPECT_TRUE(f.toastTexts().isEmpty());
}

TEST(presets_test, continue_in_the_delete_confirmation_closes_it_and_tells_the_editor_once)
{
    ActionsFixture f;
    int confirmed = 0;
    QObject::connect(f.actions, &PresetActions::deleteConfirmed, f.actions, [&confirmed] { ++confirmed; });
    click(namedChild<BinButton>(f.actions, QStringLiteral("deletePreset")));
    QPointer<kit::Dialog> dialog = f.window.findChild<DeletePresetDialog*>(QStringLiteral("DeletePresetDialog"));
    ASSERT_FALSE(dialog.isNull());
    f.settled(dialog.data());
    auto* confirm = static_cast<DeletePresetDialog*>(dialog.data());
    click(button(confirm, QStringLiteral("continue")));
    // The dialog still exists after the first click, so the button can receive this one; the
    // signal must nevertheless go out once.
    click(button(confirm, QStringLiteral("continue")));  // a second click while it fades out
    ASSERT_TRUE(f.closed(dialog));
    EXPECT_EQ(confirmed, 1);
    // Deleting is the editor's step, not the dialog's.
    EXPECT_EQ(f.customLabels(), std::vector<std::string>{"Morning"});
}

// --- Save as Preset -----------------------------------------------------------------------------

struct SaveAsFixture : PresetsFixture {
    // Full sessions with an id and a status. Saving keeps only the minutes and the kind, as the
    // save test compares, and the 2.5 checks that fractions of a minute survive.
    std::vector<core::Session> staged = {{"s1", 25, "focus", "active"}, {"s2", 2.5, "break", "upcoming"}};

    SaveAsPresetDialog* open() { return settled(openSaveAsPresetDialog(viewContext(), &window, staged)); }
    static QWidget* presetList(SaveAsPresetDialog* dialog)
    {
        return namedChild<QWidget>(dialog, QStringLiteral("presetList"));
    }
    // The rows on show: rows replaced by a change of the store go once the event loop turns.
    static QLabel* emptyLine(SaveAsPresetDialog* dialog)
    {
        for (QLabel* label : presetList(dialog)->findChildren<QLabel*>("noPresets"))
            if (label->isVisible())
                return label;
        return nullptr;
    }
    // The tests take bin i to belong to preset i of the store, so the order of the rows matters.
    // The same holds for visibleTicks().
    static std::vector<BinButton*> bins(SaveAsPresetDialog* dialog)
    {
        std::vector<BinButton*> visible;
        for (BinButton* bin : presetList(dialog)->findChildren<BinButton*>())
            if (bin->isVisible())
                visible.push_back(bin);
        return visible;
    }
    static std::vector<RoundCheckBox*> visibleTicks(SaveAsPresetDialog* dialog)
    {
        std::vector<RoundCheckBox*> visible;
        for (RoundCheckBox* tick : presetList(dialog)->findChildren<RoundCheckBox*>())
            if (tick->isVisible())
                visible.push_back(tick);
        return visible;
    }
};

TEST(presets_test, new_presets_take_the_typed_name_or_a_numbered_default_and_start_empty)
{
    SaveAsFixture f;
    SaveAsPresetDialog* dialog = f.open();
    EXPECT_NE(f.emptyLine(dialog), nullptr);

    // With no name typed and no presets yet this creates "My Untitled Preset #1", which is deleted
    // again below.
    click(button(dialog, QStringLiteral("newPreset")));  // blank: number 1
    nameField(dialog)->setText("  Study  ");
    pressKey(Qt::Key_Return);  // Enter in the field creates too
    EXPECT_TRUE(nameField(dialog)->text().isEmpty());
    // Deleting the first leaves one preset, so the next default number repeats "#2".
    click(f.bins(dialog).front());
    // The default number is the count of presets plus one. One preset is left here, so a blank
    // name gives 1 + 1 = 2.
    nameField(dialog)->setText("   ");
    click(button(dialog, QStringLiteral("newPreset")));

    EXPECT_EQ(f.customLabels(), (std::vector<std::string>{"  Study  ", "My Untitled Preset #2"}));
    for (const core::Preset& preset : f.sessions().customPresets()) {
        EXPECT_TRUE(preset.custom);
        EXPECT_TRUE(preset.sessions.empty());
        EXPECT_TRUE(preset.description.empty());
        EXPECT_EQ(preset.id.size(), 36U);
    }
    // Equal default names are possible, so the presets must differ by id.
    EXPECT_NE(f.sessions().customPresets()[0].id, f.sessions().customPresets()[1].id);
    EXPECT_FALSE(dialog->isClosing()) << "creating keeps the dialog open";
    // Two rows on show, although the changes of the store have replaced rows whose widgets may
    // still await deletion.
    EXPECT_EQ(f.visibleTicks(dialog).size(), 2U);
    QAccessibleInterface* tick = QAccessible::queryAccessibleInterface(f.visibleTicks(dialog)[1]);
    EXPECT_EQ(tick->role(), QAccessible::CheckBox);
    EXPECT_EQ(tick->text(QAccessible::Name), "My Untitled Preset #2");
    // "Delete " followed by the label with its own spaces, which makes three spaces before
    // "Study".
    EXPECT_EQ(f.bins(dialog)[0]->accessibleName(), "Delete   Study  ");
}

TEST(presets_test, three_presets_disable_creation_until_one_is_deleted_from_the_list)
{
    SaveAsFixture f;
    for (const char* id : {"a", "b", "c"})
        f.sessions().createCustomPreset(customPreset(id, id));
    auto* beneath = new kit::TextButton("Save as Preset", kit::TextButton::Variant::Secondary, &f.window);
    beneath->show();
    // Puts the focus outside the dialog, where it would remain if the dialog gave up because its
    // name field is disabled.
    beneath->setFocus(Qt::MouseFocusReason);
    SaveAsPresetDialog* dialog = f.open();
    // The name field cannot take the focus; it still moves into the dialog.
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << QApplication::focusWidget();
    EXPECT_FALSE(nameField(dialog)->isEnabled());
    EXPECT_FALSE(button(dialog, QStringLiteral("newPreset"))->isEnabled());
    EXPECT_TRUE(namedChild<QLabel>(dialog, QStringLiteral("maximumPresets"))->isVisible());
    EXPECT_EQ(namedChild<QLabel>(dialog, QStringLiteral("maximumPresets"))->text(),
              "Maximum number of custom presets reached (3). Remove one to create a new preset.");

    // The middle preset goes, leaving two of three places taken. No event loop turn follows, so
    // the dialog has to enable its controls and hide the notice directly on the change.
    click(f.bins(dialog)[1]);
    EXPECT_EQ(f.customLabels(), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(nameField(dialog)->isEnabled());
    EXPECT_TRUE(button(dialog, QStringLiteral("newPreset"))->isEnabled());
    EXPECT_FALSE(namedChild<QLabel>(dialog, QStringLiteral("maximumPresets"))->isVisible());
}

TEST(presets_test, long_preset_names_wrap_whole_in_a_scrolling_list_and_stay_on_screen_in_the_picker)
{
    std::string name;
    for (int i = 0; i < 25; ++i)
        name += "Longname ";  // 225 characters that wrap onto many lines
    SaveAsFixture f;
    for (const char* id : {"a", "b", "c"})
        f.sessions().createCustomPreset(customPreset(id, name));
    f.window.resize(640, 480);
    SaveAsPresetDialog* dialog = f.open();
    const auto* area = namedChild<QScrollArea>(dialog, QStringLiteral("presetListArea"));
    EXPECT_LE(area->mapTo(dialog, QPoint(0, area->height())).y(), dialog->panelRect().bottom() + 1)
        << "the list ends inside the dialog";
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "and scrolls to the rest";
    for (QLabel* label : SaveAsFixture::presetList(dialog)->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().startsWith("Longname")) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "a label is not cut through its lines";
        }
    }

    // The picker's open list is never wider than the screen, nor past its edges.
    PickerFixture p;
    p.picker->setPresets("custom", {customPreset("long", std::string(200, 'W'))});
    p.picker->showPopup();
    ASSERT_TRUE(waitUntil([&p] { return p.picker->isPopupShown(); }));
    const QRect screen = p.picker->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(p.picker->view()->window()->geometry()));
}

TEST(presets_test, save_writes_the_sessions_as_templates_into_the_ticked_presets_that_still_exist)
{
    SaveAsFixture f;
    // Each preset starts with one 5-minute break, so an overwritten preset can be told from one
    // left alone.
    for (const char* id : {"a", "b", "c"})
        f.sessions().createCustomPreset(customPreset(id, id, "", {{5, "break"}}));
    QPointer<kit::Dialog> dialog = f.open();
    auto* save = static_cast<SaveAsPresetDialog*>(dialog.data());
    EXPECT_FALSE(button(save, QStringLiteral("save"))->isEnabled());

    // Ticked in the order c, a, b, then b unticked. The ids are kept in the order of ticking, so c
    // comes before a although the list shows a first.
    click(f.visibleTicks(save)[2]);
    click(f.visibleTicks(save)[0]);
    click(f.visibleTicks(save)[1]);
    click(f.visibleTicks(save)[1]);  // unticked again
    EXPECT_EQ(save->tickedIds(), (std::vector<std::string>{"c", "a"}));
    EXPECT_TRUE(f.visibleTicks(save)[0]->isChecked());
    EXPECT_FALSE(f.visibleTicks(save)[1]->isChecked());

    // Deleting a ticked preset keeps its tick, and "Save" with it.
    click(f.bins(save)[2]);
    EXPECT_EQ(save->tickedIds(), (std::vector<std::string>{"c", "a"}));
    EXPECT_TRUE(button(save, QStringLiteral("save"))->isEnabled());

    click(button(save, QStringLiteral("save")));
    ASSERT_TRUE(f.closed(dialog));
    // What a and b should hold afterwards: a gets the staged sessions without ids and status, b
    // was unticked and keeps its break. With c deleted they are presets 0 and 1.
    const std::vector<core::SessionTemplate> written = {{25, "focus"}, {2.5, "break"}};
    const std::vector<core::SessionTemplate> untouched = {{5, "break"}};
    EXPECT_EQ(f.sessions().customPresets()[0].sessions, written);
    EXPECT_EQ(f.sessions().customPresets()[1].sessions, untouched);
    EXPECT_EQ(f.toastTexts(), QStringList{"Saved preset"});
}

TEST(presets_test, saving_into_presets_that_are_all_gone_still_confirms)
{
    SaveAsFixture f;
    f.sessions().createCustomPreset(customPreset("a", "a"));
    QPointer<kit::Dialog> dialog = f.open();
    auto* save = static_cast<SaveAsPresetDialog*>(dialog.data());
    click(f.visibleTicks(save)[0]);
    // The tick comes before the deletion; the id stays ticked, which is what keeps "Save"
    // available for an empty list.
    click(f.bins(save)[0]);
    EXPECT_NE(f.emptyLine(save), nullptr);
    click(button(save, QStringLiteral("save")));
    ASSERT_TRUE(f.closed(dialog));
    // Saving must not bring the deleted preset back; the toast appears even though nothing was
    // written.
    EXPECT_TRUE(f.sessions().customPresets().empty());
    EXPECT_EQ(f.toastTexts(), QStringList{"Saved preset"});
}

TEST(presets_test, closing_the_save_dialog_otherwise_forgets_the_name_and_ticks)
{
    SaveAsFixture f;
    f.sessions().createCustomPreset(customPreset("a", "a"));
    QPointer<kit::Dialog> first = f.open();
    auto* save = static_cast<SaveAsPresetDialog*>(first.data());
    nameField(save)->setText("half-typed");
    click(f.visibleTicks(save)[0]);
    pressKey(Qt::Key_Escape);
    // The first dialog must be gone before the second opens, so that the values read below come
    // from a new one.
    ASSERT_TRUE(f.closed(first));

    SaveAsPresetDialog* again = f.open();
    EXPECT_TRUE(nameField(again)->text().isEmpty());
    EXPECT_TRUE(again->tickedIds().empty());
    EXPECT_FALSE(f.visibleTicks(again)[0]->isChecked());
    // With no tick carried over there is nothing to save into, so the button starts disabled
    // again.
    EXPECT_FALSE(button(again, QStringLiteral("save"))->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), nameField(again));
    // The tick made before Escape wrote nothing: the preset still has no sessions.
    EXPECT_TRUE(f.sessions().customPresets().front().sessions.empty());
}

}  // namespace
}  // namespace budtick::views
