#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include <QWidget>

#include "core/model.h"

class QVariantAnimation;

namespace budtick::views {

// The plan at a glance: one dot per session on a pill-shaped strip, joined by connectors that
// fill in as the plan completes. Hidden while the plan is empty.
//
// One widget paints every dot: a stored plan may hold a million sessions. When they do not all
// fit in the strip's width, the strip shows the run of dots around the current session (the
// first one not done).
class ProgressDots final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int DOT_SIZE = 14;
    static constexpr int CONNECTOR_WIDTH = 24;
    static constexpr int CONNECTOR_HEIGHT = 4;
    static constexpr int LOOK_MS = 300;
    static constexpr int STRIP_PADDING_X = 16;
    static constexpr int STRIP_PADDING_Y = 8;
    // Room above the strip, so a dot's tooltip opens above it even at the top of the window.
    static constexpr int TOOLTIP_ROOM = 16;

    explicit ProgressDots(QWidget* parent = nullptr);

    void setSessions(const core::SessionList& sessions);
    [[nodiscard]] std::size_t sessionCount() const { return m_sessions->size(); }
    [[nodiscard]] const std::string& status(std::size_t session) const { return (*m_sessions)[session].status; }
    // Whether connector i (between session i and i + 1) is filled.
    [[nodiscard]] bool isConnectorFilled(std::size_t connector) const;

    // The sessions drawn: `visibleCount()` of them from `firstVisible()`.
    [[nodiscard]] std::size_t firstVisible() const { return m_first; }
    [[nodiscard]] std::size_t visibleCount() const;
    // How many dots the strip's width holds.
    [[nodiscard]] std::size_t capacity() const;
    // The dot of a visible session, in this widget's coordinates (its hover area: a little larger).
    [[nodiscard]] QRectF dotRect(std::size_t session) const;
    [[nodiscard]] std::optional<std::size_t> dotAt(const QPoint& position) const;
    // "Focus" or "Break": the dot's tooltip and accessible name.
    [[nodiscard]] QString dotLabel(std::size_t session) const;
    [[nodiscard]] QRectF stripRect() const;
    [[nodiscard]] bool isAnimating() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Look {
        double done = 0;  // 1 when filled with --primary
        double active = 0;  // 1 when drawn as the active dot
    };
    [[nodiscard]] static Look lookFor(const std::string& status);
    [[nodiscard]] Look lookOf(std::size_t session) const;
    [[nodiscard]] int maxStripWidth() const;
    void placeWindow();
    void showTooltip(std::optional<std::size_t> session);
    void paintDot(QPainter& painter, std::size_t session) const;

    core::SessionList m_sessions;
    std::size_t m_anchor = 0;  // the session the shown run centres on
    std::size_t m_first = 0;
    // Dots changing their look: where each started from. Only shown dots are kept.
    std::unordered_map<std::size_t, Look> m_from;
    double m_progress = 1;
    QVariantAnimation* m_animation;
    std::optional<std::size_t> m_hovered;
    QWidget* m_watchedWindow = nullptr;
};

}  // namespace budtick::views
