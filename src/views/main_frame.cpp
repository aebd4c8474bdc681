#include "main_frame.h"

#include <QHBoxLayout>
#include <QScrollArea>

#include "core/stores.h"
#include "history/calendar_page.h"
#include "history/plant_stills.h"
#include "history/statistics_page.h"
#include "keyboard_shortcuts.h"
#include "kit/scroll_bar.h"
#include "kit/toast_area.h"
#include "router.h"
#include "settings/settings_page.h"
#include "side_nav.h"
#include "timer_page.h"
#include "update_checker.h"

namespace budtick::views {

QWidget* MainFrame::createPage(const std::string& path, const ViewContext& context)
{
    QWidget* page = nullptr;
    if (Router::samePath(path, "/"))
        page = new TimerPage(context);
    else if (Router::samePath(path, "/analytics"))
        page = new StatisticsPage(context);
    else if (Router::samePath(path, "/calendar"))
        page = new CalendarPage(context);
    else if (Router::samePath(path, "/settings"))
        page = new SettingsPage(context);
    else if (Router::samePath(path, CHOOSE_PLAN_PATH))
        page = new SettingsPage(context, SettingsPage::Entry::ChoosePlan);
    if (page)
        page->setProperty("routePath", QString::fromStdString(path));
    return page;
}

MainFrame::MainFrame(const ViewContext& context, Router& router, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_router(router)
    , m_sideNav(new SideNav(router, this))
    , m_scroll(new QScrollArea(this))
    , m_toasts(new kit::ToastArea(this))
    , m_updates(new UpdateChecker(context.commands, context.windowLabel, this))
    , m_plantStills(std::make_unique<PlantStills>(context.stores.settings.plants(), context.playerFactory))
{
    setObjectName("AppRoot");
    m_scroll->setObjectName(QStringLiteral("pageArea"));
    m_updates->setObjectName(QStringLiteral("updateChecker"));
    m_context.toasts = m_toasts;
    m_context.updates = m_updates;
    m_context.plantStills = m_plantStills.get();
    m_updates->setToasts(m_toasts);
    m_updates->setShowHowToUpdate([&router] { router.navigate("/settings"); });
    QObject::connect(m_updates, &UpdateChecker::changed, this, [this] {
        if (!m_updates->version().isEmpty())
            m_sideNav->setVersion(m_updates->version());
        m_sideNav->setUpdateAvailable(m_updates->updateAvailable());
    });
    m_context.navigate = [&router](const std::string& path) { router.navigate(path); };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_sideNav);
    row->addWidget(m_scroll, 1);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBar(new kit::ScrollBar(m_scroll));
    m_scroll->setFocusPolicy(Qt::NoFocus);
    QObject::connect(&m_router, &Router::pathChanged, this, [this](const std::string& path) { showPage(path); });
    showPage(m_router.path());
    m_toasts->raise();
    new KeyboardShortcuts(m_context, this);  // owned by the frame, as its child
}

void MainFrame::showPage(const std::string& path)
{
    // Taken out first because setWidget would delete the old page at once, even in the middle of
    // its own click handler. Null on the first call.
    QWidget* old = m_scroll->takeWidget();
    QWidget* page = createPage(path, m_context);
    if (!page)
        page = new QWidget;  // no route: only the rail stays
    page->setAutoFillBackground(false);
    m_scroll->setWidget(page);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A page may ask to leave from inside its own click handler; it goes once that returns. Until
    // then the frame holds it, so that it never outlives the frame and what the frame reads.
    if (old) {
        old->hide();
        old->setParent(this);
        old->deleteLater();
    }
    // setParent puts the old page on top of the frame's children, so the toasts are raised above
    // it again.
    m_toasts->raise();
}

void MainFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once per load of the views: the version and one update check, once the window's first
    // frame is drawn. The check starts a thread and the request helper, which the first frame
    // would otherwise wait for on a machine with few cores.
    if (!m_checkAsked) {
        m_checkAsked = true;
        m_waitingForPaint = window();
        m_waitingForPaint->installEventFilter(this);
    }
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_waitingForPaint && event->type() == QEvent::Paint) {
        m_waitingForPaint->removeEventFilter(this);
        m_waitingForPaint = nullptr;
        // The frame is flushed to the screen before the event loop takes this.
        QMetaObject::invokeMethod(m_updates, &UpdateChecker::start, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void MainFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The toast area is in no layout, so nothing else sizes it.
    m_toasts->setGeometry(rect());
}

MainFrame::~MainFrame() = default;

}  // namespace budtick::views
