#pragma once

#include <vector>

#include <QWidget>

#include "core/model.h"

class QVariantAnimation;

namespace budtick::views {

class ProgressDot;

// The plan at a glance: one dot per session on a pill-shaped strip, joined by connectors that
// fill in as the plan completes. Hidden while the plan is empty.
class ProgressDots final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int DOT_SIZE = 14;
    static constexpr int CONNECTOR_WIDTH = 24;
    static constexpr int CONNECTOR_HEIGHT = 4;

    explicit ProgressDots(QWidget* parent = nullptr);

    void setSessions(const core::SessionList& sessions);
    [[nodiscard]] const std::vector<ProgressDot*>& dots() const { return m_dots; }
    // Whether connector i (between session i and i + 1) is filled.
    [[nodiscard]] bool isConnectorFilled(std::size_t connector) const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int maxStripWidth() const;
    [[nodiscard]] int connectorWidth() const;
    void layoutDots();

    core::SessionList m_sessions;
    std::vector<ProgressDot*> m_dots;
};

// One session's dot; its look follows the session's status and changes over 300 ms.
class ProgressDot final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    explicit ProgressDot(QWidget* parent = nullptr);

    void setSession(const core::Session& session);
    [[nodiscard]] const std::string& status() const { return m_status; }
    [[nodiscard]] QString label() const { return m_label; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        double done = 0;    // 1 when filled with --primary
        double active = 0;  // 1 when drawn as the active dot
    };
    [[nodiscard]] static Look lookFor(const std::string& status);

    std::string m_status;
    QString m_label;
    Look m_from;
    Look m_to;
    double m_progress = 1;
    QVariantAnimation* m_animation;
};

}  // namespace budtick::views
