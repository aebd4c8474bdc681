#include "volume_slider.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>

#include "core/settings_store.h"
#include "kit/icon.h"
#include "kit/slider.h"
#include "style/palette.h"

namespace budtick::views {
namespace {

// The speaker before the slider; decoration only.
class SpeakerIcon final : public QWidget {
public:
    explicit SpeakerIcon(QWidget* parent)
        : QWidget(parent)
        , m_icon(QStringLiteral("volume-2"))
    {
        setFixedSize(VolumeSlider::ICON_SIZE, VolumeSlider::ICON_SIZE);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        m_icon.paint(painter, QRectF(rect()), style::paletteOf(this).color(style::ColorRole::MutedForeground));
    }

private:
    kit::Icon m_icon;
};

}  // namespace

VolumeSlider::VolumeSlider(core::SettingsStore& settings, QWidget* parent)
    : base(parent)
    , m_settings(settings)
    , m_slider(new kit::Slider(this))
{
    setObjectName("VolumeSlider");
    setMaximumWidth(MAX_WIDTH);
    auto* row = new QHBoxLayout(this);
    // The slider keeps room for its hover ring at either end of the track: the gap and the
    // padding after it absorb that room, so the track itself stands GAP and PADDING away.
    row->setContentsMargins(PADDING, PADDING, PADDING - kit::Slider::RING_WIDTH, PADDING);
    row->setSpacing(GAP - kit::Slider::RING_WIDTH);
    row->addWidget(new SpeakerIcon(this), 0, Qt::AlignVCenter);
    row->addWidget(m_slider, 1);

    m_slider->setObjectName(QStringLiteral("volume"));
    m_slider->setAccessibleName(QStringLiteral("Volume"));
    m_slider->setRange(0, 100);
    m_slider->setValue(static_cast<int>(std::lround(m_settings.volume())));
    // Connected after the start value, so opening the section stores nothing.
    connect(m_slider, &QAbstractSlider::valueChanged, this, [this](int value) { m_settings.setVolume(value); });
}

}  // namespace budtick::views
