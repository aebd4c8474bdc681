#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "view_context.h"

class QScrollArea;

namespace budtick::kit {
class ToastArea;
}

namespace budtick::views {

class PlantStills;
class Router;
class SideNav;
class UpdateChecker;

// The main window's frame: the navigation rail and the page of the current route, with the
// toast area floating above both. Pages are built afresh each time their route is entered.
class MainFrame final : public QWidget {
    Q_OBJECT

public:
    MainFrame(const ViewContext& context, Router& router, QWidget* parent = nullptr);
    ~MainFrame() override;

    // The page widget a path shows; null for a path that matches no route.
    [[nodiscard]] static QWidget* createPage(const std::string& path, const ViewContext& context);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPage(const std::string& path);

    ViewContext m_context;
    Router& m_router;
    SideNav* m_sideNav;
    QScrollArea* m_scroll;
    kit::ToastArea* m_toasts;
    UpdateChecker* m_updates;
    QWidget* m_waitingForPaint = nullptr;  // the window whose first paint starts the update check
    bool m_checkAsked = false;
    std::unique_ptr<PlantStills> m_plantStills;  // kept across pages: the calendar's plants
};

}  // namespace budtick::views
