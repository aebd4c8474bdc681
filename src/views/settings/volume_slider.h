#pragma once

#include <QWidget>

namespace budtick::core {
class SettingsStore;
}

namespace budtick::kit {
class Slider;
}

namespace budtick::views {

// A speaker and the alarm volume slider (0 to 100), in a box at most 384 px wide. The slider
// starts at the stored volume and stores every value it moves to; it does not follow later
// changes of the store (it is rebuilt each time its section opens).
class VolumeSlider final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int MAX_WIDTH = 384;
    static constexpr int PADDING = 8;
    static constexpr int GAP = 8;
    static constexpr int ICON_SIZE = 24;

    explicit VolumeSlider(core::SettingsStore& settings, QWidget* parent = nullptr);

private:
    core::SettingsStore& m_settings;
    kit::Slider* m_slider;
};

}  // namespace budtick::views
