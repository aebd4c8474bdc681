/*
 * Provides a one-line and a multi-line text field that share one look, and a test for blank names.
 * Both draw their edge with paintFieldBox and take their text colors from applyTextColors, again
 * whenever the palette or the parent changes. TextField handles its own focus, while TextArea
 * wraps a QTextEdit and watches its focus through an event filter. TextArea also refits its height
 * when the text or its own size changes.
 */
#include "text_field.h"

#include <algorithm>
#include <cmath>

#include <QFocusEvent>
#include <QPainter>
#include <QTextEdit>
#include <QVBoxLayout>

#include "kit/focus_ring.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {
namespace {

constexpr qreal FIELD_RADIUS = style::radius::Medium;

// The field's box: --input edge, or --ring while it has focus.
void paintFieldBox(QWidget* widget, bool focused)
{
    const style::Palette& palette = style::paletteOf(widget);
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(focused ? style::ColorRole::Ring : style::ColorRole::Input), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen straddles its path, so the path is inset by half a pixel to keep the line whole
    // and sharp inside the widget; the radius shrinks by the same half.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), FIELD_RADIUS - 0.5,
                            FIELD_RADIUS - 0.5);
}

// Text in --foreground over no fill of its own (the box paints the edge), placeholder muted.
void applyTextColors(QWidget* widget, const QWidget* paletteSource)
{
    const style::Palette& palette = style::paletteOf(paletteSource);
    QPalette qt = widget->palette();
    qt.setColor(QPalette::Base, Qt::transparent);
    qt.setColor(QPalette::Text, palette.color(style::ColorRole::Foreground));
    qt.setColor(QPalette::PlaceholderText, palette.color(style::ColorRole::MutedForeground));
    qt.setColor(QPalette::Highlight, palette.color(style::ColorRole::Primary, 0.3));
    qt.setColor(QPalette::HighlightedText, palette.color(style::ColorRole::Foreground));
    widget->setPalette(qt);
}

}  // namespace

TextField::TextField(const QString& placeholder, QWidget* parent)
    : base(parent)
{
    setFont(style::baseFont(FONT_SIZE));
    setPlaceholderText(placeholder);
    setFrame(false);
    // QLineEdit adds 2 px of its own beside the text, so 12 - 2 = 10 px here puts the text
    // PADDING_X from the edge.
    setTextMargins(PADDING_X - 2, 0, PADDING_X - 2, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(placeholder);
}

QSize TextField::sizeHint() const { return {200, HEIGHT}; }

QSize TextField::minimumSizeHint() const { return {80, HEIGHT}; }

void TextField::paintEvent(QPaintEvent* event)
{
    // The box's painter ends when the helper returns, before the base class opens its own on the
    // same widget; two at once are not allowed.
    paintFieldBox(this, hasFocus());
    base::paintEvent(event);
}

void TextField::focusInEvent(QFocusEvent* event)
{
    // The ring is made on first focus. m_ring is a QPointer, so if the ring is deleted elsewhere
    // it reads null and a new one is made.
    if (!m_ring)
        m_ring = new kit::FocusRing(this, FIELD_RADIUS);
    m_ring->setActive(true);
    base::focusInEvent(event);
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    if (m_ring)
        m_ring->setActive(false);
    base::focusOutEvent(event);
}

void TextField::changeEvent(QEvent* event)
{
    // setPalette sends this field another PaletteChange, which would lead straight back here. The
    // flag is shared by all fields, which works because widgets live on one thread.
    static bool applying = false;
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && !applying) {
        applying = true;
        applyTextColors(this, this);
        applying = false;
    }
    base::changeEvent(event);
}

TextArea::TextArea(const QString& placeholder, QWidget* parent)
    : base(parent)
    , m_editor(new QTextEdit(this))
{
    m_editor->setFont(style::baseFont(TextField::FONT_SIZE));
    m_editor->setPlaceholderText(placeholder);
    m_editor->setAccessibleName(placeholder);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setTabChangesFocus(true);
    m_editor->setAcceptRichText(false);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->viewport()->setAutoFillBackground(false);
    // Removes the document's built-in margin, so that PADDING_Y is the only vertical padding and
    // the sum in fitHeight is right.
    m_editor->document()->setDocumentMargin(0);
    m_editor->installEventFilter(this);
    // Focus given to the area goes to the editor, so the area itself does not hold it.
    setFocusProxy(m_editor);
    setFixedHeight(HEIGHT);  // grows with the text, see fitHeight
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TextField::PADDING_X, PADDING_Y, 4, PADDING_Y);
    layout->addWidget(m_editor);
    applyColors();
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, &TextArea::fitHeight);
}

// Wraps the text at the visible width, then clamps its height plus padding. Text 100.4 px high
// gives 101 + 16 = 117; 20 px gives 36, raised to 80; 300 px gives 316, cut to 200, and the editor
// scrolls.
void TextArea::fitHeight()
{
    m_editor->document()->setTextWidth(m_editor->viewport()->width());
    const int content = static_cast<int>(std::ceil(m_editor->document()->size().height())) + 2 * PADDING_Y;
    setFixedHeight(std::clamp(content, HEIGHT, MAX_HEIGHT));
}

void TextArea::resizeEvent(QResizeEvent* event)
{
    base::resizeEvent(event);
    // A new width wraps the text differently. Setting the height may cause one more resize, which
    // ends once the height stays the same.
    fitHeight();
}

QString TextArea::text() const { return m_editor->toPlainText(); }

void TextArea::setText(const QString& text) { m_editor->setPlainText(text); }

void TextArea::applyColors() { applyTextColors(m_editor, this); }

void TextArea::paintEvent(QPaintEvent* /*event*/) { paintFieldBox(this, m_editor->hasFocus()); }

bool TextArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        if (focused && !m_ring)
            m_ring = new kit::FocusRing(this, FIELD_RADIUS);
        if (m_ring)
            m_ring->setActive(focused);
        // The edge belongs to the area, which the editor's own focus repaint does not cover.
        update();
    }
    return base::eventFilter(watched, event);
}

// Needs no guard as in TextField: the palette is set on the editor, so no PaletteChange comes back
// to the area.
void TextArea::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColors();
    base::changeEvent(event);
}

// An empty string counts as blank: "" and "  " give false, " a" gives true.
bool hasNonBlank(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

}  // namespace budtick::views
