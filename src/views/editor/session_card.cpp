/*
 * Shows one session as a bordered card and turns what the user does on it into signals that carry
 * the session's id. The constructor builds the widgets for one form, and setSession() then fills
 * them and can be called again to reuse the card for another session or position. The card changes
 * neither the plan nor its own place: edits, deletions and moves are only reported, and the new
 * state arrives through setSession().
 */
#include "session_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/json_text.h"
#include "duration_field.h"
#include "editor_parts.h"
#include "kit/icon_button.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {

// The position in a bordered circle.
class SessionCard::Badge final : public QWidget {
public:
    explicit Badge(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(BADGE_SIZE, BADGE_SIZE);
        setFont(style::baseFont(12, QFont::Medium));
    }

    void setNumber(int number)
    {
        m_number = number;
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        const style::Palette& palette = style::paletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette.color(style::ColorRole::Border), 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path, so the half pixel inset keeps the whole stroke
        // inside: in a 24 px badge the path runs from 0.5 to 23.5 and the ink from 0 to 24.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(palette.color(style::ColorRole::MutedForeground));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number = 0;
};

namespace {

constexpr qreal CARD_RADIUS = style::radius::Large;

}  // namespace

// The form is fixed for the card's life and decides which pointers are set: m_field, m_handle and
// m_delete in edit form, m_minutes in read-only form. The others stay null, and later code relies
// on that. The texts are empty until the first setSession().
SessionCard::SessionCard(Form form, QWidget* parent)
    : base(parent)
    , m_form(form)
    , m_badge(new Badge(this))
    , m_type(new kit::ThemedLabel(QString(), 14, QFont::Medium, style::ColorRole::CardForeground, this))
{
    setObjectName(QStringLiteral("SessionCard"));
    // Vertically the card keeps to its size hint, so spare room in a layout doesn't stretch it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(m_type);
    auto* duration = new QHBoxLayout;
    duration->setSpacing(form == Form::Edit ? 6 : 4);
    duration->addWidget(new IconGlyph(QStringLiteral("stopwatch"), 16, style::ColorRole::MutedForeground, this), 0,
                        Qt::AlignVCenter);
    if (form == Form::Edit) {
        m_field = new DurationField(this);
        duration->addWidget(m_field, 0, Qt::AlignVCenter);
        connect(m_field, &DurationField::valueEdited, this, [this](std::optional<double> minutes) {
            // The id is read when the signal fires, not when it is connected, so a card given
            // another session reports the current one.
            Q_EMIT durationEdited(QString::fromStdString(m_session.id), minutes);
        });
    } else {
        m_minutes = new kit::ThemedLabel(QString(), 14, QFont::Normal, style::ColorRole::MutedForeground, this);
        duration->addWidget(m_minutes, 0, Qt::AlignVCenter);
    }
    duration->addStretch(1);
    text->addLayout(duration);
    row->addLayout(text, 1);

    if (form == Form::Edit) {
        m_handle = new kit::IconButton(QStringLiteral("grip-dots"), QString(), kit::IconButton::Variant::Ghost, this);
        m_handle->setFixedSize(CONTROL_SIZE, CONTROL_SIZE);
        m_handle->setIconRole(style::ColorRole::MutedForeground);
        m_handle->setCursor(Qt::OpenHandCursor);
        // The card sees the handle's key presses before the button does; eventFilter() turns the
        // arrow keys into moves.
        m_handle->installEventFilter(this);
        m_handle->setAccessibleDescription(QStringLiteral("Drag to reorder, or press Alt+Up or Alt+Down"));
        m_delete = new kit::IconButton(QStringLiteral("rubbish-bin"), QString(), kit::IconButton::Variant::Ghost, this);
        m_delete->setFixedSize(CONTROL_SIZE, CONTROL_SIZE);
        m_delete->setIconRole(style::ColorRole::Destructive);
        m_delete->setIconKeptOnHover(true);
        auto* controls = new QHBoxLayout;
        controls->setSpacing(4);
        controls->addWidget(m_handle);
        controls->addWidget(m_delete);
        row->addLayout(controls);
        connect(m_delete, &QAbstractButton::clicked, this,
                [this] { Q_EMIT deleteRequested(QString::fromStdString(m_session.id)); });
    }
}

QString SessionCard::minutesText(double minutes)
{
    return QString::fromStdString(core::formatNumber(minutes)) + QStringLiteral(" min");
}

void SessionCard::setSession(const core::Session& session, int position)
{
    m_session = session;
    // Positions count from 1 and m_position starts at 0, so the first call always sets the number
    // and labels. Later calls redo them only when the card's place changes.
    if (position != m_position) {
        m_position = position;
        m_badge->setNumber(position);
        if (m_form == Form::Edit) {
            m_handle->setLabel(QStringLiteral("Reorder session %1").arg(position));
            m_delete->setLabel(QStringLiteral("Remove session %1").arg(position));
            m_field->lineEdit()->setAccessibleName(QStringLiteral("Session %1 minutes").arg(position));
        }
    }
    // Outside the position check, because the session can change while its place stays the same.
    m_type->setText(typeText());
    if (m_field)
        m_field->setValue(session.duration);
    else
        m_minutes->setText(durationText());
    // The number is filled in first: it can't contain a % marker that the second arg() would
    // replace by mistake.
    setAccessibleName(QStringLiteral("Session %1: %2").arg(position).arg(typeText()));
}

void SessionCard::setLifted(bool lifted)
{
    // Setting the same state again costs no repaint.
    if (lifted == m_lifted)
        return;
    m_lifted = lifted;
    update();
}

QString SessionCard::typeText() const { return QString::fromStdString(core::capitalizeFirst(m_session.type)); }

// m_minutes exists only in read-only form, so its presence stands for the form here.
QString SessionCard::durationText() const { return m_minutes ? minutesText(m_session.duration) : QString(); }

void SessionCard::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(m_lifted ? palette.color(style::ColorRole::Ring, 0.7) : palette.color(style::ColorRole::Border), 1));
    painter.setBrush(palette.color(style::ColorRole::Card));
    // The path lies half a pixel inside the card, so its radius is half a pixel smaller too; the
    // outer edge of the 1 px stroke then has exactly CARD_RADIUS.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CARD_RADIUS - 0.5, CARD_RADIUS - 0.5);
}

bool SessionCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_handle && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can arrive with the keypad modifier set, as they do on macOS, so it is masked
        // out before comparing. Shift or Ctrl with an arrow still fails the test and goes on to
        // the button.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((modifiers == Qt::NoModifier || modifiers == Qt::AltModifier)
            && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // Up gives -1 and Down gives 1. The ends of the list aren't checked here, so Up on the
            // first card still sends -1 and the receiver has to bound the move.
            Q_EMIT moveRequested(QString::fromStdString(m_session.id), key->key() == Qt::Key_Up ? -1 : 1);
            // Swallowing the key keeps the button from using the arrow to move the focus away, so
            // the handle can be pressed again for the next step.
            return true;
        }
    }
    return base::eventFilter(watched, event);
}

}  // namespace budtick::views
