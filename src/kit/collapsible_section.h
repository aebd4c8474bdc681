#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "icon.h"
#include "painted_button.h"

class QVariantAnimation;

namespace budtick::kit {

// The full-width header row of a CollapsibleSection: an icon, 14 px medium text underlined under
// the pointer, and a chevron at the right that turns upside down while the section is open.
// Checkable: checked while open, which is how assistive technology reads the open state.
class SectionHeader final : public PaintedButton {
    Q_OBJECT

public:
    using base = PaintedButton;

    static constexpr qreal FONT_SIZE = 14;
    static constexpr int PADDING_Y = 16;
    static constexpr int ICON_SIZE = 15;
    static constexpr int ICON_GAP = 6;
    static constexpr int CHEVRON_SIZE = 16;
    static constexpr int TURN_MS = 200;

    SectionHeader(const QString& text, const QString& iconName, QWidget* parent = nullptr);

    // The chevron's turn: 0 pointing down (closed), 180 pointing up (open).
    [[nodiscard]] qreal chevronAngle() const { return m_angle; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override;

private:
    void turnTo(bool open);

    Icon m_icon;
    Icon m_chevron;
    QVariantAnimation* m_turn;
    qreal m_angle = 0;
};

// A header that opens and closes the content below it, sliding its height, and a 1 px --border
// divider at the end. The content is built by the factory at each opening and destroyed once the
// section has closed, so it always starts from the current state.
class CollapsibleSection final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;
    // Builds the content as a child of `parent`.
    using ContentFactory = std::function<QWidget*(QWidget* parent)>;

    static constexpr int SLIDE_MS = 200;
    static constexpr int CONTENT_PADDING_BOTTOM = 16;

    CollapsibleSection(const QString& title, const QString& iconName, ContentFactory factory,
                       QWidget* parent = nullptr);

    [[nodiscard]] bool isOpen() const;
    // Opens or closes it, sliding while the section is shown and at once otherwise.
    void setOpen(bool open);
    // How far open the body stands: 0 closed, 1 open.
    [[nodiscard]] qreal openness() const { return m_openness; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void slideTo(bool open);
    void setOpenness(qreal openness);
    void followHeaderInTabOrder();
    void place();
    [[nodiscard]] int bodyHeight(int width) const;  // the open body: content and its padding

    SectionHeader* m_header;
    ContentFactory m_factory;
    QPointer<QWidget> m_content;
    QWidget* m_body;  // clips the content while it slides
    QVariantAnimation* m_slide;
    qreal m_openness = 0;
};

}  // namespace budtick::kit
