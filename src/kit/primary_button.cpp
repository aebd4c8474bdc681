/*
 * Sets up a TextButton as Primary and Large, with its icon and label in place.
 */
#include "primary_button.h"

namespace budtick::kit {

PrimaryButton::PrimaryButton(const QString& iconName, const QString& label, QWidget* parent)
    : base(QString(), Variant::Primary, parent)
{
    setSize(Size::Large);
    setIcon(iconName);
    setLabel(label);
}

}  // namespace budtick::kit
