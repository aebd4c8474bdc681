/*
 * Builds a row of switch and label for each entry of a fixed table. A click calls the entry's
 * function on the store, and the store's changed signal runs refresh(), which sets the switches
 * from the stored values.
 */
#include "desktop_options.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/settings_store.h"
#include "kit/switch.h"
#include "style/typography.h"

namespace budtick::views {
namespace {

struct Option {
    const char* name;  // the switch's object name
    const char* label;
    // A plain function pointer is enough because the table's lambdas capture nothing; the store is
    // passed in at the click.
    void (*toggle)(core::SettingsStore& settings);
};

// The order is fixed: the switch accessors pick by index, 0 for notifications up to 3 for
// usageStatistics, so a reordered row would show another setting's value.
constexpr Option OPTIONS[] = {
    {"notifications", "Desktop notifications", [](core::SettingsStore& s) { s.setNotifications(); }},
    {"keyboardShortcuts", "Keyboard shortcuts", [](core::SettingsStore& s) { s.setKeyboardShortcuts(); }},
    {"trayIcon", "Show in the system tray", [](core::SettingsStore& s) { s.setTrayIcon(); }},
    {"usageStatistics", "Send anonymous usage statistics", [](core::SettingsStore& s) { s.setUsageStatistics(); }},
};

}  // namespace

DesktopOptions::DesktopOptions(core::SettingsStore& settings, QWidget* parent)
    : base(parent)
    , m_settings(settings)
{
    setObjectName("DesktopOptions");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ROW_GAP);
    for (const Option& option : OPTIONS) {
        const QString label = QString::fromUtf8(option.label);
        auto* toggle = new kit::Switch(label, this, kit::Switch::Size::Default);
        toggle->setObjectName(QString::fromUtf8(option.name));
        // The store flips its own field, whatever the switch reports.
        connect(toggle, &QAbstractButton::clicked, this, [this, flip = option.toggle] { flip(m_settings); });
        auto* text = new QLabel(label, this);
        text->setFont(style::baseFont(14));
        // Only the switch toggles, as with the theme's mode.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout;
        row->setSpacing(LABEL_GAP);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        row->addWidget(text, 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->addLayout(row);
        m_switches.push_back(toggle);
    }
    // Connected after the switches exist, since refresh() indexes them; the direct call below
    // gives them their first state.
    m_settingsChanged = m_settings.changed.connect([this] { refresh(); });
    refresh();
}

DesktopOptions::~DesktopOptions() = default;

void DesktopOptions::refresh()
{
    // setChecked() does not emit clicked, so updating a switch here cannot flip the setting again.
    notificationsSwitch()->setChecked(m_settings.notifications());
    shortcutsSwitch()->setChecked(m_settings.keyboardShortcuts());
    traySwitch()->setChecked(m_settings.trayIcon());
    usageStatisticsSwitch()->setChecked(m_settings.usageStatistics());
}

}  // namespace budtick::views
