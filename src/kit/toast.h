#pragma once

#include <functional>
#include <optional>

#include <QMargins>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "icon.h"
#include "painted_button.h"

class QTimer;
class QVariantAnimation;

namespace budtick::kit {

enum class ToastKind { Plain = 0, Success = 1, Info = 2, Warning = 3, Error = 4, Loading = 5 };

// The icon a kind of toast shows; empty for Plain, which has none.
[[nodiscard]] QString toastIconName(ToastKind kind);

// A button on a toast: pressing it calls `onClick`, then the toast goes.
struct ToastAction {
    QString label;
    std::function<void()> onClick;
};

// The small filled button at a toast's right end.
class ToastActionButton final : public PaintedButton {
    Q_OBJECT

public:
    using base = PaintedButton;

    static constexpr int HEIGHT = 24;
    static constexpr int PADDING = 8;
    static constexpr qreal FONT_SIZE = 12;
    static constexpr qreal RADIUS = 4;

    explicit ToastActionButton(const QString& label, QWidget* parent = nullptr);

    // Follows the toast's content as it fades.
    void setOpacity(qreal opacity);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override { return RADIUS; }
    // Filled: the ring stands off the fill.
    [[nodiscard]] bool isFocusRingGapped() const override { return true; }

private:
    qreal m_opacity = 1;
};

// One notification card, placed and stacked by ToastArea. It counts down its own lifetime and
// animates between the places the area gives it.
class Toast final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int WIDTH = 356;
    static constexpr int PADDING = 16;
    static constexpr int ICON_SIZE = 16;
    static constexpr int ICON_GAP = 8;
    static constexpr int ACTION_GAP = 8;
    static constexpr qreal FONT_SIZE = 13;
    static constexpr int MOTION_MS = 200;
    static constexpr int SPIN_MS = 1000;
    // Room around the card for its shadow.
    static constexpr QMargins SHADOW_MARGINS{12, 8, 12, 16};

    // Where and how the card stands, in the area's coordinates. The card is drawn scaled about
    // its centre; content fades separately so cards stacked behind show as plain cards.
    struct Placement {
        QRectF card;
        qreal scale = 1;
        qreal opacity = 1;
        qreal contentOpacity = 1;

        bool operator==(const Placement&) const = default;
    };

    Toast(int id, const QString& text, ToastKind kind, int lifetimeMs, std::optional<ToastAction> action,
          QWidget* parent);

    [[nodiscard]] int id() const { return m_id; }
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] ToastKind kind() const { return m_kind; }
    [[nodiscard]] QString iconName() const { return m_icon.name(); }
    // Milliseconds it stays; 0 or less stays until dismissed.
    [[nodiscard]] int lifetime() const { return m_lifetime; }

    // The card's height at a width: the text wraps.
    [[nodiscard]] int cardHeight(int cardWidth) const;

    // Moves to `target`, over MOTION_MS when animated.
    void moveTo(const Placement& target, bool animated);
    // Appears at `target`, rising into it from below and fading in.
    void enter(const Placement& target);
    // Fades out (sliding down when `slide`), then says it left and deletes itself.
    void leave(bool slide);
    [[nodiscard]] const Placement& placement() const { return m_current; }
    [[nodiscard]] const Placement& target() const { return m_target; }
    [[nodiscard]] bool isAnimating() const;
    [[nodiscard]] bool isLeaving() const { return m_leaving; }

    // The lifetime stops while the pointer rests on the toasts, so they can be read.
    void pauseLifetime();
    void resumeLifetime();
    // Ends the lifetime now, as its timer would.
    void expire();
    // Does what clicking the action button does; nothing while the action is disabled.
    void triggerAction();
    // A disabled action draws at half opacity and cannot be pressed, until it is enabled again.
    void setActionEnabled(bool enabled);
    [[nodiscard]] bool isActionEnabled() const;

    // The loading icon's turn, in degrees.
    [[nodiscard]] qreal spinAngle() const { return m_spinAngle; }

Q_SIGNALS:
    void expired(int id);
    void actionTriggered(int id);
    // It has faded out (or was never seen) and deletes itself next.
    void left(int id);
    // The widget moved or resized while animating.
    void placed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply(const Placement& placement);
    [[nodiscard]] QRectF contentRect(const QRectF& card) const;
    void paintShadow(QPainter& painter, const QRectF& card) const;

    int m_id;
    QString m_text;
    ToastKind m_kind;
    int m_lifetime;
    std::optional<ToastAction> m_action;
    Icon m_icon;
    ToastActionButton* m_actionButton = nullptr;
    QTimer* m_timer;
    int m_remaining = 0;  // what is left of the lifetime while paused
    QVariantAnimation* m_motion;
    QVariantAnimation* m_spin;
    Placement m_from;
    Placement m_target;
    Placement m_current;
    QRectF m_cardInWidget;  // the unscaled card, in this widget's coordinates
    qreal m_spinAngle = 0;
    bool m_leaving = false;
};

}  // namespace budtick::kit
