#pragma once

#include <optional>

#include <QWidget>

class QVariantAnimation;

namespace budtick::kit {

// How far long work has come: a 6 px --muted track whose part done is --primary, or, while the
// whole is not known, a --primary segment sweeping across it. It takes no focus: it is read, not
// used. Assistive technology sees a progress bar whose value is the percent done and whose name
// is its label with the percent ("Downloading update: 45 %").
class ProgressBar final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int TRACK_HEIGHT = 6;
    static constexpr int SWEEP_MS = 1400;
    static constexpr qreal SWEEP_LENGTH = 0.3;  // the segment's share of the track

    explicit ProgressBar(const QString& label, QWidget* parent = nullptr);

    // The share done, 0 to 1; none while the whole is not known.
    void setFraction(std::optional<qreal> fraction);
    [[nodiscard]] std::optional<qreal> fraction() const { return m_fraction; }
    // The whole percent done, rounded down; none while not known.
    [[nodiscard]] std::optional<int> percent() const;
    [[nodiscard]] bool isSweeping() const;
    // Where the sweeping segment starts, as a share of the track (-SWEEP_LENGTH to 1).
    [[nodiscard]] qreal sweepPosition() const { return m_sweepPosition; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followState();

    QString m_label;
    std::optional<qreal> m_fraction;
    QVariantAnimation* m_sweep;
    qreal m_sweepPosition = -SWEEP_LENGTH;
};

}  // namespace budtick::kit
