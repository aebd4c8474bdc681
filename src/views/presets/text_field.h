#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QTextEdit;

namespace budtick::kit {
class FocusRing;
}

namespace budtick::views {

// A one-line text field: 36 px high, a 1 px --input edge with rounded corners, 14 px text and a
// --muted-foreground placeholder; with focus the edge turns --ring inside a soft ring.
class TextField final : public QLineEdit {
    Q_OBJECT

public:
    using base = QLineEdit;

    static constexpr int HEIGHT = 36;
    static constexpr int PADDING_X = 12;
    static constexpr qreal FONT_SIZE = 14;

    explicit TextField(const QString& placeholder, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<kit::FocusRing> m_ring;
};

// A multi-line text field in the same look: HEIGHT px high, growing with its text up to
// MAX_HEIGHT (then it scrolls). Plain text only; Tab leaves it rather than typing.
class TextArea final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int HEIGHT = 80;
    static constexpr int MAX_HEIGHT = 200;
    static constexpr int PADDING_Y = 8;

    explicit TextArea(const QString& placeholder, QWidget* parent = nullptr);

    [[nodiscard]] QTextEdit* editor() const { return m_editor; }
    [[nodiscard]] QString text() const;
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColors();
    void fitHeight();

    QTextEdit* m_editor;
    QPointer<kit::FocusRing> m_ring;
};

// Whether a typed name holds anything but blanks; a blank name is given a default one.
[[nodiscard]] bool hasNonBlank(const QString& text);

}  // namespace budtick::views
