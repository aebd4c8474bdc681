/*
 * Shows the update card and its links, and works out which parts are visible from the stored
 * instruction and download state. setUpdate() stores the operation and shows or hides the card;
 * setInstruction() and setDownload() go through followState(), which sets the links, the detail
 * line and the bar together. Both links end in startUpdate(). The icon and the message are
 * painted, not widgets, so the layout's spacing, the size hints and paintEvent() must agree on
 * where they stand.
 */
#include "update_banner.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/progress_bar.h"
#include "kit/themed_label.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {

// The fixed policy holds the link to its hinted width, and so the underline, drawn across the
// whole widget, to the width of the text.
UpdateLink::UpdateLink(const QString& text, QWidget* parent)
    : base(parent)
{
    setText(text);
    setLabel(text);
    setFont(style::baseFont(FONT_SIZE));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An ascent rounded up to 14 needs 14 + 4 + 2 = 20, the least height; one of 16 gives 22. The
// width is rounded up so that the last glyph is not cut.
QSize UpdateLink::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Tall enough for the underline below the baseline.
    const qreal height = std::ceil(metrics.ascent()) + UNDERLINE_OFFSET + 2;
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::max<qreal>(20, height))};
}

QSize UpdateLink::minimumSizeHint() const { return sizeHint(); }

qreal UpdateLink::outlineRadius() const { return style::radius::ExtraSmall; }

void UpdateLink::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    // The two factors multiply: at a hover progress of 1 an enabled link is drawn at 0.8, a
    // disabled one at 0.8 of its already reduced opacity.
    painter.setOpacity((isEnabled() ? 1.0 : DISABLED_OPACITY) * (1.0 - 0.2 * hoverProgress()));
    const QColor ink = palette.color(style::ColorRole::CardForeground);
    const QFontMetricsF metrics(font());
    // The text sits as it would in a 20 px line; the underline hangs 4 px below its baseline.
    const qreal baseline = std::round((height() - metrics.height()) / 2.0 + metrics.ascent());
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(QPointF(0, baseline), text());
    // The thickness grows upwards from the underline's lower edge. In a 20 px link with a font
    // height of 17 and an ascent of 13, the baseline is 14.5 rounded to 15, and a 1 px line fills
    // 18 to 19.
    const qreal thickness = std::max<qreal>(1, std::round(metrics.lineWidth()));
    painter.fillRect(QRectF(0, baseline + UNDERLINE_OFFSET - thickness, width(), thickness), ink);
}

UpdateBanner::UpdateBanner(QWidget* parent)
    : base(parent)
    , m_icon(QStringLiteral("circle-info"))
    , m_button(new UpdateLink(QStringLiteral("Update now"), this))
    , m_retry(new UpdateLink(QStringLiteral("Try again"), this))
    , m_detail(new kit::ThemedLabel({}, FONT_SIZE, QFont::Normal, style::ColorRole::MutedForeground, this))
    , m_progress(new kit::ProgressBar(QStringLiteral("Downloading update"), this))
{
    setObjectName("UpdateBanner");
    m_button->setObjectName(QStringLiteral("updateNow"));
    m_retry->setObjectName(QStringLiteral("retryUpdate"));
    m_detail->setObjectName(QStringLiteral("updateDetail"));
    m_detail->setWordWrap(true);
    m_progress->setObjectName(QStringLiteral("updateProgress"));
    setFont(style::baseFont(FONT_SIZE));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(message());

    // The message and its icon are painted on the first line, level with the link; the detail
    // and the bar stand below the message.
    auto* column = new QVBoxLayout;
    // The indent of 17 + 8 = 25 lines the detail and the bar up with the painted message.
    column->setContentsMargins(ICON_SIZE + ICON_GAP, 0, 0, 0);
    column->setSpacing(LINE_GAP);
    // Keeps the first line free for the painted message. paintEvent() uses the same maximum to
    // centre it, so the two must change together.
    column->addSpacing(std::max(LINE_HEIGHT, m_button->sizeHint().height()));
    column->addWidget(m_detail);
    column->addWidget(m_progress);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
    row->setSpacing(2 * PADDING);
    row->addLayout(column, 1);
    // Both links sit in the row, but followState() shows at most one of them, and a hidden widget
    // takes no room in a layout.
    row->addWidget(m_button, 0, Qt::AlignTop);
    row->addWidget(m_retry, 0, Qt::AlignTop);
    connect(m_button, &QAbstractButton::clicked, this, &UpdateBanner::startUpdate);
    connect(m_retry, &QAbstractButton::clicked, this, &UpdateBanner::startUpdate);
    followState();
    // An explicit hide, so that showing the page does not bring the banner up with it.
    setVisible(false);
}

QString UpdateBanner::message() const { return QStringLiteral("A new update is available"); }

// An instruction wins over any download state, so with one set neither progress nor failure is
// reported.
QString UpdateBanner::detail() const
{
    using State = UpdateChecker::Download::State;
    if (!m_instruction.isEmpty())
        return m_instruction;
    if (m_state.state == State::Running)
        return progressText(m_state);
    if (m_state.state == State::Failed)
        return QStringLiteral("The update could not be downloaded.");
    return {};
}

// Sizes are in units of 1,000,000 bytes. 12,300,000 of 27,000,000 gives 12.3 MB of 27.0 MB, and
// 45.6 is cut to 45 by the integer division, so 100 appears only once everything has arrived. The
// cap covers a received count above the total.
QString UpdateBanner::progressText(const UpdateChecker::Download& download)
{
    const auto megabytes = [](std::uint64_t bytes) {
        return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
    };
    const QString received = megabytes(download.received);
    // Without a total, or with a total of 0, there is nothing to divide by, so only the received
    // amount is shown.
    if (!download.total || *download.total == 0)
        return QStringLiteral("Downloading\u2026 %1").arg(received);
    const std::uint64_t percent = std::min<std::uint64_t>(100, download.received * 100 / *download.total);
    return QStringLiteral("Downloading\u2026 %1 of %2 (%3 %)").arg(received, megabytes(*download.total)).arg(percent);
}

qreal UpdateBanner::radius() { return style::radius::Large; }

void UpdateBanner::setUpdate(bool available, std::function<void()> download)
{
    m_available = available;
    m_download = std::move(download);
    setVisible(available);
}

void UpdateBanner::setInstruction(const QString& instruction)
{
    m_instruction = instruction;
    followState();
}

void UpdateBanner::setDownload(const UpdateChecker::Download& download)
{
    m_state = download;
    followState();
}

// With an instruction there is no link and no bar. Otherwise "Update now" is shown, disabled while
// a download runs, and a failure swaps it for "Try again".
void UpdateBanner::followState()
{
    using State = UpdateChecker::Download::State;
    const bool itself = m_instruction.isEmpty();
    const bool running = m_state.state == State::Running;
    const bool failed = m_state.state == State::Failed;
    m_button->setVisible(itself && !failed);
    m_button->setEnabled(!running);
    m_retry->setVisible(itself && failed);
    const QString line = detail();
    m_detail->setText(line);
    m_detail->setVisible(!line.isEmpty());
    m_progress->setVisible(itself && running);
    // An empty fraction stands for a download whose length is unknown or 0; 12.3 MB of 27 MB gives
    // about 0.46.
    m_progress->setFraction(m_state.total && *m_state.total > 0
                                ? std::optional<qreal>(static_cast<qreal>(m_state.received) / *m_state.total)
                                : std::nullopt);
    // The size hints depend on which link is shown, so the parent layout has to ask again; the
    // message is repainted because its room depends on the link too.
    updateGeometry();
    update();
}

// Asks isHidden(), not isVisible(): a child of a hidden banner is never visible, yet the size
// hints must count its link before the banner is shown.
UpdateLink* UpdateBanner::shownLink() const
{
    if (!m_button->isHidden())
        return m_button;
    return m_retry->isHidden() ? nullptr : m_retry;
}

void UpdateBanner::startUpdate()
{
    // Without an update, before the checker has handed over its operation, or while a download
    // runs, nothing starts.
    if (m_available && m_download && m_state.state != UpdateChecker::Download::State::Running)
        m_download();
}

// The layout knows nothing of the painted message, so its width is added here. A 160 px message
// beside an 80 px link needs 16 + 17 + 8 + 160 + 32 + 80 + 16 = 329. The layout's own width wins
// when it is larger, and the height is the layout's.
QSize UpdateBanner::sizeHint() const
{
    const qreal text = QFontMetricsF(font()).horizontalAdvance(message());
    const UpdateLink* link = shownLink();
    const int width = PADDING + ICON_SIZE + ICON_GAP + static_cast<int>(std::ceil(text))
        + (link ? 2 * PADDING + link->sizeHint().width() : 0) + PADDING;
    return {std::max(width, base::sizeHint().width()), base::sizeHint().height()};
}

// The message is left out because it can be elided: with an 80 px link the least width is 169,
// without a link 57.
QSize UpdateBanner::minimumSizeHint() const
{
    const UpdateLink* link = shownLink();
    return {PADDING + ICON_SIZE + ICON_GAP + (link ? 2 * PADDING + link->sizeHint().width() : 0) + PADDING,
            base::minimumSizeHint().height()};
}

void UpdateBanner::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(ColorRole::Card));
    painter.drawRoundedRect(QRectF(rect()), radius(), radius());

    // The first line: as high as the link beside it.
    const QColor ink = palette.color(ColorRole::CardForeground);
    // With a link height of 20 the middle is at 16 + 10 = 26, and the 17 px icon starts at 17.5,
    // rounded to 18.
    const qreal midY = PADDING + std::max(LINE_HEIGHT, m_button->sizeHint().height()) / 2.0;
    m_icon.paint(painter, QRectF(PADDING, std::round(midY - ICON_SIZE / 2.0), ICON_SIZE, ICON_SIZE),
                 palette.color(ColorRole::CardForeground, ICON_OPACITY));

    const QFontMetricsF metrics(font());
    const qreal x = PADDING + ICON_SIZE + ICON_GAP;
    const UpdateLink* link = shownLink();
    // The message ends one padding short of the link, or of the card's right edge when there is
    // none. In a 400 px card with the link at 304 it has 304 - 16 - 41 = 247 px, without a link
    // 343; a longer message is elided.
    const qreal room = (link ? link->geometry().left() - PADDING : width() - PADDING) - x;
    painter.setFont(font());
    painter.setPen(ink);
    const qreal baseline = std::round(midY - metrics.height() / 2.0 + metrics.ascent());
    painter.drawText(QPointF(x, baseline), metrics.elidedText(message(), Qt::ElideRight, room));
}

}  // namespace budtick::views
