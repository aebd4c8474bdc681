/*
 * Shows the light/dark switch and one swatch per theme, and passes clicks on to the theme
 * provider. The provider holds the state: refresh() reads its mode and theme key and pushes them
 * to the switch, the label and the swatches. It runs at construction, on each paletteChanged
 * signal and after a mode toggle. A swatch keeps only two flags beside its theme definition and
 * paints itself from them.
 */
#include "theme_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/usage_events.h"
#include "kit/flow_layout.h"
#include "kit/instant_tooltip.h"
#include "kit/switch.h"
#include "style/oklch.h"
#include "style/palette.h"
#include "style/theme.h"
#include "style/typography.h"

namespace budtick::views {
namespace {

QColor toColor(const style::Oklch& colour)
{
    const style::Srgb rgb = style::oklchToSrgb(colour);
    return QColor::fromRgbF(static_cast<float>(rgb.r), static_cast<float>(rgb.g), static_cast<float>(rgb.b),
                            static_cast<float>(rgb.alpha));
}

// The length is passed along because a string_view need not end in a null character.
QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Only a reference to the definition is kept, so it must outlive the swatch.
ThemeSwatch::ThemeSwatch(const style::ThemeDefinition& theme, QWidget* parent)
    : base(parent)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("swatch-") + qstring(theme.key));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::setInstantTooltip(this, qstring(theme.label));
}

// refresh() calls this on every swatch. When only the theme changes, just the old and the new
// current swatch differ and ask for a repaint; a mode change reaches them all.
void ThemeSwatch::setState(bool dark, bool current)
{
    if (dark == m_dark && current == m_current)
        return;
    m_dark = dark;
    m_current = current;
    update();
}

// Follows the mode passed to setState() but always uses this swatch's own theme, whichever theme
// is current.
QColor ThemeSwatch::backgroundColor() const
{
    return toColor(m_dark ? m_theme.dark.background : m_theme.light.background);
}

QColor ThemeSwatch::primaryColor() const { return toColor(m_dark ? m_theme.dark.primary : m_theme.light.primary); }

QSize ThemeSwatch::sizeHint() const { return {SIZE, SIZE}; }

QSize ThemeSwatch::minimumSizeHint() const { return sizeHint(); }

void ThemeSwatch::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF circle(RING, RING, CIRCLE, CIRCLE);
    if (m_current) {
        painter.setPen(QPen(palette.color(ColorRole::Foreground), RING));
        painter.setBrush(Qt::NoBrush);
        // The pen straddles its path, so the path runs 1 px outside the circle: a 2 px stroke then
        // fills the 2 px between the circle and the widget's edge and covers neither.
        painter.drawEllipse(circle.adjusted(-RING / 2.0, -RING / 2.0, RING / 2.0, RING / 2.0));
    }

    // The two fills are plain rectangles; the clip gives them their round edge. Restoring the
    // painter afterwards lifts the clip before the border is drawn.
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(circle, backgroundColor());
    // Painted over the background fill: with the circle from y 2 to 30, the primary colour covers
    // 2 to 16.
    painter.fillRect(QRectF(circle.left(), circle.top(), circle.width(), circle.height() / 2), primaryColor());
    painter.restore();

    painter.setPen(QPen(palette.color(ColorRole::Border), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1 px border wholly inside the circle, so it does not run into
    // the ring.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
}

// The swatch layout's gap is 16 - 2 * 2 = 12; the 2 px of ring room on either side of it brings
// the circles 16 px apart.
ThemePicker::ThemePicker(style::ThemeProvider& theme, core::UsageEvents& events, QWidget* parent)
    : base(parent)
    , m_theme(theme)
    , m_events(events)
    , m_switch(new kit::Switch(QStringLiteral("Dark mode"), this, kit::Switch::Size::Default))
    , m_label(new QLabel(this))
{
    setObjectName("ThemePicker");
    m_switch->setObjectName(QStringLiteral("modeSwitch"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ROW_GAP);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(MODE_GAP);
    modeRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    m_label->setObjectName(QStringLiteral("modeLabel"));
    m_label->setFont(style::baseFont(14, QFont::Medium));
    // Only the switch toggles; a click on its label goes nowhere.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    modeRow->addWidget(m_label, 0, Qt::AlignVCenter);
    modeRow->addStretch(1);
    column->addLayout(modeRow);

    // The swatches stand SWATCH_GAP apart as circles; their widgets include the ring's room.
    auto* swatchRow = new kit::FlowLayout(nullptr, SWATCH_GAP - 2 * ThemeSwatch::RING);
    for (const style::ThemeDefinition& definition : style::THEMES) {
        auto* swatch = new ThemeSwatch(definition, this);
        // The lambda owns a copy of the key. The click does not mark the swatch itself; the ring
        // moves when refresh() next runs.
        connect(swatch, &QAbstractButton::clicked, this,
                [this, key = std::string(definition.key)] { m_theme.updateTheme(key); });
        swatchRow->addWidget(swatch);
        m_swatches.push_back(swatch);
    }
    // The flow layout was made without a parent; the column takes ownership of it here.
    column->addLayout(swatchRow);

    // Bound to clicked, which setChecked() does not emit, so refresh() can set the switch without
    // toggling the mode again.
    connect(m_switch, &QAbstractButton::clicked, this, &ThemePicker::toggleMode);
    // The signal's argument is ignored, since refresh() reads everything from the provider. The
    // connection is scoped to the picker's lifetime.
    m_paletteChanged = m_theme.paletteChanged.connect([this](const std::string&) { refresh(); });
    refresh();
}

ThemePicker::~ThemePicker() = default;

// The new mode is worked out from the provider's mode, not from the switch's checked state, so the
// provider decides even if the two differ.
void ThemePicker::toggleMode()
{
    const std::string mode(m_theme.mode() == style::DARK_MODE ? style::LIGHT_MODE : style::DARK_MODE);
    m_theme.setMode(mode);
    m_events.capture("themeMode-changed", nlohmann::ordered_json{{"newMode", mode}});
    // The provider publishes only once it has started; the switch shows the mode either way.
    refresh();
}

// A mode other than DARK_MODE counts as light. If no swatch has the provider's key, none gets a
// ring.
void ThemePicker::refresh()
{
    const bool dark = m_theme.mode() == style::DARK_MODE;
    m_switch->setChecked(dark);
    m_label->setText(dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    for (ThemeSwatch* swatch : m_swatches)
        swatch->setState(dark, swatch->theme().key == m_theme.themeKey());
}

}  // namespace budtick::views
