#include "session_editor.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include "core/stores.h"
#include "editable_session_list.h"
#include "editor_parts.h"
#include "kit/text_button.h"
#include "kit/window_width.h"
#include "session_list.h"
#include "views/presets/preset_actions.h"
#include "views/presets/preset_picker.h"
#include "views/presets/save_as_preset_dialog.h"

namespace budtick::views {

SessionEditor::SessionEditor(const ViewContext& context, QWidget* parent)
    : base(parent)
    , m_context(context)
    , m_plan(core::StagedPlan::fromStore(context.stores.sessions))
    , m_picker(new PresetPicker(this))
    , m_editToggle(new kit::TextButton(QStringLiteral("Edit Sessions"), kit::TextButton::Variant::Ghost, this))
    , m_actions(new PresetActions(m_context, this))
    , m_list(new SessionList(this))
    , m_editable(new EditableSessionList(this))
    , m_buttonRow(new QBoxLayout(QBoxLayout::LeftToRight))
    , m_save(new kit::TextButton(QStringLiteral("Save as Preset"), kit::TextButton::Variant::Secondary, this))
    , m_apply(new kit::TextButton(QStringLiteral("Apply Sessions"), kit::TextButton::Variant::Primary, this))
{
    setObjectName(QStringLiteral("SessionEditor"));
    m_editToggle->setObjectName(QStringLiteral("editSessions"));
    m_save->setObjectName(QStringLiteral("saveAsPreset"));
    m_apply->setObjectName(QStringLiteral("applySessions"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ROW_GAP);
    column->addWidget(m_picker);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(8);
    m_editToggle->setIcon(QStringLiteral("pen-square"));
    tools->addWidget(m_editToggle);
    tools->addStretch(1);
    tools->addWidget(m_actions);
    column->addLayout(tools);

    column->addWidget(m_list);
    column->addWidget(m_editable);
    // Starts hidden, and refresh() swaps it with m_list, so one of the two lists takes up the
    // column at a time.
    m_editable->hide();

    // The row was made without a parent; addLayout() below gives it to the column, which then owns
    // it.
    m_buttonRow->setSpacing(ROW_GAP);
    column->addLayout(m_buttonRow);
    kit::followWindowWidth(this, [this](int windowWidth) { arrangeButtons(windowWidth < kit::NARROW_WINDOW_WIDTH); });

    connect(m_picker, &PresetPicker::presetChosen, this, [this](const QString& id) {
        change([&](core::StagedPlan& plan, const auto& presets) { plan.choosePreset(id.toStdString(), presets); });
    });
    // Deleting needs the store itself and not just its list of presets, so it does not go through
    // change() and has to refresh on its own.
    connect(m_actions, &PresetActions::deleteConfirmed, this, [this] {
        m_plan.deleteSelectedPreset(m_context.stores.sessions);
        refresh();
    });
    connect(m_editToggle, &QAbstractButton::clicked, this, [this] {
        m_plan.setEditing(!m_plan.isEditing());
        refresh();
    });
    connect(m_editable, &EditableSessionList::addRequested, this, [this](const QString& type) {
        change(
            [&](core::StagedPlan& plan, const auto& presets) { (void)plan.addSession(type.toStdString(), presets); });
    });
    connect(m_editable, &EditableSessionList::deleteRequested, this, [this](const QString& id) {
        change([&](core::StagedPlan& plan, const auto& presets) { plan.removeSession(id.toStdString(), presets); });
    });
    // The minutes may hold no value; they are passed to the plan as they come, with no default put
    // in here.
    connect(m_editable, &EditableSessionList::durationEdited, this,
            [this](const QString& id, std::optional<double> minutes) {
                change([&](core::StagedPlan& plan, const auto& presets) {
                    plan.changeDuration(id.toStdString(), minutes, presets);
                });
            });
    connect(m_editable, &EditableSessionList::moveRequested, this, [this](std::size_t from, std::size_t to) {
        change([&](core::StagedPlan& plan, const auto& presets) { plan.moveSession(from, to, presets); });
    });
    // The dialog gets the normalized list, the one the read-only view shows, even when the user is
    // still editing the staged one.
    connect(m_save, &QAbstractButton::clicked, this,
            [this] { openSaveAsPresetDialog(m_context, window(), *m_plan.normalized()); });
    connect(m_apply, &QAbstractButton::clicked, this, [this] { apply(); });

    // Only the custom presets are followed here; the staged list keeps what the user made of it
    // even when the live plan moves on in the background.
    m_storeConnection = m_context.stores.sessions.changed.connect([this] {
        m_plan.followPreset(m_context.stores.sessions.customPresets());
        refresh();
    });
    refresh();
}

SessionEditor::~SessionEditor() = default;

// The presets are read from the store at each call, so an operation never works on a list kept
// from earlier. An operation that goes through here needs no refresh of its own.
template <typename Operation> void SessionEditor::change(Operation&& operation)
{
    operation(m_plan, m_context.stores.sessions.customPresets());
    refresh();
}

void SessionEditor::refresh()
{
    const std::vector<core::Preset>& customPresets = m_context.stores.sessions.customPresets();
    m_picker->setPresets(m_plan.selectedPresetId(), customPresets);
    const core::Preset* selected = m_plan.selectedPreset(customPresets);
    if (selected && selected->custom)
        m_actions->setPreset(*selected);
    m_actions->setVisible(selected && selected->custom);

    const bool editing = m_plan.isEditing();
    m_editToggle->setText(editing ? QStringLiteral("Exit Edit Mode") : QStringLiteral("Edit Sessions"));
    m_editToggle->setIcon(editing ? QStringLiteral("circle-check") : QStringLiteral("pen-square"));
    if (editing)
        m_editable->setSessions(m_plan.stagedList());
    else
        m_list->setSessions(m_plan.stagedList());
    m_editable->setVisible(editing);
    m_list->setVisible(!editing);
    update();
}

void SessionEditor::choosePlan()
{
    // Scrolling comes first, so that the list opens where the picker comes to rest. Outside a
    // scroll area this step is skipped and the list still opens.
    if (auto* area = enclosingScrollArea<QScrollArea>(this))
        area->ensureWidgetVisible(m_picker);
    m_picker->setFocus(Qt::OtherFocusReason);
    m_picker->showPopup();
}

void SessionEditor::arrangeButtons(bool narrow)
{
    // takeAt() gives up ownership of the item, hence the delete. That frees the layout items,
    // including the stretch, while the buttons live on as children of the editor. Without emptying
    // the row, each call would add another stretch.
    while (QLayoutItem* item = m_buttonRow->takeAt(0))
        delete item;
    m_buttonRow->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // In a wide window the stretch comes before the buttons and pushes them to the end of the row;
    // in a narrow one they are stacked and each expands to the full width.
    if (!narrow)
        m_buttonRow->addStretch(1);
    for (kit::TextButton* button : {m_save, m_apply}) {
        button->setSizePolicy(narrow ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_buttonRow->addWidget(button);
    }
}

void SessionEditor::apply()
{
    m_plan.apply(m_context.stores.sessions, m_context.stores.timer);
    m_context.toast(QStringLiteral("Sessions updated"), 1000);
    m_context.navigate("/");
}

void SessionEditor::paintEvent(QPaintEvent* event)
{
    // A child cannot paint outside its own rectangle, so the editor paints the elevation at the
    // list's geometry, beneath the child. The read-only list does the same for its own cards.
    if (!m_editable->isVisible())
        return;
    QPainter painter(this);
    paintElevation(painter, QRectF(m_editable->geometry()), EditableSessionList::RADIUS, Elevation::Medium,
                   event->rect());
}

}  // namespace budtick::views
