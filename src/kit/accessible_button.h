#pragma once

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace budtick::kit {

// How assistive technology sees the kit's buttons: every action they offer ("Press", and
// "Toggle" on a switch) runs click(), the same code as the pointer and the keyboard, so a
// switch toggled by a screen reader changes its setting and never only its picture.
class AccessibleButton final : public QAccessibleWidget {
public:
    explicit AccessibleButton(QAbstractButton* button);

    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    [[nodiscard]] QAbstractButton* button() const;
};

// Makes assistive technology use AccessibleButton for every PaintedButton; safe to call often.
void installAccessibleButtons();

}  // namespace budtick::kit
