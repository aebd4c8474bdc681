#pragma once

#include <QPointer>
#include <QWidget>

namespace budtick::kit {

// Gives `control` a tooltip that shows at once (no delay) when the pointer enters it or it takes
// keyboard focus, and hides when the pointer leaves, focus goes, or the control is clicked. The
// text also becomes the control's accessible name. An empty text removes the tooltip.
void setInstantTooltip(QWidget* control, const QString& text);
[[nodiscard]] QString instantTooltip(const QWidget* control);
// The keys that do what `control` does ("R"): shown after the tooltip's text, dimmed, and told to
// screen readers as the control's key binding. Empty removes them.
void setShortcutHint(QWidget* control, const QString& keys);
[[nodiscard]] QString shortcutHint(const QWidget* control);

// The tooltip label: a small rounded box in --foreground with --background text and an arrow
// pointing at its control, above it (below only when the window has no room above). Each window
// has one, a child drawn over the window's content that lets the mouse through.
class InstantTooltip final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr qreal FONT_SIZE = 12;
    static constexpr int PADDING_X = 12;
    static constexpr int PADDING_Y = 6;
    static constexpr int ARROW_WIDTH = 10;
    static constexpr int ARROW_HEIGHT = 5;
    static constexpr int GAP = 1;  // between the arrow's tip and the control
    static constexpr int MARGIN = 4;  // kept free at the window's edges
    static constexpr int HINT_GAP = 8;  // between the text and the keys

    // The window's tooltip, made on first use; nullptr for a widget without a window to draw in.
    [[nodiscard]] static InstantTooltip* of(QWidget* widget);
    // The window's tooltip if it has one yet.
    [[nodiscard]] static InstantTooltip* find(const QWidget* widget);

    void showFor(QWidget* control, const QString& text);
    // Points at `area` of `control` (its own coordinates), for controls that paint several items.
    void showFor(QWidget* control, const QString& text, const QRect& area);
    // The keys shown after the text by the next showFor().
    void setHint(const QString& keys);
    // Hides the tooltip if it is showing for `control`.
    void hideFor(const QWidget* control);

    [[nodiscard]] QWidget* anchor() const { return m_anchor; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QString hint() const { return m_hint; }
    // True while the arrow points down at a control below the label.
    [[nodiscard]] bool isAbove() const { return m_above; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit InstantTooltip(QWidget* window);
    void place();

    QPointer<QWidget> m_anchor;
    QRect m_area;  // within the anchor; null for the whole anchor
    QString m_text;
    QString m_hint;  // the control's keys, after the text
    bool m_above = true;
    qreal m_arrowX = 0;  // the arrow's centre, in this widget's coordinates
};

}  // namespace budtick::kit
