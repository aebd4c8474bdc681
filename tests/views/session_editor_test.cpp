#include "views/editor/session_editor.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/json_text.h"
#include "core/stores.h"
#include "kit/icon_button.h"
#include "kit/text_button.h"
#include "kit/themed_label.h"
#include "support/widget_testing.h"
#include "view_fixture.h"
#include "views/editor/duration_field.h"
#include "views/editor/editable_session_list.h"
#include "views/editor/editor_parts.h"
#include "views/editor/session_card.h"
#include "views/editor/session_list.h"
#include "views/presets/preset_picker.h"

namespace budtick::views {
namespace {

using testing::button;
using testing::namedChild;
using testing::showActive;
using testing::waitUntil;

// The editor's parts, by their object names.
kit::ThemedLabel* label(const QWidget* parent, const QString& name)
{
    return namedChild<kit::ThemedLabel>(parent, name);
}
SessionList* sessionList(const SessionEditor* editor)
{
    return namedChild<SessionList>(editor, QStringLiteral("SessionList"));
}
EditableSessionList* editableList(const SessionEditor* editor)
{
    return namedChild<EditableSessionList>(editor, QStringLiteral("EditableSessionList"));
}
PresetPicker* presetPicker(const SessionEditor* editor)
{
    return namedChild<PresetPicker>(editor, QStringLiteral("PresetPicker"));
}

// Qt distinguishes the button that caused an event from the buttons held after it. A move is
// caused by none, so it carries NoButton as its cause, and a release is sent with `buttons`
// already empty.
void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Pointer events for a widget that moves under the pointer: `global` stays where the pointer is.
void sendMouseAt(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    // The mapping is done anew for each event because the target may have moved since the last
    // one. A local point kept from the press would drift along with the dragged widget.
    sendMouse(target, type, target->mapFromGlobal(global), buttons);
}

// The events go straight to the target without a hit test, so the click arrives even if the widget
// is scrolled out of view or covered. Press and release share one point, which makes them a click
// and not a drag.
void clickOn(QWidget* target)
{
    const QPoint centre = target->rect().center();
    sendMouse(target, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, centre, Qt::NoButton);
}

// Inserts at the cursor without clearing first, so callers that want just this text call
// clearField before. Each character is its own key event with key code 0, as the line edit takes
// the text from the event. The field therefore passes through every intermediate value, such as
// "2" and "2." on the way to "2.5".
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus(Qt::MouseFocusReason);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// Deletes through a key press instead of calling clear(), because QLineEdit emits textEdited for
// changes made by the user and not for those made by the program.
void clearField(QLineEdit* edit)
{
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(edit, &backspace);
}

// Gives one string per staged session, such as "focus 25", so that a whole order can be compared
// at once. The cast drops fractions, so the callers use it with whole-minute plans.
std::vector<std::string> stagedTypes(const SessionEditor& editor)
{
    std::vector<std::string> types;
    for (const core::Session& session : editor.plan().stagedSessions())
        types.push_back(session.type + " " + std::to_string(static_cast<int>(session.duration)));
    return types;
}

// The window owns the editor, and as a member of the derived struct it is destroyed before the
// ViewFixture base. The editor is thus gone before the stores it works on.
struct EditorFixture : testing::ViewFixture {
    QWidget window;
    SessionEditor* editor = nullptr;

    explicit EditorFixture(const std::vector<core::SessionTemplate>& plan = {}, const std::string& preset = "custom")
    {
        // The plan has to be in the store before the editor is built, since the tests expect the
        // editor to start out with it. An empty plan skips the call and leaves the stores as
        // ViewFixture set them up.
        if (!plan.empty())
            store.applyPlan(plan, preset);
        auto* column = new QVBoxLayout(&window);
        editor = new SessionEditor(context(), &window);
        column->addWidget(editor);
        // The stretch takes the spare height of the window, so the editor is not pulled taller
        // than its content asks for.
        column->addStretch(1);
        window.resize(560, 1000);
        // ASSERT_TRUE cannot be used in a constructor because it expands to a return with a value
        // that is not allowed there. A failure is therefore recorded and the test runs on.
        EXPECT_TRUE(showActive(window));
    }

    // Lets the layouts follow, as the event loop does after each user action (the cards' own
    // layouts are asked for while the list's is being done, so flush until none is left).
    void toggleEditing()
    {
        clickOn(button(editor, QStringLiteral("editSessions")));
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }
    EditableSessionList& editable() const { return *editableList(editor); }
    // The index is the current place in the list and at() throws when it is out of range. The
    // reference stays with the card object, so after a reorder it still means the same session
    // while card(i) may yield another.
    SessionCard& card(std::size_t i) const { return *editable().cards().at(i); }
    // Emits the picker's signal directly, which tests the editor's response to a choice without
    // going through the picker's own controls.
    void choose(const char* presetId) const { Q_EMIT presetPicker(editor)->presetChosen(QString::fromUtf8(presetId)); }
    void apply() { clickOn(button(editor, QStringLiteral("applySessions"))); }
};

TEST(session_editor_test, the_edit_toggle_switches_lists_and_labels_and_applies_nothing)
{
    EditorFixture f({{25, "focus"}, {5, "break"}}, "custom");
    // Kept from before the first toggle, so the final comparison shows that entering and leaving
    // edit mode left the store's list alone.
    const core::SessionList live = f.stores.sessions.sessions();
    kit::TextButton* toggle = button(f.editor, QStringLiteral("editSessions"));
    EXPECT_EQ(toggle->text(), "Edit Sessions");
    EXPECT_EQ(toggle->iconName(), "pen-square");
    EXPECT_TRUE(sessionList(f.editor)->isVisible());
    EXPECT_FALSE(editableList(f.editor)->isVisible());
    ASSERT_EQ(sessionList(f.editor)->cards().size(), 2u);
    EXPECT_EQ(sessionList(f.editor)->cards()[1]->durationText(), "5 min");
    EXPECT_EQ(sessionList(f.editor)->cards()[1]->typeText(), "Break");

    f.toggleEditing();
    EXPECT_EQ(toggle->text(), "Exit Edit Mode");
    EXPECT_EQ(toggle->iconName(), "circle-check");
    EXPECT_TRUE(f.editable().isVisible());
    EXPECT_FALSE(sessionList(f.editor)->isVisible());
    EXPECT_EQ(f.card(0).dragHandle()->label(), "Reorder session 1");
    EXPECT_EQ(f.card(1).deleteButton()->label(), "Remove session 2");

    f.toggleEditing();
    EXPECT_EQ(toggle->text(), "Edit Sessions");
    EXPECT_EQ(f.stores.sessions.sessions(), live);
    EXPECT_TRUE(f.navigations.empty());
}

// A blank duration is staged as NaN and becomes 0.1 minutes only when it is displayed outside edit
// mode or applied. NaN is unequal even to itself, hence std::isnan in place of EXPECT_EQ. Of the
// three texts, "1e309" exceeds the largest double, "12abc" has characters left over after the
// number, and "-" has no digits.
TEST(session_editor_test, a_cleared_field_stays_blank_while_editing_reads_0_1_min_and_applies_six_seconds)
{
    // Text that is no finite number stays as typed and counts as a cleared field.
    for (const char* typed : {"1e309", "12abc", "-"}) {
        SCOPED_TRACE(typed);
        EditorFixture f({{25, "focus"}}, "custom");
        f.toggleEditing();
        QLineEdit* field = f.card(0).durationField()->lineEdit();
        clearField(field);
        typeInto(field, QString::fromLatin1(typed));
        EXPECT_EQ(field->text(), typed);
        EXPECT_TRUE(std::isnan(f.editor->plan().stagedSessions()[0].duration));
        f.apply();
        // The timer counts seconds: 0.1 minutes times 60 gives 6.
        EXPECT_DOUBLE_EQ(f.stores.timer.sessionLength(), 6);
    }

    EditorFixture f({{25, "focus"}}, "custom");
    f.toggleEditing();
    QLineEdit* field = f.card(0).durationField()->lineEdit();
    EXPECT_EQ(field->text(), "25");
    clearField(field);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->placeholderText(), "min");
    EXPECT_TRUE(std::isnan(f.editor->plan().stagedSessions()[0].duration));

    f.toggleEditing();
    EXPECT_EQ(sessionList(f.editor)->cards().at(0)->durationText(), "0.1 min");
    f.toggleEditing();
    // The card is looked up again instead of reusing `field`, so the check does not rely on the
    // same widget surviving two changes of mode.
    EXPECT_EQ(f.card(0).durationField()->lineEdit()->text(), "") << "the raw staged value, not the normalized one";

    f.apply();
    EXPECT_DOUBLE_EQ(f.stores.timer.sessionLength(), 6);
    EXPECT_EQ(f.navigations, std::vector<std::string>{"/"});
}

TEST(session_editor_test, spin_steps_are_whole_minutes_from_one_while_typed_values_stay_as_typed)
{
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* shown;
    };
    // A step goes to the nearest whole minute in its direction and not below 1, so 2.5 becomes 3
    // or 2. A blank field becomes 1 either way, and -3 goes up straight to 1. Stepping down from
    // 0.5 leaves it alone, because the step may not raise the value and no allowed minute lies
    // below it.
    const Case cases[] = {
        {"", Qt::Key_Up, "1"},        {"", Qt::Key_Down, "1"},  {"2.5", Qt::Key_Up, "3"},
        {"2.5", Qt::Key_Down, "2"},   {"1", Qt::Key_Down, "1"}, {"0.5", Qt::Key_Up, "1"},
        {"0.5", Qt::Key_Down, "0.5"}, {"-3", Qt::Key_Up, "1"},  {"7", Qt::Key_Up, "8"},
    };
    EditorFixture f({{25, "focus"}}, "custom");
    f.toggleEditing();
    QLineEdit* field = f.card(0).durationField()->lineEdit();
    // All cases share one field, so each starts by clearing what the previous one left. The order
    // matters at the end: the last row leaves 8, which the arrow clicks below take to 9 and back.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.key == Qt::Key_Up ? " up" : " down"));
        clearField(field);
        typeInto(field, QString::fromUtf8(c.typed));
        EXPECT_EQ(field->text(), c.typed);
        testing::pressKey(field, c.key);
        EXPECT_EQ(field->text(), c.shown);
        // Compares the plan as well as the text, since a step that changed just the field would be
        // lost on apply.
        EXPECT_EQ(core::formatNumber(f.editor->plan().stagedSessions()[0].duration), c.shown);
    }

    // The arrows at the field's right edge step the same way.
    DurationField* box = f.card(0).durationField();
    // The field draws its arrows itself, so they are hit by position: about half an arrow width in
    // from the right edge, at a quarter of the height for up and three quarters for down.
    const QPoint upArrow(box->width() - DurationField::ARROW_WIDTH / 2 - 3, box->height() / 4 + 1);
    sendMouse(box, QEvent::MouseButtonPress, upArrow, Qt::LeftButton);
    sendMouse(box, QEvent::MouseButtonRelease, upArrow, Qt::NoButton);
    EXPECT_EQ(field->text(), "9");
    const QPoint downArrow(upArrow.x(), box->height() * 3 / 4 - 1);
    sendMouse(box, QEvent::MouseButtonPress, downArrow, Qt::LeftButton);
    sendMouse(box, QEvent::MouseButtonRelease, downArrow, Qt::NoButton);
    EXPECT_EQ(field->text(), "8");
}

TEST(session_editor_test, ten_sessions_disable_both_add_buttons_until_one_is_removed)
{
    // No plan is passed, so the list opens empty and the ten clicks below alternate five focus and
    // five break sessions.
    EditorFixture f;
    f.toggleEditing();
    EditableSessionList& list = f.editable();
    EXPECT_TRUE(label(&list, QStringLiteral("emptyText"))->isVisible());
    for (int i = 0; i < 10; ++i)
        clickOn(i % 2 ? button(&list, QStringLiteral("addBreak")) : button(&list, QStringLiteral("addFocus")));
    ASSERT_EQ(list.cards().size(), 10u);
    EXPECT_FALSE(label(&list, QStringLiteral("emptyText"))->isVisible());
    EXPECT_FALSE(button(&list, QStringLiteral("addFocus"))->isEnabled());
    EXPECT_FALSE(button(&list, QStringLiteral("addBreak"))->isEnabled());
    EXPECT_TRUE(label(&list, QStringLiteral("limitText"))->isVisible());
    EXPECT_EQ(label(&list, QStringLiteral("limitText"))->text(), "Maximum 10 sessions allowed.");

    // A disabled QWidget ignores mouse events even when they are sent to it directly, so this
    // click must not stage an eleventh session.
    clickOn(button(&list, QStringLiteral("addFocus")));
    EXPECT_EQ(f.editor->plan().stagedSessions().size(), 10u);

    // Removes the fifth card. The former sixth then sits at index 4, and its labels must count
    // from 1 again, giving "session 5".
    clickOn(f.card(4).deleteButton());
    EXPECT_EQ(f.editor->plan().stagedSessions().size(), 9u);
    EXPECT_TRUE(button(&list, QStringLiteral("addFocus"))->isEnabled());
    EXPECT_TRUE(button(&list, QStringLiteral("addBreak"))->isEnabled());
    EXPECT_FALSE(label(&list, QStringLiteral("limitText"))->isVisible());
    EXPECT_EQ(f.card(4).dragHandle()->label(), "Reorder session 5") << "the cards below renumber";

    // The cards below slide up into the gap and the add buttons follow, never under a card.
    ASSERT_TRUE(waitUntil([&] { return list.isSettled(); }));
    const int pitch = f.card(1).y() - f.card(0).y();
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(f.card(i).y(), f.card(0).y() + static_cast<int>(i) * pitch) << i;
    // Settled cards do not yet mean settled buttons: the pending layout work has to run before
    // their position is read.
    QCoreApplication::processEvents();
    // QRect::bottom() is the last pixel row inside the card, one less than y plus height, which is
    // why 1 is added before the gap.
    EXPECT_EQ(button(&list, QStringLiteral("addFocus"))->y(),
              f.card(8).geometry().bottom() + 1 + EditableSessionList::PART_GAP);
}

TEST(session_editor_test, an_edit_after_choosing_a_preset_selects_custom_and_apply_stores_what_was_staged)
{
    EditorFixture f({{50, "focus"}}, "custom");
    // Choosing a preset stages its sessions but stores nothing yet. The live plan remains the
    // single 50-minute session until apply.
    f.choose("quick");
    EXPECT_EQ(presetPicker(f.editor)->selectedPresetId(), "quick");
    f.toggleEditing();
    ASSERT_EQ(f.editable().cards().size(), 6u);
    QLineEdit* first = f.card(0).durationField()->lineEdit();
    clearField(first);
    EXPECT_EQ(presetPicker(f.editor)->selectedPresetId(), "custom") << "even a field cleared on the way";
    typeInto(first, QStringLiteral("2.5"));
    EXPECT_EQ(first->text(), "2.5");

    f.apply();
    EXPECT_EQ(f.stores.sessions.preset(), "custom");
    std::vector<double> durations;
    for (const core::Session& session : *f.stores.sessions.sessions())
        durations.push_back(session.duration);
    EXPECT_EQ(durations, (std::vector<double>{2.5, 5, 15, 5, 15, 10}));
    EXPECT_EQ(f.stores.sessions.activeSessionIndex(), 0);
    // The edited first session is the active one after apply, and 2.5 minutes times 60 gives 150
    // seconds.
    EXPECT_EQ(f.stores.timer.timeLeft(), 150);
    EXPECT_EQ(f.stores.timer.status(), core::TimerStatus::Idle);
    EXPECT_EQ(f.navigations, std::vector<std::string>{"/"});
}

TEST(session_editor_test, a_chosen_preset_applied_unedited_keeps_its_id_and_custom_applies_an_empty_plan)
{
    EditorFixture f({{50, "focus"}}, "custom");
    f.choose("deep");
    f.apply();
    EXPECT_EQ(f.stores.sessions.preset(), "deep");
    EXPECT_EQ(f.stores.sessions.sessions()->size(), 6u);
    EXPECT_EQ(f.stores.timer.timeLeft(), 3000);

    // Choosing "custom" here stages an empty list instead of keeping the sessions of "deep".
    // Applying it is allowed and leaves the store without an active session, so the index is
    // nullopt and not 0.
    f.choose("custom");
    EXPECT_TRUE(label(sessionList(f.editor), QStringLiteral("emptyText"))->isVisible());
    EXPECT_TRUE(sessionList(f.editor)->cards().empty());
    f.apply();
    EXPECT_TRUE(f.stores.sessions.sessions()->empty());
    EXPECT_EQ(f.stores.sessions.activeSessionIndex(), std::nullopt);
    EXPECT_EQ(f.stores.sessions.preset(), "custom");
    EXPECT_EQ(f.navigations, (std::vector<std::string>{"/", "/"}));
}

TEST(session_editor_test, a_drag_from_the_handle_swaps_past_the_middle_and_the_card_body_does_not_drag)
{
    EditorFixture f({{25, "focus"}, {5, "break"}, {50, "focus"}}, "custom");
    f.toggleEditing();
    ASSERT_TRUE(waitUntil([&] { return f.editable().isSettled(); }));
    SessionCard& first = f.card(0);
    const QPoint slot0 = first.pos();
    const int h = first.height();
    const int pitch = f.card(1).y() - first.y();
    // The positions computed below rest on equal card heights and this fixed gap, so the test
    // stops here if the layout differs.
    ASSERT_EQ(pitch, h + EditableSessionList::CARD_GAP);

    // A press on the card itself, away from the handle, moves nothing.
    const QPoint body(20, h / 2);
    sendMouse(&first, QEvent::MouseButtonPress, body, Qt::LeftButton);
    sendMouse(&first, QEvent::MouseMove, body + QPoint(0, 2 * pitch), Qt::LeftButton);
    sendMouse(&first, QEvent::MouseButtonRelease, body + QPoint(0, 2 * pitch), Qt::NoButton);
    EXPECT_EQ(stagedTypes(*f.editor), (std::vector<std::string>{"focus 25", "break 5", "focus 50"}));
    EXPECT_EQ(first.pos(), slot0);

    // Down: the swap waits until the dragged card's bottom edge passes the middle of the next.
    kit::IconButton* handle = first.dragHandle();
    // Taken once in global coordinates, before anything moves. Each later pointer position is an
    // offset from this point, which therefore equals the distance of the card from its first slot.
    const QPoint grip = handle->mapToGlobal(handle->rect().center());
    // The largest offset at which the dragged card's bottom has not yet passed that middle.
    const int passMiddle = (2 * pitch - h) / 2;
    sendMouseAt(handle, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    sendMouseAt(handle, QEvent::MouseMove, grip + QPoint(0, passMiddle), Qt::LeftButton);
    EXPECT_EQ(stagedTypes(*f.editor)[0], "focus 25");
    EXPECT_EQ(first.pos(), slot0 + QPoint(0, passMiddle)) << "the dragged card follows the pointer";
    sendMouseAt(handle, QEvent::MouseMove, grip + QPoint(0, passMiddle + 1), Qt::LeftButton);
    EXPECT_EQ(stagedTypes(*f.editor), (std::vector<std::string>{"break 5", "focus 25", "focus 50"}));
    EXPECT_EQ(presetPicker(f.editor)->selectedPresetId(), "custom");
    EXPECT_EQ(first.position(), 2);

    // Back up past the middle of the card now above it, then release: it settles into slot 0.
    sendMouseAt(handle, QEvent::MouseMove, grip + QPoint(0, h / 2 - 1), Qt::LeftButton);
    EXPECT_EQ(stagedTypes(*f.editor), (std::vector<std::string>{"focus 25", "break 5", "focus 50"}));
    // One single move crosses both neighbours, as fast pointers do. With h = 60 and pitch = 68 the
    // bottom lands at 167, one past the third card's middle at 166, so two swaps must follow from
    // one event.
    sendMouseAt(handle, QEvent::MouseMove, grip + QPoint(0, pitch + passMiddle + 1), Qt::LeftButton);
    EXPECT_EQ(stagedTypes(*f.editor), (std::vector<std::string>{"break 5", "focus 50", "focus 25"}));
    sendMouseAt(handle, QEvent::MouseButtonRelease, grip + QPoint(0, pitch + passMiddle + 1), Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return f.editable().isSettled(); }));
    // On release the card leaves the pointer's offset and glides to the exact slot. `first` is
    // still the card that was grabbed, now in the third place.
    EXPECT_EQ(first.pos(), slot0 + QPoint(0, 2 * pitch));
    EXPECT_EQ(f.card(0).pos(), slot0);
    EXPECT_EQ(f.card(1).pos(), slot0 + QPoint(0, pitch));

    // The keyboard alternative on the handle.
    QKeyEvent altUp(QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier);
    QApplication::sendEvent(handle, &altUp);
    EXPECT_EQ(stagedTypes(*f.editor), (std::vector<std::string>{"break 5", "focus 25", "focus 50"}));
    // The staged list starts with a break by now, so a focus session at the front of the store
    // shows that neither drag nor key was applied.
    EXPECT_TRUE(f.stores.sessions.sessions()->front().type == "focus") << "nothing applied";
}

// A plan, six sessions unless told, in edit mode in a scroll area too short to show them all.
struct ScrolledEditor {
    // Declared before the scroll area so that it is destroyed after it. The area owns the editor
    // from setWidget() on, and the editor uses the stores in this fixture.
    testing::ViewFixture f;
    QScrollArea area;
    SessionEditor* editor = nullptr;

    EditableSessionList& list() const { return *editableList(editor); }

    // True once the editor shows its cards, settled.
    bool open(const std::vector<core::SessionTemplate>& plan = {
                  {25, "focus"}, {5, "break"}, {25, "focus"}, {5, "break"}, {25, "focus"}, {15, "break"}})
    {
        f.store.applyPlan(plan);
        editor = new SessionEditor(f.context());
        area.setWidget(editor);
        // The editor takes the width of the viewport but keeps the height its content needs, which
        // is what makes the page scroll at a height of 300.
        area.setWidgetResizable(true);
        area.resize(560, 300);
        if (!showActive(area))
            return false;
        clickOn(button(editor, QStringLiteral("editSessions")));
        QCoreApplication::processEvents();
        return waitUntil([&] { return editableList(editor)->isSettled(); });
    }
};

TEST(session_editor_test, a_drag_held_at_the_bottom_of_a_scrolled_page_scrolls_and_carries_the_card_along)
{
    ScrolledEditor scrolled;
    ASSERT_TRUE(scrolled.open());
    QScrollArea& area = scrolled.area;
    SessionEditor* editor = scrolled.editor;
    EditableSessionList& list = scrolled.list();

    kit::IconButton* handle = list.cards().at(0)->dragHandle();
    const QPoint grip = handle->mapToGlobal(handle->rect().center());
    // Four pixels above the lower edge of the viewport, close enough to start the automatic
    // scrolling.
    const QPoint nearBottom = area.viewport()->mapToGlobal(QPoint(grip.x(), area.viewport()->height() - 4));
    sendMouseAt(handle, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    sendMouseAt(handle, QEvent::MouseMove, nearBottom, Qt::LeftButton);
    // No further move is sent, so the scrolling alone has to carry the card past the other five.
    // The plan ends with a 15-minute break until then, so 25 at the back means that the dragged
    // card has arrived.
    ASSERT_TRUE(waitUntil([&] { return editor->plan().stagedSessions().back().duration == 25; }));
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
    sendMouseAt(handle, QEvent::MouseButtonRelease, nearBottom, Qt::NoButton);
    EXPECT_EQ(stagedTypes(*editor),
              (std::vector<std::string>{"break 5", "focus 25", "break 5", "focus 25", "break 15", "focus 25"}));
}

TEST(session_editor_test, a_card_moved_with_alt_arrows_stays_in_view_as_the_page_scrolls)
{
    ScrolledEditor scrolled;
    ASSERT_TRUE(scrolled.open());
    const QWidget* view = scrolled.area.viewport();
    EditableSessionList& list = scrolled.list();

    SessionCard* moved = list.cards().at(0);
    // Five steps take the first of six cards to the last place. Each step waits for the animation,
    // because the card's rectangle is meaningful for the check only once it rests.
    for (int step = 0; step < 5; ++step) {
        QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
        QApplication::sendEvent(moved->dragHandle(), &altDown);
        ASSERT_TRUE(waitUntil([&] { return list.isSettled(); }));
        const QRect inView(moved->mapTo(view, QPoint()), moved->size());
        EXPECT_TRUE(view->rect().contains(inView)) << "step " << step;
    }
    EXPECT_EQ(list.cards().back(), moved);
    EXPECT_GT(scrolled.area.verticalScrollBar()->value(), 0);
}

TEST(session_editor_test, a_plan_of_twenty_thousand_sessions_is_edited_with_cards_only_for_what_is_in_view)
{
    std::vector<core::SessionTemplate> plan;
    // Durations run from 1 to 90 and repeat. The plan enters through the store, so the limit of
    // ten that disables the add buttons does not cut it short.
    for (int i = 0; i < 20'000; ++i)
        plan.push_back({static_cast<double>(1 + i % 90), i % 2 ? "break" : "focus"});
    ScrolledEditor scrolled;
    ASSERT_TRUE(scrolled.open(plan));
    EditableSessionList& list = scrolled.list();
    SessionEditor* editor = scrolled.editor;
    const QWidget* view = scrolled.area.viewport();
    QScrollBar* bar = scrolled.area.verticalScrollBar();

    // Every card is the session at its place, and together they cover the view.
    const auto shownRight = [&] {
        const std::vector<SessionCard*>& cards = list.cards();
        ASSERT_FALSE(cards.empty());
        EXPECT_LE(cards.size(), 12u) << "cards for what is on screen, not for the plan";
        const std::vector<core::Session>& staged = editor->plan().stagedSessions();
        for (const SessionCard* card : cards)
            EXPECT_EQ(card->session().id, staged.at(static_cast<std::size_t>(card->position() - 1)).id);
        EXPECT_LE(cards.front()->mapTo(view, QPoint()).y(), 0);
        EXPECT_GE(cards.back()->mapTo(view, QPoint(0, cards.back()->height())).y(), view->height());
    };
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    shownRight();
    // position() counts from 1 and the plan from 0. The check that follows confirms that the
    // scroll really went far down the list.
    const std::size_t from = static_cast<std::size_t>(list.cards().at(3)->position() - 1);
    EXPECT_GT(from, 100u);

    // Tab walks on through cards made as the page follows the focus.
    list.cards().at(3)->durationField()->lineEdit()->setFocus(Qt::TabFocusReason);
    // Each card has three tab stops, the field, the handle and the remove button, so 24 presses go
    // eight cards on. From index 10000 the focus reaches index 10008, which is labelled "Session
    // 10009 minutes". The focus widget is asked for again on each press because the cards are
    // created along the way.
    for (int i = 0; i < 3 * 8; ++i)
        testing::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Session %1 minutes").arg(from + 9));
    QApplication::processEvents();
    shownRight();

    // A keyboard move and a removal far down the list change just those sessions.
    const auto focused = std::find_if(list.cards().begin(), list.cards().end(), [](const SessionCard* c) {
        return c->isAncestorOf(QApplication::focusWidget());
    });
    ASSERT_NE(focused, list.cards().end());
    SessionCard* card = *focused;
    const auto at = static_cast<std::size_t>(card->position() - 1);
    const std::string movedId = editor->plan().stagedSessions()[at].id;
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    QApplication::sendEvent(card->dragHandle(), &altDown);
    EXPECT_EQ(editor->plan().stagedSessions()[at + 1].id, movedId);
    EXPECT_EQ(card->position(), static_cast<int>(at) + 2);
    // The id is copied before the click, since the card may no longer show this session
    // afterwards. The first card made lies above the moved one, so its removal shifts that one up
    // by a place.
    const std::string removedId = list.cards().at(0)->session().id;
    clickOn(list.cards().at(0)->deleteButton());
    ASSERT_EQ(editor->plan().stagedSessions().size(), 19'999u);
    QApplication::processEvents();
    shownRight();

    // Apply stores every session.
    clickOn(button(editor, QStringLiteral("applySessions")));
    const std::vector<core::Session>& stored = *scrolled.f.stores.sessions.sessions();
    ASSERT_EQ(stored.size(), 19'999u);
    EXPECT_EQ(stored[at].id, movedId) << "one place down, and one up for the removal above";
    EXPECT_TRUE(std::none_of(stored.begin(), stored.end(), [&](const core::Session& s) { return s.id == removedId; }));
}

TEST(session_editor_test, tab_walks_the_cards_in_list_order_and_a_deleted_cards_focus_moves_to_its_successor)
{
    EditorFixture f({{25, "focus"}, {5, "break"}}, "custom");
    f.toggleEditing();
    clickOn(button(&f.editable(), QStringLiteral("addBreak")));
    // Move the new card up to the top with the keyboard, then walk the chain from the toggle.
    f.card(2).dragHandle()->setFocus(Qt::TabFocusReason);
    // The same event serves for both moves, first at index 2 and then at index 1, where the card
    // is after the first move. Sending it to the old index again would move a different card.
    QKeyEvent altUp(QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier);
    QApplication::sendEvent(f.card(2).dragHandle(), &altUp);
    QApplication::sendEvent(f.card(1).dragHandle(), &altUp);
    EXPECT_EQ(stagedTypes(*f.editor), (std::vector<std::string>{"break 5", "focus 25", "break 5"}));
    EXPECT_EQ(QApplication::focusWidget(), f.card(0).dragHandle()) << "focus travels with the moved card";

    button(f.editor, QStringLiteral("editSessions"))->setFocus(Qt::TabFocusReason);
    std::vector<QString> visited;
    // Twelve presses cover three stops on each of three cards, then both add buttons and "Save as
    // Preset". Names are compared because they show the order on screen, which differs from the
    // order in which the cards were created.
    for (int i = 0; i < 12; ++i) {
        testing::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->accessibleName());
    }
    EXPECT_EQ(visited,
              (std::vector<QString>{"Session 1 minutes", "Reorder session 1", "Remove session 1", "Session 2 minutes",
                                    "Reorder session 2", "Remove session 2", "Session 3 minutes", "Reorder session 3",
                                    "Remove session 3", "Add Focus Session", "Add Break Session", "Save as Preset"}));

    f.card(1).deleteButton()->setFocus(Qt::TabFocusReason);
    testing::pressKey(f.card(1).deleteButton(), Qt::Key_Space);
    ASSERT_EQ(f.editable().cards().size(), 2u);
    // The middle card is gone and the former third has index 1. Focus lands on the same kind of
    // button there, so a keyboard user can go on removing.
    EXPECT_EQ(QApplication::focusWidget(), f.card(1).deleteButton());
}

TEST(session_editor_test, the_staged_list_ignores_the_live_plan_but_follows_the_custom_presets)
{
    EditorFixture f({{25, "focus"}, {5, "break"}}, "custom");
    f.stores.sessions.createCustomPreset({"mine", "Mine", "", {{40, "focus"}}, true});
    f.choose("mine");
    EXPECT_EQ(presetPicker(f.editor)->selectedPresetId(), "mine");
    // A copy of the staged sessions, so that later changes in the editor cannot alter what they
    // are compared with.
    const std::vector<core::Session> staged = f.editor->plan().stagedSessions();

    f.stores.timer.goToNextSession();  // the countdown moves on in the background
    EXPECT_EQ(f.editor->plan().stagedSessions(), staged);

    f.stores.sessions.deleteCustomPreset("mine");  // e.g. from the "Save as Preset" dialog
    // The id no longer names an existing preset, so the selection falls back to "custom". Unlike
    // choosing "custom" by hand, this keeps the staged sessions and no work is lost.
    EXPECT_EQ(presetPicker(f.editor)->selectedPresetId(), "custom");
    EXPECT_EQ(f.editor->plan().stagedSessions(), staged);
}

}  // namespace
}  // namespace budtick::views
