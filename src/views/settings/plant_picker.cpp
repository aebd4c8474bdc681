#include "plant_picker.h"

#include <QPainter>

#include "core/settings_store.h"
#include "kit/flow_layout.h"
#include "kit/instant_tooltip.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {

// An empty factory leaves the player null. The card then still works as a button but shows no
// picture, so each use of the player is guarded.
PlantCard::PlantCard(const core::PlantAnimation& plant, const face::AnimationPlayerFactory& playerFactory,
                     QWidget* parent)
    : base(parent)
    , m_plant(plant)
    , m_player(playerFactory ? playerFactory(plant.animationData) : nullptr)
{
    setObjectName(QStringLiteral("plant-") + QString::fromStdString(plant.id));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::setInstantTooltip(this, QString::fromStdString(plant.name));
    if (m_player)
        m_player->setFrameChangedHandler([this] { update(); });
}

PlantCard::~PlantCard()
{
    // The player may call back while it winds down; the card is going.
    if (m_player)
        m_player->setFrameChangedHandler(nullptr);
}

void PlantCard::setCurrent(bool current)
{
    // refresh() calls this on every card at each settings change, so cards that keep their state
    // skip the repaint.
    if (current == m_current)
        return;
    m_current = current;
    update();
}

QSize PlantCard::sizeHint() const { return {SIZE, SIZE}; }

QSize PlantCard::minimumSizeHint() const { return sizeHint(); }

qreal PlantCard::outlineRadius() const { return style::radius::Large; }

void PlantCard::showEvent(QShowEvent* event)
{
    base::showEvent(event);
    // Once per card: a card is built afresh each time its section opens.
    if (!m_started && m_player) {
        // Showing the card again after a hide does not restart the animation.
        m_started = true;
        m_player->goToAndPlay(0);
    }
}

void PlantCard::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF card(RING, RING, CARD, CARD);
    const qreal radius = outlineRadius();
    if (m_current) {
        const qreal half = RING / 2.0;
        painter.setPen(QPen(palette.color(ColorRole::Foreground), RING));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card.adjusted(-half, -half, half, half), radius + half, radius + half);
    }
    painter.setPen(QPen(palette.color(ColorRole::Border), 1));
    painter.setBrush(palette.color(ColorRole::Card));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    if (m_player) {
        face::drawFrame(painter, QRectF(card.left() + PADDING, card.top() + PADDING, PREVIEW, PREVIEW),
                        m_player->render(QSize(PREVIEW, PREVIEW), devicePixelRatioF()));
    }
}

PlantPicker::PlantPicker(core::SettingsStore& settings, const face::AnimationPlayerFactory& playerFactory,
                         QWidget* parent)
    : base(parent)
    , m_settings(settings)
{
    setObjectName("PlantPicker");
    // The cards stand GAP apart; their widgets include the ring's room.
    auto* row = new kit::FlowLayout(this, GAP - 2 * PlantCard::RING);
    for (const core::PlantAnimation& plant : m_settings.plants().entries()) {
        auto* card = new PlantCard(plant, playerFactory, this);
        connect(card, &QAbstractButton::clicked, this, [this, card] { m_settings.setPlant(card->plant()); });
        row->addWidget(card);
        m_cards.push_back(card);
    }
    m_settingsChanged = m_settings.changed.connect([this] { refresh(); });
    refresh();
}

PlantPicker::~PlantPicker() = default;

void PlantPicker::refresh()
{
    // Matched by id, so no card is ringed when the stored plant is not among them.
    for (PlantCard* card : m_cards)
        card->setCurrent(card->plant().id == m_settings.plant().id);
}

}  // namespace budtick::views
