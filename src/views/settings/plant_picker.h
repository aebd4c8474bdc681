#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "core/model.h"
#include "core/signal.h"
#include "face/animation_player.h"
#include "kit/painted_button.h"

namespace budtick::core {
class SettingsStore;
}

namespace budtick::views {

// One plant to pick: a card with a 56 px preview that plays the plant's whole animation once
// from its first frame when the card is first shown, then holds the last frame. A 2 px ring in
// the text colour marks the current plant; the widget leaves room for it around the card.
class PlantCard final : public kit::PaintedButton {
    Q_OBJECT

public:
    using base = kit::PaintedButton;

    static constexpr int PREVIEW = 56;
    static constexpr int PADDING = 8;
    static constexpr int RING = 2;
    static constexpr int CARD = PREVIEW + 2 * PADDING;
    static constexpr int SIZE = CARD + 2 * RING;

    PlantCard(const core::PlantAnimation& plant, const face::AnimationPlayerFactory& playerFactory,
              QWidget* parent = nullptr);
    ~PlantCard() override;

    void setCurrent(bool current);
    [[nodiscard]] bool isCurrent() const { return m_current; }
    [[nodiscard]] const core::PlantAnimation& plant() const { return m_plant; }
    // Null when the plant's document could not be loaded: the card then shows no preview.
    [[nodiscard]] face::AnimationPlayer* player() const { return m_player.get(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override;
    [[nodiscard]] int outlineInset() const override { return RING; }

private:
    core::PlantAnimation m_plant;
    std::unique_ptr<face::AnimationPlayer> m_player;
    bool m_current = false;
    bool m_started = false;
};

// A card per plant of the catalogue, in its order; a click stores that plant (also the current
// one, which records the choice again).
class PlantPicker final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int GAP = 16;

    PlantPicker(core::SettingsStore& settings, const face::AnimationPlayerFactory& playerFactory,
                QWidget* parent = nullptr);
    ~PlantPicker() override;

    [[nodiscard]] const std::vector<PlantCard*>& cards() const { return m_cards; }
    void refresh();

private:
    core::SettingsStore& m_settings;
    std::vector<PlantCard*> m_cards;
    core::Signal<>::ScopedConnection m_settingsChanged;
};

}  // namespace budtick::views
