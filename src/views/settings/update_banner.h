#pragma once

#include <functional>

#include <QWidget>

#include "kit/icon.h"
#include "kit/painted_button.h"
#include "views/update_checker.h"

namespace budtick::kit {
class ProgressBar;
class ThemedLabel;
}  // namespace budtick::kit

namespace budtick::views {

// "Update now": plain 14 px text underlined 4 px below its baseline, at 80 % opacity under the
// pointer.
class UpdateLink final : public kit::PaintedButton {
    Q_OBJECT

public:
    using base = kit::PaintedButton;

    static constexpr qreal FONT_SIZE = 14;
    static constexpr int UNDERLINE_OFFSET = 4;

    explicit UpdateLink(const QString& text, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override;
};

// The card shown above the settings while a newer version is available: an information icon,
// "A new update is available", and "Update now", which starts the download and install. While the
// download runs, a line below says how far it has come, over a progress bar, and "Update now"
// waits; a failed one says so and offers "Try again". A copy that cannot update itself has no
// "Update now": the line below says how to update it. Hidden while there is no update.
class UpdateBanner final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int PADDING = 16;
    static constexpr int ICON_SIZE = 17;
    static constexpr int ICON_GAP = 8;
    static constexpr qreal ICON_OPACITY = 0.7;
    static constexpr qreal FONT_SIZE = 14;
    static constexpr int LINE_HEIGHT = 20;
    static constexpr int LINE_GAP = 8;

    explicit UpdateBanner(QWidget* parent = nullptr);

    // Whether an update is available and the operation that downloads and installs it (empty
    // until the update checker has one). The banner shows only while an update is available.
    void setUpdate(bool available, std::function<void()> download);
    // How to update a copy that cannot update itself (UpdateChecker::howToUpdate); empty for one
    // that can, which offers "Update now".
    void setInstruction(const QString& instruction);
    // The download's state; "Try again" after a failure calls the download operation again.
    void setDownload(const UpdateChecker::Download& download);
    [[nodiscard]] bool isUpdateAvailable() const { return m_available; }
    [[nodiscard]] QString message() const;
    // The line below the message: how to update, the download's progress or its failure; empty
    // when there is none.
    [[nodiscard]] QString detail() const;
    // "Downloading… 12.3 MB of 27.0 MB (45 %)", or "Downloading… 12.3 MB" without a known length.
    [[nodiscard]] static QString progressText(const UpdateChecker::Download& download);
    // The card's corner radius, for the shadow its parent draws around it.
    [[nodiscard]] static qreal radius();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startUpdate();
    void followState();
    // The link shown at the right of the first line, if any.
    [[nodiscard]] UpdateLink* shownLink() const;

    kit::Icon m_icon;
    UpdateLink* m_button;
    UpdateLink* m_retry;
    kit::ThemedLabel* m_detail;
    kit::ProgressBar* m_progress;
    bool m_available = false;
    std::function<void()> m_download;
    QString m_instruction;
    UpdateChecker::Download m_state;
};

}  // namespace budtick::views
