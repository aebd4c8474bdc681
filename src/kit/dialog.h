#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "painted_button.h"
#include "style/palette.h"

class QAbstractButton;
class QBoxLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace budtick::kit {

// The close cross of a dialog: a 16 px "x" at 70 % opacity, opaque under the pointer.
class DialogCloseButton final : public PaintedButton {
    Q_OBJECT

public:
    using base = PaintedButton;

    static constexpr int ICON_SIZE = 16;

    explicit DialogCloseButton(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override;
};

// A modal dialog inside its window: a layer over the whole window that dims it (black at 50 %)
// and takes every click, with a panel centred on it holding a title, a description, the content
// and a row of buttons. While it is open, keyboard focus stays inside the panel (Tab cycles
// there) and returns where it was once the dialog closes. Opening and closing fade and zoom the
// panel; the dialog deletes itself after closing.
//
// Below WIDE_WINDOW_WIDTH the header is centred and the buttons stand one above the other, the
// last one on top; from there on the header is left-aligned and the buttons stand in a row on the
// right.
class Dialog : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    enum class Kind {
        Dialog = 0,  // close cross, closes on Escape and on a click outside
        Alert = 1,  // a confirmation: no cross, closes on Escape only
    };

    static constexpr int ANIMATION_MS = 200;
    static constexpr qreal START_SCALE = 0.95;
    static constexpr qreal DIM_OPACITY = 0.5;
    static constexpr int MAX_PANEL_WIDTH = 512;
    static constexpr int WINDOW_MARGIN = 16;  // free on each side of the panel in narrow windows
    static constexpr int PADDING = 24;
    static constexpr int SPACING = 16;
    static constexpr int BUTTON_GAP = 8;
    static constexpr int CLOSE_INSET = 16;  // from the panel's top-right corner to the cross
    static constexpr qreal TITLE_SIZE = 18;
    static constexpr qreal DESCRIPTION_SIZE = 14;

    // The dialog covers `window` (a top-level widget, or any widget whose window is meant).
    Dialog(QWidget* window, const QString& title, const QString& description, Kind kind = Kind::Dialog);
    ~Dialog() override;

    [[nodiscard]] Kind kind() const { return m_kind; }

    // The widget that takes keyboard focus when the dialog opens (default: the first in Tab order).
    void setInitialFocus(QWidget* widget) { m_initialFocus = widget; }

    // The column between the header and the buttons, SPACING px apart.
    [[nodiscard]] QVBoxLayout* contentLayout() const { return m_content; }
    // Appends a button to the button row (the last one added is the rightmost, or the top one).
    void addButton(QAbstractButton* button);

    // Shows the dialog with its opening animation and moves keyboard focus into it.
    void open();
    // Starts the closing animation; the dialog emits closed() and deletes itself at its end.
    void dismiss();
    [[nodiscard]] bool isClosing() const { return m_closing; }
    // True while the panel fades and zooms in or out.
    [[nodiscard]] bool isAnimating() const { return !m_snapshot.isNull(); }
    // True while the panel is wide-window style (header left, buttons in a row).
    [[nodiscard]] bool isWideLayout() const { return m_wide; }

    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QLabel* descriptionLabel() const { return m_description; }
    [[nodiscard]] QRect panelRect() const { return m_panelRect; }

Q_SIGNALS:
    // The closing animation has ended; the dialog is about to be deleted.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyWindowWidth(int windowWidth);
    void placePanel();
    void animate(qreal to);
    void animationFinished();
    [[nodiscard]] bool isTabStop(const QWidget* widget) const;
    [[nodiscard]] QWidget* firstTabStop() const;

    Kind m_kind;
    QPointer<QWidget> m_window;
    QWidget* m_panel;
    QLabel* m_title;
    QLabel* m_description;
    QVBoxLayout* m_content;
    QWidget* m_buttonRow;
    QBoxLayout* m_buttons;
    DialogCloseButton* m_closeButton = nullptr;
    QVariantAnimation* m_animation;
    QPointer<QWidget> m_initialFocus;
    QPointer<QWidget> m_previousFocus;
    QPixmap m_snapshot;  // the panel, drawn scaled and faded while animating
    QRect m_panelRect;  // where the panel stands when at rest
    qreal m_progress = 0;  // 0 closed, 1 open
    bool m_closing = false;
    bool m_closingByKey = false;
    bool m_wide = true;
};

}  // namespace budtick::kit
