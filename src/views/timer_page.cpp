#include "timer_page.h"

#include <utility>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/stores.h"
#include "core/timer_controls.h"
#include "core/timer_mirror.h"
#include "face/timer_display.h"
#include "keyboard_shortcuts.h"
#include "kit/icon_button.h"
#include "kit/instant_tooltip.h"
#include "kit/primary_button.h"
#include "kit/switch.h"
#include "kit/text_button.h"
#include "progress_dots.h"
#include "router.h"
#include "style/palette.h"
#include "sync/mini_timer_control.h"

namespace budtick::views {
namespace {

// Refreshes run every second while a session counts down; leave unchanged buttons alone.
template <typename Button> void setIconAndLabel(Button& button, const QString& icon, const QString& label)
{
    if (button.iconName() != icon)
        button.setIcon(icon);
    if (button.label() != label)
        button.setLabel(label);
}

}  // namespace

SoundBar::SoundBar(const ViewContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_reset(new kit::IconButton(QStringLiteral("stopwatch-reset"), QStringLiteral("Reset plan"),
                                  kit::IconButton::Variant::Ghost, this))
    , m_mute(
          new kit::IconButton(QStringLiteral("volume"), QStringLiteral("Mute"), kit::IconButton::Variant::Ghost, this))
    , m_autoplay(new kit::Switch(QStringLiteral("Auto-play next session"), this))
    , m_miniTimer(new kit::IconButton(QStringLiteral("picture-in-picture"), QStringLiteral("Mini timer"),
                                      kit::IconButton::Variant::Ghost, this))
{
    setObjectName("SoundBar");
    m_reset->setObjectName(QStringLiteral("resetPlan"));
    m_mute->setObjectName(QStringLiteral("mute"));
    m_autoplay->setObjectName(QStringLiteral("autoplay"));
    m_miniTimer->setObjectName(QStringLiteral("miniTimer"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_reset);
    row->addWidget(m_mute);
    row->addWidget(m_autoplay);
    row->addStretch(1);
    row->addWidget(m_miniTimer);
    kit::setInstantTooltip(m_autoplay, QStringLiteral("Auto-play next session"));
    for (kit::IconButton* button : {m_reset, m_mute, m_miniTimer})
        button->setIconRole(style::ColorRole::MutedForeground, 0.6);

    // The lambdas capture the Stores object that the context refers to, not this local name, so
    // they stay valid after the constructor returns, for as long as the stores live.
    core::Stores& stores = m_context.stores;
    QObject::connect(m_reset, &QAbstractButton::clicked, this, [&stores] { stores.timer.resetSessionsAndTimer(); });
    QObject::connect(m_mute, &QAbstractButton::clicked, this, [&stores] { stores.settings.setMuted(); });
    // The store flips its own field, whatever the switch reports.
    QObject::connect(m_autoplay, &QAbstractButton::clicked, this, [&stores] { stores.settings.setAutoplay(); });
    QObject::connect(m_miniTimer, &QAbstractButton::clicked, this, [this] {
        sync::toggleMiniTimer(m_context.commands, m_context.windowLabel, m_context.usageEvents);
    });
    // Replaces the icon and label given at construction with ones that match the stored settings.
    refresh();
}

void SoundBar::refresh()
{
    const bool muted = m_context.stores.settings.muted();
    // The icon shows the present state and the label names what a click will do: while muted, the
    // crossed state "volume-off" goes with "Unmute".
    setIconAndLabel(*m_mute, muted ? QStringLiteral("volume-off") : QStringLiteral("volume"),
                    muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    // The stored value wins over whatever the click did to the switch. setChecked() does not emit
    // clicked(), so this cannot flip the store again.
    m_autoplay->setChecked(m_context.stores.settings.autoplay());
    const core::SettingsStore& settings = m_context.stores.settings;
    // The hints are worked out from the settings, so they are set again on each refresh to follow
    // a changed shortcut.
    kit::setShortcutHint(m_mute, KeyboardShortcuts::hint(settings, KeyboardShortcuts::Action::Mute));
    kit::setShortcutHint(m_miniTimer, KeyboardShortcuts::hint(settings, KeyboardShortcuts::Action::MiniTimer));
}

TimerControls::TimerControls(core::Stores& stores, QWidget* parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_restart(new kit::IconButton(QStringLiteral("rotate-ccw"), QStringLiteral("Restart"),
                                    kit::IconButton::Variant::Outline, this))
    , m_playPause(new kit::PrimaryButton(QStringLiteral("play"), QStringLiteral("Start"), this))
    , m_skip(new kit::IconButton(QStringLiteral("skip-forward"), QStringLiteral("Skip"),
                                 kit::IconButton::Variant::Outline, this))
{
    setObjectName("TimerControls");
    m_restart->setObjectName(QStringLiteral("restart"));
    m_playPause->setObjectName(QStringLiteral("playPause"));
    m_skip->setObjectName(QStringLiteral("skip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addStretch(1);
    row->addWidget(m_restart, 0, Qt::AlignVCenter);
    row->addWidget(m_playPause, 0, Qt::AlignVCenter);
    row->addWidget(m_skip, 0, Qt::AlignVCenter);
    row->addStretch(1);
    kit::setInstantTooltip(m_restart, QStringLiteral("Restart"));
    kit::setInstantTooltip(m_skip, QStringLiteral("Skip"));

    QObject::connect(m_restart, &QAbstractButton::clicked, this, [this] { core::controls::restart(m_stores); });
    // Decided by the status at the moment of the click.
    QObject::connect(m_playPause, &QAbstractButton::clicked, this, [this] { core::controls::toggle(m_stores); });
    QObject::connect(m_skip, &QAbstractButton::clicked, this, [this] { core::controls::skip(m_stores); });
    refresh();
}

void TimerControls::refresh()
{
    const bool running = m_stores.timer.status() == core::TimerStatus::Running;
    setIconAndLabel(*m_playPause, running ? QStringLiteral("pause") : QStringLiteral("play"),
                    running ? QStringLiteral("Pause") : QStringLiteral("Start"));
    setVisible(m_stores.sessions.activeSessionIndex().has_value());
}

void TimerControls::refreshHints()
{
    kit::setShortcutHint(m_restart, KeyboardShortcuts::hint(m_stores.settings, KeyboardShortcuts::Action::Restart));
    kit::setShortcutHint(m_skip, KeyboardShortcuts::hint(m_stores.settings, KeyboardShortcuts::Action::Skip));
}

TimerPage::TimerPage(const ViewContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_dots(new ProgressDots(this))
    , m_soundBar(new SoundBar(context, this))
    , m_display(
          new face::TimerDisplay(context.facePlayerFactory ? context.facePlayerFactory : context.playerFactory, this))
    , m_controls(new TimerControls(context.stores, this))
    , m_choosePlan(new kit::TextButton(QStringLiteral("Choose a plan"), kit::TextButton::Variant::Primary, this))
{
    setObjectName("TimerPage");
    m_choosePlan->setObjectName(QStringLiteral("choosePlan"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(32);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addWidget(m_soundBar);
    m_display->setMaximumWidth(MAX_FACE_WIDTH);
    column->addWidget(m_display, 0, Qt::AlignHCenter);
    column->addWidget(m_controls);
    column->addWidget(m_choosePlan, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_choosePlan, &QAbstractButton::clicked, this, [this] { m_context.navigate(CHOOSE_PLAN_PATH); });

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TimerPage::refresh);
    core::Stores& stores = m_context.stores;
    m_connections.push_back(stores.timer.changed.connect([this] { scheduleRefresh(true); }));
    for (core::Signal<>* changed : {&stores.sessions.changed, &stores.settings.changed})
        m_connections.push_back(changed->connect([this] { scheduleRefresh(false); }));
    refresh();
}

TimerPage::~TimerPage() = default;

void TimerPage::scheduleRefresh(bool timerOnly)
{
    m_refreshAll = m_refreshAll || !timerOnly;
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void TimerPage::refresh()
{
    m_refreshTimer.stop();
    const core::Stores& stores = m_context.stores;
    if (std::exchange(m_refreshAll, false)) {
        m_dots->setSessions(stores.sessions.sessions());
        m_soundBar->refresh();
        m_controls->refreshHints();
        m_choosePlan->setVisible(stores.sessions.sessions()->empty());
    }
    m_controls->refresh();

    m_display->setState(core::timerStateOf(stores));
}

void TimerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Entering the page wipes a countdown that has no session to belong to, once.
    if (!m_entered) {
        // Show events come each time the page is shown again, so the flag limits this block to the
        // first one; later visits leave the timer and the focus alone.
        m_entered = true;
        if (!m_context.stores.sessions.activeSessionIndex())
            m_context.stores.timer.clearTimer();
        // The main action is where the keyboard starts: Space starts or pauses the countdown, or
        // chooses a first plan.
        QWidget* main =
            m_choosePlan->isVisibleTo(this) ? static_cast<QWidget*>(m_choosePlan) : m_controls->playPauseButton();
        // Focus that a widget in the window already has is not taken away. isVisibleTo(this) asks
        // whether the button would show along with the page, even if the window is not on screen
        // yet. With sessions in the plan but none active, TimerControls is hidden, the test fails
        // and no focus is set.
        if (!window()->focusWidget() && main->isVisibleTo(this))
            main->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace budtick::views
