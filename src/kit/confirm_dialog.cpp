#include "confirm_dialog.h"

#include "text_button.h"

namespace budtick::kit {

ConfirmDialog::ConfirmDialog(QWidget* window, const QString& title, const QString& description,
                             const QString& confirmLabel, bool destructive)
    : base(window, title, description, Kind::Alert)
    , m_cancel(new TextButton(tr("Cancel"), TextButton::Variant::Outline))
    , m_confirm(
          new TextButton(confirmLabel, destructive ? TextButton::Variant::Destructive : TextButton::Variant::Primary))
{
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_confirm->setObjectName(QStringLiteral("continue"));
    addButton(m_cancel);
    addButton(m_confirm);
    setInitialFocus(m_cancel);
    connect(m_cancel, &QAbstractButton::clicked, this, &Dialog::dismiss);
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        if (isClosing())
            return;
        dismiss();
        Q_EMIT confirmed();
    });
}

}  // namespace budtick::kit
