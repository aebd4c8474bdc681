#pragma once

#include <optional>

#include <QWidget>

#include "core/model.h"
#include "kit/themed_label.h"

namespace budtick::kit {
class IconButton;
}

namespace budtick::views {

class DurationField;

// One session of the plan as a card: its position in a numbered circle, its type and its
// duration. Read-only it shows the minutes as text; in edit form a minutes field, a drag handle
// and a delete button.
class SessionCard final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    enum class Form { ReadOnly = 0, Edit = 1 };

    static constexpr int CONTROL_SIZE = 32;  // the handle and the delete button
    static constexpr int BADGE_SIZE = 24;

    explicit SessionCard(Form form, QWidget* parent = nullptr);

    // `position` counts from 1.
    void setSession(const core::Session& session, int position);
    [[nodiscard]] const core::Session& session() const { return m_session; }
    [[nodiscard]] int position() const { return m_position; }
    [[nodiscard]] Form form() const { return m_form; }
    // A card picked up by its handle: its edge turns --ring, which also shows on dark themes
    // where a shadow hardly does.
    void setLifted(bool lifted);
    [[nodiscard]] bool isLifted() const { return m_lifted; }

    [[nodiscard]] QString typeText() const;
    // The read-only minutes line, e.g. "25 min"; empty in edit form.
    [[nodiscard]] QString durationText() const;
    // Edit form only; nullptr read-only.
    [[nodiscard]] DurationField* durationField() const { return m_field; }
    [[nodiscard]] kit::IconButton* dragHandle() const { return m_handle; }
    [[nodiscard]] kit::IconButton* deleteButton() const { return m_delete; }

    // "25 min", "0.1 min": the shortest decimal form.
    [[nodiscard]] static QString minutesText(double minutes);

Q_SIGNALS:
    void durationEdited(const QString& sessionId, std::optional<double> minutes);
    void deleteRequested(const QString& sessionId);
    // Alt+Up / Alt+Down (or Up / Down) on the drag handle: the keyboard's way to reorder.
    void moveRequested(const QString& sessionId, int offset);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Badge;

    Form m_form;
    core::Session m_session;
    int m_position = 0;
    bool m_lifted = false;
    Badge* m_badge;
    kit::ThemedLabel* m_type;
    kit::ThemedLabel* m_minutes = nullptr;
    DurationField* m_field = nullptr;
    kit::IconButton* m_handle = nullptr;
    kit::IconButton* m_delete = nullptr;
};

}  // namespace budtick::views
