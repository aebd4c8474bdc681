/*
 * Stacks the update banner, three collapsible sections and the session editor in one column and
 * keeps that column centred as the page is resized. Each section gets a callback that builds its
 * content, and the pickers made there write through the stores and providers held in the context.
 * When the context has an update checker, its signals feed the banner; without one the banner
 * stays hidden, as it was built. The page also paints the banner's shadow and, on its first show,
 * passes a ChoosePlan entry on to the editor.
 */
#include "settings_page.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "alarm_picker.h"
#include "core/stores.h"
#include "desktop_options.h"
#include "kit/collapsible_section.h"
#include "plant_picker.h"
#include "style/shadow.h"
#include "style/typography.h"
#include "theme_picker.h"
#include "update_banner.h"
#include "views/editor/session_editor.h"
#include "views/update_checker.h"
#include "volume_slider.h"

namespace budtick::views {
namespace {

// At namespace scope the list has static storage, and so has the array it refers to, which would
// otherwise end with the enclosing block.
constexpr std::initializer_list<style::BoxShadow> BANNER_SHADOW = {{1, 3, 0, 0.1}, {1, 2, -1, 0.1}};
constexpr int THEME_TO_PLANT_GAP = 24;
constexpr int THEME_SIDE_PADDING = 4;
constexpr int VOLUME_TO_ALARM_GAP = 16;
constexpr int HEADING_GAP = 16;

}  // namespace

// Members are initialised in the header's order, so m_context is ready when m_editor is built from
// it. In the section callbacks, parent is the widget the section passes in and hides the page's
// own parent.
SettingsPage::SettingsPage(const ViewContext& context, Entry entry, QWidget* parent)
    : base(parent)
    , m_context(context)
    , m_column(new QVBoxLayout(this))
    , m_banner(new UpdateBanner(this))
    , m_themeSection(new kit::CollapsibleSection(
          QStringLiteral("Theme & Plant"), QStringLiteral("palette"),
          [this](QWidget* parent) { return buildThemeAndPlant(parent); }, this))
    , m_soundSection(new kit::CollapsibleSection(
          QStringLiteral("Sound & Alarms"), QStringLiteral("alarm-clock"),
          [this](QWidget* parent) { return buildSoundAndAlarms(parent); }, this))
    , m_desktopSection(new kit::CollapsibleSection(
          QStringLiteral("Desktop"), QStringLiteral("monitor"),
          [this](QWidget* parent) { return buildDesktop(parent); }, this))
    , m_editor(new SessionEditor(m_context, this))
    , m_entry(entry)
{
    setObjectName("SettingsPage");
    m_themeSection->setObjectName(QStringLiteral("section-theme"));
    m_soundSection->setObjectName(QStringLiteral("section-sounds"));
    m_desktopSection->setObjectName(QStringLiteral("section-desktop"));
    m_column->setContentsMargins(PADDING_X, PADDING_Y, PADDING_X, PADDING_Y);
    m_column->setSpacing(BLOCK_GAP);
    m_column->addWidget(m_banner);
    m_banner->installEventFilter(this);
    // The checker is optional in the context.
    if (UpdateChecker* updates = m_context.updates) {
        const auto follow = [this, updates] {
            m_banner->setUpdate(updates->updateAvailable(), [updates] {
                // The update info is read on the click, not when follow ran, so the download uses
                // what the checker holds at that moment and nothing starts if it holds none.
                if (updates->updateInfo())
                    updates->downloadUpdate(updates->updateInfo());
            });
            m_banner->setInstruction(UpdateChecker::howToUpdate(updates->route()));
            m_banner->setDownload(updates->download());
        };
        // With the page as context object, Qt drops these connections when the page is destroyed,
        // so no lambda runs on a dead page.
        QObject::connect(updates, &UpdateChecker::changed, this, follow);
        // Progress changes only the download state; the stored operation and the instruction stay
        // as follow last set them.
        QObject::connect(updates, &UpdateChecker::downloadChanged, this,
                         [this, updates] { m_banner->setDownload(updates->download()); });
        // The signals report later changes only, so the present state is read once by hand.
        follow();
    }

    // The sections are one block: each ends in its own divider.
    auto* sections = new QVBoxLayout;
    sections->setSpacing(0);
    sections->addWidget(m_themeSection);
    sections->addWidget(m_soundSection);
    sections->addWidget(m_desktopSection);
    m_column->addLayout(sections);

    auto* session = new QVBoxLayout;
    session->setSpacing(HEADING_GAP);
    auto* heading = new QLabel(QStringLiteral("Session"), this);
    heading->setObjectName(QStringLiteral("sessionHeading"));
    heading->setFont(style::baseFont(14, QFont::Medium));
    session->addWidget(heading);
    session->addWidget(m_editor);
    m_column->addLayout(session);
    // Takes up spare height, so the blocks stay at the top of a tall page.
    m_column->addStretch(1);
}

SettingsPage::~SettingsPage() = default;

// The pickers are children of the content widget and go with it; the page keeps no pointer to
// them.
QWidget* SettingsPage::buildThemeAndPlant(QWidget* parent) const
{
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(THEME_SIDE_PADDING, 0, THEME_SIDE_PADDING, 0);
    column->setSpacing(THEME_TO_PLANT_GAP);
    column->addWidget(new ThemePicker(m_context.theme, m_context.usageEvents, content));
    column->addWidget(new PlantPicker(m_context.stores.settings, m_context.playerFactory, content));
    return content;
}

QWidget* SettingsPage::buildSoundAndAlarms(QWidget* parent) const
{
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VOLUME_TO_ALARM_GAP);
    column->addWidget(new VolumeSlider(m_context.stores.settings, content));
    column->addWidget(new AlarmPicker(m_context.stores.settings, content));
    return content;
}

QWidget* SettingsPage::buildDesktop(QWidget* parent) const
{
    return new DesktopOptions(m_context.stores.settings, parent);
}

// At a width of 1424, half the excess is 200, so each side is 224 and the content gets 976, which
// is 1024 less its two paddings. At 1024 or less the excess is clamped to 0 and each side stays
// 24.
void SettingsPage::centreColumn()
{
    // The column fills the page up to MAX_WIDTH (padding included) and stays centred beyond it.
    const int side = PADDING_X + std::max(0, (width() - MAX_WIDTH) / 2);
    const QMargins margins(side, PADDING_Y, side, PADDING_Y);
    // A resize that changes only the height gives equal margins and leaves the layout alone.
    if (m_column->contentsMargins() != margins)
        m_column->setContentsMargins(margins);
}

void SettingsPage::resizeEvent(QResizeEvent* event)
{
    centreColumn();
    base::resizeEvent(event);
}

// The entry is reset before the call is queued, so hiding and showing the page again does not
// reopen the plan list. The queued call has the page as its context and is dropped if the page is
// destroyed first.
void SettingsPage::showEvent(QShowEvent* event)
{
    base::showEvent(event);
    if (m_entry != Entry::ChoosePlan)
        return;
    m_entry = Entry::Top;  // once
    // After the scroll area has laid the page out.
    QMetaObject::invokeMethod(
        this, [this] { m_editor->choosePlan(); }, Qt::QueuedConnection);
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    // A banner that moves or resizes leaves its old shadow on the page outside its own area, so
    // the whole page is repainted.
    if (watched == m_banner && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        update();
    return base::eventFilter(watched, event);
}

void SettingsPage::paintEvent(QPaintEvent* /*event*/)
{
    // The banner's shadow falls outside the banner, so its parent draws it.
    if (!m_banner->isVisible())
        return;
    // The banner's geometry is already in page coordinates. A parent paints before its children,
    // so the card then covers the part of the shadow beneath it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    style::paintBoxShadow(painter, QRectF(m_banner->geometry()), UpdateBanner::radius(), BANNER_SHADOW);
}

}  // namespace budtick::views
