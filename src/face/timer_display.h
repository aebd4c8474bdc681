#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QFontMetricsF>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "face_state.h"
#include "mapped_pixels.h"
#include "plant_progress.h"
#include "readout_text.h"

namespace budtick::style {
class Palette;
}  // namespace budtick::style

namespace budtick::face {

// The round timer face: ring and disc, the tick dial, the growing plant and the readout, every
// length a fraction of the face's width. It holds no state of its own; hosts hand in the seven
// values with setState() and it redraws from them.
class TimerDisplay final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr double RING_WIDTH = 0.023;
    static constexpr double INNER_SQUARE = 0.954;
    static constexpr double DIGIT_SIZE = 0.19;
    static constexpr double PILL_HEIGHT = 0.108;

    explicit TimerDisplay(AnimationPlayerFactory playerFactory, QWidget* parent = nullptr);

    void setState(const FaceState& state);
    [[nodiscard]] const FaceState& state() const { return m_state; }
    [[nodiscard]] const PlantProgress& plantLayer() const { return m_plant; }

    // What the readout shows ("Focus", "25:00"), empty when it is hidden.
    [[nodiscard]] QString typeLabel() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] bool isEmptyPlan() const { return m_state.sessions->empty(); }
    // Where the readout's box stands, empty when it is hidden.
    [[nodiscard]] QRectF readoutBox() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static const QString EMPTY_PLAN_TEXT;
    static constexpr int EMPTY_PLAN_FONT = 14;
    static constexpr int EMPTY_PLAN_LINE = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct ReadoutLayout {
        QRectF box;
        QRectF pill;  // empty without a type label
        QRectF time;
    };
    [[nodiscard]] ReadoutLayout layoutReadout(const QRectF& face, const QString& label, const QString& time) const;
    [[nodiscard]] QRect readoutDirtyRect(const QString& label, const QString& time) const;
    // What a tick from one readout to the next must draw again.
    [[nodiscard]] QRect readoutChange(const QString& oldLabel, const QString& oldTime) const;
    [[nodiscard]] ReadoutText::Look timeLook(qreal faceWidth) const;
    void fontsFor(qreal faceWidth) const;
    [[nodiscard]] QRectF faceRect() const;
    void paintEmptyPlan(QPainter& painter);
    // The empty-plan text broken into lines for `width`, each on a line of EMPTY_PLAN_LINE px.
    [[nodiscard]] QStringList emptyPlanLines(int width) const;
    void paintDial(QPainter& painter, const QRectF& face, const QRect& exposed);
    // The readout over the dial and the plant; `exposed` inside the readout's picture needs no
    // other layer.
    void paintWithReadout(QPainter& painter, const QRectF& face, const QRect& exposed);
    // Brings the picture of what lies under the digits up to date.
    void prepareReadoutGround(const QRectF& face, const ReadoutLayout& layout, const QString& label);
    void updateAccessibleText();
    // The plant's player moved on: repaints what its new picture changed.
    void plantChanged();
    // In a minimised window, or one that its owner marked covered (updates disabled).
    [[nodiscard]] bool unseen() const;

    FaceState m_state;
    bool m_finished = false;  // from the plan's measure, once per plan
    PlantProgress m_plant;
    bool m_behind = false;  // states taken while the window could not be seen, not yet shown
    // The fonts of the face's size: a tick lays out the readout several times. The digits are
    // measured by their characters (the readout text keeps their advances); the label, which
    // changes only with the session, by the two labels last measured, since each measure of a
    // string asks the font engine to shape it.
    mutable qreal m_metricsFaceWidth = -1;
    mutable QFont m_digitFont;
    mutable std::optional<QFontMetricsF> m_labelMetrics;
    struct Measured {
        QString text;
        qreal width = 0;
    };
    mutable std::array<Measured, 2> m_measured;
    mutable std::size_t m_nextMeasured = 0;
    // Ring, disc and ticks, which change only with size and palette; in pages of their own, so
    // that letting go of them gives the memory back.
    void releaseDial();
    std::unique_ptr<MappedPixels> m_dialPixels;
    QImage m_dial;  // over m_dialPixels
    struct DialKey {
        qreal faceWidth = 0;
        qreal ratio = 0;
        const style::Palette* palette = nullptr;
        bool operator==(const DialKey&) const = default;
    };
    DialKey m_dialKey;
    // What lies under the digits, around the readout's box: the dial, the plant's frame, the box
    // and pill with their shadows and the type label, the same on every tick until the plant
    // steps. A tick copies it and draws the digits that changed: one copy instead of four layers.
    // (Every layer is a picture because Qt's raster engine hands every fill taller than about a
    // hundred rows to its worker threads, which costs more than the fill.)
    QPixmap m_readoutGround;
    QRectF m_readoutGroundArea;
    struct ReadoutGroundKey {
        QRectF face;
        QRectF box;
        QRectF pill;
        qreal ratio = 0;
        const style::Palette* palette = nullptr;
        QString label;
        qint64 plantFrame = 0;
        bool operator==(const ReadoutGroundKey&) const = default;
    };
    std::optional<ReadoutGroundKey> m_readoutGroundKey;
    QRect m_readoutGroundStale;  // where the plant has stepped since it was drawn
    ReadoutText m_readoutText;
};

}  // namespace budtick::face
