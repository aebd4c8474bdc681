#include "main_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/alarm_output.h"
#include "core/key_value_store.h"
#include "core/stores.h"
#include "core/usage_events.h"
#include "identity.h"
#include "platform/data_folder.h"
#include "platform/qt_clock.h"
#include "shell.h"

namespace budtick::app {

MainWindow::MainWindow(Shell& shell, const core::PlantAnimationsMap& plants, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_storage(platform::openStateStore(IDENTIFIER))
    , m_usageEvents(std::make_unique<core::NullUsageEvents>())
    , m_clock(std::make_unique<platform::SystemWallClock>())
    , m_ticks(std::make_unique<platform::QtTickSource>())
    , m_alarmOutput(std::make_unique<core::NullAlarmOutput>())
{
    setObjectName("main");
    m_stores = std::make_unique<core::Stores>(
        core::StoreServices{m_storage.get(), *m_usageEvents, *m_clock, *m_ticks, *m_alarmOutput, plants});

    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel(QString::fromUtf8(PRODUCT_NAME.data(), static_cast<qsizetype>(PRODUCT_NAME.size())), this);
    placeholder->setObjectName("placeholder");
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}

MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A countdown without an active session has nothing to count: clear it whenever the timer
    // is shown.
    if (!m_stores->sessions.activeSession())
        m_stores->timer.clearTimer();
}

}  // namespace budtick::app
