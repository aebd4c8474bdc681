/*
 * Presents painted buttons to screen readers and similar tools, and turns the actions chosen there
 * into clicks. A factory registered with Qt wraps a button on request, and the resulting interface
 * reads the live widget at each query. Whether the button is checkable steers both the state flags
 * and the list of actions.
 */
#include "accessible_button.h"

#include <QAccessible>

#include "instant_tooltip.h"
#include "painted_button.h"

namespace budtick::kit {
namespace {

QAccessibleInterface* buttonFactory(const QString& /*className*/, QObject* object)
{
    // Asked once per class up the object's hierarchy, most derived first: answer for any of ours.
    if (auto* button = qobject_cast<PaintedButton*>(object))
        return new AccessibleButton(button);
    return nullptr;
}

}  // namespace

// The role is picked once, here: a button made checkable after its interface exists would still be
// announced as a plain button.
AccessibleButton::AccessibleButton(QAbstractButton* button)
    : QAccessibleWidget(button, button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button)
{
}

QAbstractButton* AccessibleButton::button() const { return static_cast<QAbstractButton*>(widget()); }

QAccessible::State AccessibleButton::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (button()->isCheckable()) {
        state.checkable = true;
        state.checked = button()->isChecked();
    }
    if (button()->isDown())
        state.pressed = true;
    return state;
}

QString AccessibleButton::text(QAccessible::Text t) const
{
    // An explicit accessible name wins; only without one does the button's own text stand in.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return button()->text();
    return QAccessibleWidget::text(t);
}

QStringList AccessibleButton::actionNames() const
{
    // A disabled button offers no actions. doAction() checks again, because a caller may hold a
    // name it read before the button was disabled.
    if (!widget()->isEnabled())
        return {};
    if (button()->isCheckable())
        return {toggleAction(), pressAction()};
    return {pressAction()};
}

void AccessibleButton::doAction(const QString& actionName)
{
    if (!widget()->isEnabled())
        return;
    if (actionName == pressAction() || actionName == toggleAction())
        button()->click();
    else
        QAccessibleWidget::doAction(actionName);
}

QStringList AccessibleButton::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction() || actionName == toggleAction()) {
        QStringList keys{QStringLiteral("Space")};
        if (const QString shortcut = shortcutHint(widget()); !shortcut.isEmpty())
            keys.append(shortcut);
        return keys;
    }
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void installAccessibleButtons()
{
    static const bool installed = [] {
        QAccessible::installFactory(buttonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace budtick::kit
