#pragma once

#include "text_button.h"

namespace budtick::kit {

// The large filled button of the timer page: --primary, 40 px high with 24 px either side of its
// content, a 20 px icon in --primary-foreground and, when it has text, the text after the icon.
// Under the pointer the fill thins to 90 %. The label names it; the text is drawn only when set.
class PrimaryButton final : public TextButton {
    Q_OBJECT

public:
    using base = TextButton;

    static constexpr int PADDING = 24;
    static constexpr int ICON_SIZE = 20;

    PrimaryButton(const QString& iconName, const QString& label, QWidget* parent = nullptr);
};

}  // namespace budtick::kit
