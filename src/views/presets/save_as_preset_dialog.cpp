/*
 * Builds a dialog in which the user makes and deletes custom presets and writes a given list of
 * sessions into the ticked ones. The presets belong to the session store; the dialog itself keeps
 * the ticked ids and the sessions it was handed. Creating and deleting go to the store, whose
 * changed signal runs rebuildList, which discards the rows and makes new ones from the store and
 * m_ticked. Saving reduces the sessions to templates, passes them on with the ticked ids,
 * dismisses the dialog and shows a toast.
 */
#include "save_as_preset_dialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/session_store.h"
#include "core/stores.h"
#include "core/uuid.h"
#include "kit/scroll_bar.h"
#include "kit/text_button.h"
#include "kit/themed_label.h"
#include "preset_buttons.h"
#include "text_field.h"

namespace budtick::views {
namespace {

// The presets in a box that scrolls: as tall as they are, up to what the dialog has room for
// (long names wrap onto many lines).
class PresetListArea final : public QScrollArea {
public:
    explicit PresetListArea(QWidget* list)
    {
        setObjectName(QStringLiteral("presetListArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBar(new kit::ScrollBar(this));
        setFocusPolicy(Qt::NoFocus);
        setWidget(list);
        viewport()->setAutoFillBackground(false);
        // QScrollArea::setWidget turns the list's autoFillBackground on, so this has to come after
        // it, or the list would paint a background of its own.
        list->setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Tells the surrounding layout that the height depends on the width, so that it asks
        // heightForWidth and the box grows as names wrap.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Passes the question on to the list and falls back to its size hint when nothing in it
    // depends on the width.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const int list =
            widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
        return list + 2 * frameWidth();
    }
    // Measures at the wider of the current width and the list's preferred one: a box not laid out
    // yet may be very narrow, and long names would then count as many more lines than they will
    // take.
    [[nodiscard]] QSize sizeHint() const override
    {
        return {widget()->sizeHint().width(), heightForWidth(std::max(width(), widget()->sizeHint().width()))};
    }
    // Lets the layout squeeze the box down to 48 px, where it scrolls. A list 30 px tall asks for
    // 30, so no blank room is reserved, and the width of 0 leaves the width to the dialog.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, std::min(sizeHint().height(), 48)}; }
};

}  // namespace

// The number in the m_maximum text is written out, so it has to agree with
// core::MAX_CUSTOM_PRESETS, which createPreset and rebuildList test.
SaveAsPresetDialog::SaveAsPresetDialog(const ViewContext& context, std::vector<core::Session> sessionsToSave,
                                       QWidget* window)
    : kit::Dialog(window, tr("Save as Preset"), tr("Save your current session as a preset to reuse later."))
    , m_context(context)
    , m_sessionsToSave(std::move(sessionsToSave))
    , m_name(new TextField(tr("Preset name...")))
    , m_create(new kit::TextButton(tr("New preset"), kit::TextButton::Variant::Outline))
    , m_maximum(
          new kit::ThemedLabel(tr("Maximum number of custom presets reached (3). Remove one to create a new preset."),
                               12, QFont::Normal, style::ColorRole::MutedForeground))
    , m_list(new QWidget)
    , m_rows(new QVBoxLayout(m_list))
    , m_save(new kit::TextButton(tr("Save"), kit::TextButton::Variant::Primary))
{
    setObjectName(QStringLiteral("SaveAsPresetDialog"));
    m_name->setObjectName(QStringLiteral("presetName"));
    m_name->setAccessibleName(tr("Preset name"));
    m_create->setObjectName(QStringLiteral("newPreset"));
    m_create->setIcon(QStringLiteral("plus"));
    m_maximum->setObjectName(QStringLiteral("maximumPresets"));
    m_maximum->setWordWrap(true);
    m_list->setObjectName(QStringLiteral("presetList"));
    m_save->setObjectName(QStringLiteral("save"));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);

    auto* creation = new QVBoxLayout;
    creation->setContentsMargins(0, 0, 0, 0);
    creation->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_name, 1);
    row->addWidget(m_create);
    creation->addLayout(row);
    creation->addWidget(m_maximum);
    contentLayout()->addLayout(creation);

    auto* listColumn = new QVBoxLayout;
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    listColumn->addWidget(
        new kit::ThemedLabel(tr("Your Presets"), 14, QFont::Normal, style::ColorRole::MutedForeground));
    listColumn->addWidget(new PresetListArea(m_list), 1);
    contentLayout()->addLayout(listColumn);

    addButton(m_save);
    setInitialFocus(m_name);

    connect(m_create, &QAbstractButton::clicked, this, &SaveAsPresetDialog::createPreset);
    connect(m_name, &QLineEdit::returnPressed, this, &SaveAsPresetDialog::createPreset);
    connect(m_save, &QAbstractButton::clicked, this, &SaveAsPresetDialog::save);
    // Connected before the first rebuildList, once the widgets it touches exist. The connection is
    // a member because the callback captures this and must not outlive the dialog.
    m_storeChanged = m_context.stores.sessions.changed.connect([this] { rebuildList(); });
    rebuildList();
}

// Reached from both the button and Return in the name field, so it checks the limit itself. A
// blank name becomes a numbered one: with one preset stored, the new one is "My Untitled Preset
// #2". A name with any non-blank character is stored as typed, outer blanks included.
void SaveAsPresetDialog::createPreset()
{
    const std::vector<core::Preset>& presets = m_context.stores.sessions.customPresets();
    if (isClosing() || presets.size() >= core::MAX_CUSTOM_PRESETS)
        return;
    const QString typed = m_name->text();
    const QString label = hasNonBlank(typed) ? typed : tr("My Untitled Preset #%1").arg(presets.size() + 1);
    m_name->clear();
    m_context.stores.sessions.createCustomPreset(core::Preset{core::randomUuid(), label.toStdString(), "", {}, true});
}

// Flips membership in m_ticked, so it must run exactly once per click. A newly ticked id goes to
// the end, which keeps the order of ticking.
void SaveAsPresetDialog::toggle(const std::string& presetId)
{
    const auto found = std::find(m_ticked.begin(), m_ticked.end(), presetId);
    if (found == m_ticked.end())
        m_ticked.push_back(presetId);
    else
        m_ticked.erase(found);
    m_save->setEnabled(!m_ticked.empty());
}

void SaveAsPresetDialog::save()
{
    if (isClosing() || m_ticked.empty())
        return;
    // Only duration and type are carried over; whatever else a session holds, such as its status,
    // stays out of the preset.
    std::vector<core::SessionTemplate> templates;
    templates.reserve(m_sessionsToSave.size());
    for (const core::Session& session : m_sessionsToSave)
        templates.push_back({session.duration, session.type});
    // Empties m_ticked before the store is called, so a rebuildList set off by the change shows
    // unticked rows and a disabled Save. The local copy keeps the ids unchanged for the call.
    const std::vector<std::string> ticked = std::exchange(m_ticked, {});
    m_name->clear();
    m_context.stores.sessions.setCustomPresetSessions(ticked, templates);
    dismiss();
    // Reads m_context after dismiss, so this relies on the dialog outliving that call.
    m_context.toast(tr("Saved preset"), TOAST_MS);
}

// Takes everything from the store and m_ticked and nothing from the old rows, so it can run at any
// time after construction.
void SaveAsPresetDialog::rebuildList()
{
    const std::vector<core::Preset>& presets = m_context.stores.sessions.customPresets();
    const bool full = presets.size() >= core::MAX_CUSTOM_PRESETS;
    m_name->setEnabled(!full);
    m_create->setEnabled(!full);
    m_maximum->setVisible(full);
    m_save->setEnabled(!m_ticked.empty());

    // The old rows go later: this may run inside a click on one of their bin buttons.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // Deletes just the layout item; the widget it held is a separate object, removed by
        // deleteLater above.
        delete item;
    }

    if (presets.empty()) {
        auto* empty = new kit::ThemedLabel(tr("You haven't created a preset yet."), 14, QFont::Normal,
                                           style::ColorRole::MutedForeground);
        empty->setObjectName(QStringLiteral("noPresets"));
        empty->setAlignment(Qt::AlignCenter);
        m_rows->addWidget(empty);
        empty->show();
        return;
    }
    for (const core::Preset& preset : presets) {
        const QString label = QString::fromStdString(preset.label);
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("presetRow"));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(ROW_GAP);
        auto* tick = new RoundCheckBox(label);
        // Ticks live in m_ticked, so they survive the new rows. setChecked does not emit clicked,
        // and so does not run toggle.
        tick->setChecked(std::find(m_ticked.begin(), m_ticked.end(), preset.id) != m_ticked.end());
        auto* text = new kit::ThemedLabel(label, 14);
        // Names are typed by the user; without this, QLabel would render one that looks like
        // markup as rich text.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);  // a long name wraps rather than widening the dialog
        auto* bin = new BinButton(tr("Delete %1").arg(label), BinButton::Look::Ghost);
        layout->addWidget(tick);
        layout->addWidget(text, 1);
        layout->addWidget(bin);
        m_rows->addWidget(line);
        line->show();

        // The id is captured by value, since the preset referred to here may be gone from the
        // store by the time of the click.
        connect(tick, &QAbstractButton::clicked, this, [this, id = preset.id] { toggle(id); });
        // Deleting leaves the tick: "Save" writes into whichever ticked presets still exist.
        connect(bin, &QAbstractButton::clicked, this,
                [this, id = preset.id] { m_context.stores.sessions.deleteCustomPreset(id); });
    }
}

// The sessions are moved into the dialog, so later changes to the plan do not affect what is
// saved. The returned pointer dangles once the dialog has closed.
SaveAsPresetDialog* openSaveAsPresetDialog(const ViewContext& context, QWidget* window,
                                           std::vector<core::Session> sessionsToSave)
{
    auto* dialog = new SaveAsPresetDialog(context, std::move(sessionsToSave), window);
    dialog->open();
    return dialog;
}

}  // namespace budtick::views
