#pragma once

#include <QWidget>

#include "views/view_context.h"

class QLabel;
class QVBoxLayout;

namespace budtick::kit {
class CollapsibleSection;
}

namespace budtick::views {

class SessionEditor;
class UpdateBanner;

// The settings page: the update banner, the "Theme & Plant" and "Sound & Alarms" sections, and
// the session editor. Every choice but the plan is stored the moment it is made. Both sections
// start closed each time the page is entered (it is built afresh).
class SettingsPage final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int MAX_WIDTH = 1024;
    static constexpr int PADDING_X = 24;
    static constexpr int PADDING_Y = 16;
    static constexpr int BLOCK_GAP = 16;

    // How the page is entered: at its top, or to choose a plan (the preset picker focused, its
    // list open).
    enum class Entry { Top = 0, ChoosePlan = 1 };

    explicit SettingsPage(const ViewContext& context, Entry entry = Entry::Top, QWidget* parent = nullptr);
    ~SettingsPage() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The banner's shadow is the page's to paint: it follows the banner's size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QWidget* buildThemeAndPlant(QWidget* parent) const;
    [[nodiscard]] QWidget* buildSoundAndAlarms(QWidget* parent) const;
    [[nodiscard]] QWidget* buildDesktop(QWidget* parent) const;
    void centreColumn();

    ViewContext m_context;
    QVBoxLayout* m_column;
    UpdateBanner* m_banner;  // shown only while an update is available
    kit::CollapsibleSection* m_themeSection;
    kit::CollapsibleSection* m_soundSection;
    kit::CollapsibleSection* m_desktopSection;
    SessionEditor* m_editor;
    Entry m_entry;
};

}  // namespace budtick::views
