/*
 * Builds one button per alarm in the table and sends a click on another alarm to the store. The
 * border is not moved by the click itself: refresh() redraws it from the stored alarm when the
 * store reports a change.
 */
#include "alarm_picker.h"

#include "core/settings_store.h"
#include "kit/flow_layout.h"
#include "kit/text_button.h"

namespace budtick::views {

AlarmPicker::AlarmPicker(core::SettingsStore& settings, QWidget* parent)
    : base(parent)
    , m_settings(settings)
{
    setObjectName("AlarmPicker");
    auto* row = new kit::FlowLayout(this, GAP);
    for (const core::AlarmSound& alarm : core::ALARM_SOUNDS_MAP) {
        auto* button = new kit::TextButton(QString::fromStdString(alarm.label), kit::TextButton::Variant::Ghost, this);
        button->setObjectName(QStringLiteral("alarm-") + QString::fromStdString(alarm.id));
        connect(button, &QAbstractButton::clicked, this, [this, &alarm] {
            if (alarm.id != m_settings.alarm().id)
                m_settings.setAlarm(alarm);
        });
        row->addWidget(button);
        m_buttons.push_back(button);
    }
    m_settingsChanged = m_settings.changed.connect([this] { refresh(); });
    refresh();
}

AlarmPicker::~AlarmPicker() = default;

void AlarmPicker::refresh()
{
    // Buttons were added in table order, so index i means the same alarm in both.
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setBordered(core::ALARM_SOUNDS_MAP[i].id == m_settings.alarm().id);
}

}  // namespace budtick::views
