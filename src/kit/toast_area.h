#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "toast.h"

namespace budtick::kit {

// The window's toasts: short notices in the bottom-right corner that go by themselves. It is a
// child laid over the whole window that takes the mouse only on its toasts. The newest toast is
// in front; up to three show, older ones stacked behind it, a little smaller and higher. Under the
// pointer the stack opens out so every toast can be read, and lifetimes wait until it leaves.
class ToastArea final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int MARGIN = 16;
    static constexpr int VISIBLE_TOASTS = 3;
    static constexpr int DEFAULT_LIFETIME_MS = 4000;
    static constexpr int STACK_OFFSET = 14;  // how far each older toast peeks out above the one in front
    static constexpr qreal STACK_SCALE_STEP = 0.05;
    static constexpr int EXPANDED_GAP = 14;

    explicit ToastArea(QWidget* window);

    // The area of a widget's window, if it has one.
    [[nodiscard]] static ToastArea* of(const QWidget* widget);

    using base::show;
    // Shows a toast and returns its id. A lifetime of 0 or less keeps it until dismissed.
    int show(const QString& text, ToastKind kind = ToastKind::Plain, int lifetimeMs = DEFAULT_LIFETIME_MS,
             std::optional<ToastAction> action = std::nullopt);
    void dismiss(int id);

    // The live toasts, newest first, including those stacked out of sight.
    [[nodiscard]] const QList<Toast*>& toasts() const { return m_toasts; }
    // The newest VISIBLE_TOASTS of them: the ones drawn.
    [[nodiscard]] QList<Toast*> visibleToasts() const;
    [[nodiscard]] Toast* toast(int id) const;
    [[nodiscard]] bool isExpanded() const { return m_expanded; }

Q_SIGNALS:
    void toastsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setExpanded(bool expanded);
    void layoutToasts(bool animated, Toast* entering = nullptr);
    void updateMask();
    void forget(Toast* toast);

    QList<Toast*> m_toasts;  // live, newest first
    QList<Toast*> m_leaving;  // fading out, deleted when done
    int m_nextId = 1;
    bool m_expanded = false;
};

}  // namespace budtick::kit
