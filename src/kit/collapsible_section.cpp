/*
 * Draws a clickable header row and slides the content below it open and shut. Toggling the header
 * drives two separate animations: the header turns its chevron, while the section moves an
 * openness value between 0 and 1, asking for a new height and placing its children at each step.
 * The header's checked state is the one record of open or closed, so setOpen() only sets that and
 * the rest follows from the toggled signal.
 */
#include "collapsible_section.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include "style/palette.h"
#include "style/typography.h"

namespace budtick::kit {
namespace {

constexpr int LINE_HEIGHT = 20;  // of the 14 px header text
constexpr int DIVIDER = 1;

}  // namespace

SectionHeader::SectionHeader(const QString& text, const QString& iconName, QWidget* parent)
    : base(parent)
    , m_icon(iconName)
    , m_chevron(QStringLiteral("chevron-down"))
    , m_turn(new QVariantAnimation(this))
{
    setCheckable(true);
    setText(text);
    setLabel(text);
    setFont(style::baseFont(FONT_SIZE, QFont::Medium));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_turn->setObjectName(QStringLiteral("turn"));
    m_turn->setDuration(TURN_MS);
    m_turn->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, &SectionHeader::turnTo);
}

void SectionHeader::turnTo(bool open)
{
    const qreal target = open ? 180 : 0;
    m_turn->stop();
    // A hidden header takes its end angle directly. The animation was stopped first, so no later
    // step overwrites the angle.
    if (!isVisible()) {
        m_angle = target;
        update();
        return;
    }
    // Starting at the current angle keeps a reversed turn smooth: closed again at 120 degrees, the
    // chevron goes from 120 to 0 without a jump.
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(target);
    m_turn->start();
}

QSize SectionHeader::sizeHint() const
{
    // Rounded up below, so a fraction of a pixel cannot cause eliding. Text 80.3 px wide gives 15
    // + 6 + 81 + 16 + 16 = 134; paintEvent() then has 134 - 21 - 16 - 8 = 89 px for it.
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    return {ICON_SIZE + ICON_GAP + static_cast<int>(std::ceil(textWidth)) + 16 + CHEVRON_SIZE,
            2 * PADDING_Y + LINE_HEIGHT};
}

// The text counts for nothing here, since paintEvent() elides it to the room that is left.
QSize SectionHeader::minimumSizeHint() const { return {ICON_SIZE + ICON_GAP + CHEVRON_SIZE, sizeHint().height()}; }

qreal SectionHeader::outlineRadius() const { return style::radius::Medium; }

void SectionHeader::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    preparePainter(painter);

    const QColor ink = palette.color(ColorRole::Foreground);
    const qreal midY = height() / 2.0;
    m_icon.paint(painter, QRectF(0, std::round(midY - ICON_SIZE / 2.0), ICON_SIZE, ICON_SIZE), ink);

    const QFontMetricsF metrics(font());
    const qreal textX = ICON_SIZE + ICON_GAP;
    // At the minimum width of 37 the sum is 37 - 21 - 16 - 8 = -8, hence the floor of 0.
    const qreal room = std::max<qreal>(0, width() - textX - CHEVRON_SIZE - 8);
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
    // Centres the span from ascent to descent on the middle line: midY 26, ascent 14 and descent 4
    // put the baseline at 31.
    const qreal baseline = std::round(midY + (metrics.ascent() - metrics.descent()) / 2.0);
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(QPointF(textX, baseline), shown);
    if (underMouse() && isEnabled()) {
        // The underline is measured on the elided text, so it ends where the visible text ends.
        const qreal thickness = std::max<qreal>(1, std::round(metrics.lineWidth()));
        const qreal y = baseline + std::max<qreal>(1, std::round(metrics.underlinePos()));
        painter.fillRect(QRectF(textX, y, metrics.horizontalAdvance(shown), thickness), ink);
    }

    // The chevron turns about its own centre.
    const QPointF centre(width() - CHEVRON_SIZE / 2.0, midY);
    painter.save();
    painter.translate(centre);
    painter.rotate(m_angle);
    m_chevron.paint(painter, QRectF(-CHEVRON_SIZE / 2.0, -CHEVRON_SIZE / 2.0, CHEVRON_SIZE, CHEVRON_SIZE),
                    palette.color(ColorRole::MutedForeground));
    painter.restore();
}

CollapsibleSection::CollapsibleSection(const QString& title, const QString& iconName, ContentFactory factory,
                                       QWidget* parent)
    : base(parent)
    , m_header(new SectionHeader(title, iconName, this))
    , m_factory(std::move(factory))
    , m_body(new QWidget(this))
    , m_slide(new QVariantAnimation(this))
{
    // Fixed vertically, so the parent layout gives the height reported here and has to be told of
    // each change through updateGeometry().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_header->setObjectName(QStringLiteral("sectionHeader"));
    m_body->setObjectName(QStringLiteral("sectionBody"));
    // The body has no layout of its own; a change in the content's size reaches it as a
    // LayoutRequest event, which eventFilter() picks up.
    m_body->installEventFilter(this);

    m_slide->setObjectName(QStringLiteral("slide"));
    m_slide->setDuration(SLIDE_MS);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOpenness(value.toReal()); });
    // Stopping an animation midway does not emit finished(), so a closing that is reversed keeps
    // its content. Deleting clears the QPointer, and the next opening builds afresh.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (!isOpen())
            delete m_content;
    });
    // The slide comes first, so listeners of openChanged() find the content already built when the
    // section opens.
    connect(m_header, &QAbstractButton::toggled, this, [this](bool open) {
        slideTo(open);
        Q_EMIT openChanged(open);
    });
    place();
}

bool CollapsibleSection::isOpen() const { return m_header->isChecked(); }

void CollapsibleSection::setOpen(bool open) { m_header->setChecked(open); }

void CollapsibleSection::slideTo(bool open)
{
    // Content left from a closing that was reversed midway is used again. If the factory returns
    // null, the section still counts as open, with a body of height 0.
    if (open && !m_content) {
        m_content = m_factory(m_body);
        if (m_content) {
            m_content->setParent(m_body);
            // A child added to a parent that is already visible stays hidden until it is shown
            // itself.
            m_content->show();
            followHeaderInTabOrder();
        }
        place();
    }
    m_slide->stop();
    const qreal target = open ? 1.0 : 0.0;
    // No animation runs while hidden, so there is no finished() to delete the content; it is done
    // here instead.
    if (!isVisible()) {
        setOpenness(target);
        if (!open)
            delete m_content;
        return;
    }
    m_slide->setStartValue(m_openness);
    m_slide->setEndValue(target);
    m_slide->start();
}

void CollapsibleSection::followHeaderInTabOrder()
{
    // New widgets join the end of the window's focus chain; Tab from the header should reach the
    // content first, not whatever was built after the section.
    std::vector<QWidget*> chain;
    // Collected before the first setTabOrder() call, because each call relinks the very chain this
    // loop walks.
    for (QWidget* widget = m_content->nextInFocusChain(); m_content->isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus)
            chain.push_back(widget);
    }
    QWidget* previous = m_header;
    // Links header to first, first to second and so on, which keeps the content's own order.
    for (QWidget* widget : chain) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void CollapsibleSection::setOpenness(qreal openness)
{
    m_openness = openness;
    updateGeometry();
    place();
}

int CollapsibleSection::bodyHeight(int width) const
{
    if (!m_content)
        return 0;
    int content = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    // A hint of 30 with a minimum of 40 gives 40, and 56 with the padding.
    content = std::max(content, m_content->minimumSizeHint().height());
    return content + CONTENT_PADDING_BOTTOM;
}

int CollapsibleSection::heightForWidth(int width) const
{
    // Only the body scales with openness: header 52, open body 100 and openness 0.5 give 52 + 50 +
    // 1 = 103. place() rounds the same product, so the divider sits right below the body.
    return m_header->sizeHint().height() + static_cast<int>(std::round(m_openness * bodyHeight(width))) + DIVIDER;
}

QSize CollapsibleSection::sizeHint() const
{
    int width = m_header->sizeHint().width();
    if (m_content)
        width = std::max(width, m_content->sizeHint().width());
    // The height depends on the width, so the current width is used once there is one and the
    // preferred width before that.
    return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

QSize CollapsibleSection::minimumSizeHint() const
{
    int width = m_header->minimumSizeHint().width();
    if (m_content)
        width = std::max(width, m_content->minimumSizeHint().width());
    return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

void CollapsibleSection::place()
{
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(0, 0, width(), headerHeight);
    const int full = bodyHeight(width());
    // The body gets the scaled height while the content keeps its full one, so sliding uncovers
    // the content instead of squeezing it. With an open body of 100 at openness 0.5, the upper 50
    // px of an 84 px content show.
    m_body->setGeometry(0, headerHeight, width(), static_cast<int>(std::round(m_openness * full)));
    if (m_content)
        m_content->setGeometry(0, 0, width(), full - CONTENT_PADDING_BOTTOM);
    update();
}

void CollapsibleSection::resizeEvent(QResizeEvent* event)
{
    base::resizeEvent(event);
    place();
}

bool CollapsibleSection::eventFilter(QObject* watched, QEvent* event)
{
    // The content's own layout changed (e.g. the row wrapped): follow its new height.
    if (watched == m_body && event->type() == QEvent::LayoutRequest) {
        // The first call lets the parent layout adjust the section's height, the second fits the
        // children to the new content size at once.
        updateGeometry();
        place();
    }
    return base::eventFilter(watched, event);
}

void CollapsibleSection::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - DIVIDER, width(), DIVIDER),
                     style::paletteOf(this).color(style::ColorRole::Border));
}

}  // namespace budtick::kit
