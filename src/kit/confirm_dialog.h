#pragma once

#include "dialog.h"

namespace budtick::kit {

class TextButton;

// The confirmation before something that cannot be undone: an alert with "Cancel" (which has
// the focus) and a confirming button, in --destructive for a destructive action. Escape and
// "Cancel" close it with nothing done; a click outside does not close it.
class ConfirmDialog : public Dialog {
    Q_OBJECT

public:
    using base = Dialog;

    ConfirmDialog(QWidget* window, const QString& title, const QString& description, const QString& confirmLabel,
                  bool destructive);

    [[nodiscard]] TextButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] TextButton* confirmButton() const { return m_confirm; }

Q_SIGNALS:
    // The confirming button was pressed; the dialog is closing.
    void confirmed();

private:
    TextButton* m_cancel;
    TextButton* m_confirm;
};

}  // namespace budtick::kit
