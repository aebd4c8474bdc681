#pragma once

#include <QWidget>

#include "views/view_context.h"

namespace budtick::views {

// The settings page: the update banner, the "Theme & Plant" and "Sound & Alarms" sections, and
// the session editor. Every choice but the plan is stored the moment it is made.
class SettingsPage final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(const ViewContext& context, QWidget* parent = nullptr);
    ~SettingsPage() override;

private:
    ViewContext m_context;
};

}  // namespace budtick::views
