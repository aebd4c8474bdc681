#include "main_window.h"

#include <QVBoxLayout>

#include "app/identity.h"
#include "core/key_value_store.h"
#include "core/stores.h"
#include "core/usage_events.h"
#include "face/lottie_animation_player.h"
#include "platform/audio/qt_alarm_output.h"
#include "platform/data_folder.h"
#include "platform/qt_clock.h"
#include "shell.h"
#include "style/palette.h"
#include "style/theme.h"
#include "views/main_frame.h"
#include "views/router.h"
#include "views/side_nav.h"

namespace budtick::app {

MainWindow::MainWindow(Shell& shell, const core::PlantAnimationsMap& plants, QWidget* parent)
    : QWidget(parent)
    , m_storage(platform::openStateStore(IDENTIFIER))
    , m_usageEvents(std::make_unique<core::NullUsageEvents>())
    , m_clock(std::make_unique<platform::SystemWallClock>())
    , m_ticks(std::make_unique<platform::QtTickSource>())
    , m_alarmOutput(std::make_unique<platform::QtAlarmOutput>())
{
    setObjectName("main");
    m_stores = std::make_unique<core::Stores>(
        core::StoreServices{m_storage.get(), *m_usageEvents, *m_clock, *m_ticks, *m_alarmOutput, plants});
    m_theme = std::make_unique<style::ThemeProvider>(m_storage.get(), *m_usageEvents);
    m_router = std::make_unique<views::Router>("/");

    // The palette is in place before the first paint; the theme entries are written after the
    // first display.
    style::applyPalette(this, m_theme->paletteName());
    m_theme->paletteChanged.connect([this](const std::string& name) { style::applyPalette(this, name); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new views::MainFrame(views::ViewContext{*m_stores,
                                                      *m_theme,
                                                      face::lottiePlayerFactory(*m_clock),
                                                      shell,
                                                      std::string(core::MAIN_WINDOW_LABEL),
                                                      *m_usageEvents,
                                                      nullptr,
                                                      {}},
                                   *m_router, this);
    layout->addWidget(m_frame);

    const core::CommandResult version = shell.invoke(core::MAIN_WINDOW_LABEL, "app:version");
    if (version.ok())
        m_frame->sideNav()->setVersion(QString::fromStdString(version.value().get<std::string>()));
}

MainWindow::~MainWindow()
{
    // The views read the stores while they go; take them down first.
    delete m_frame;
    m_frame = nullptr;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        m_theme->start();
    }
}

}  // namespace budtick::app
