#pragma once

#include <functional>

#include <QWidget>

#include "kit/icon.h"
#include "kit/painted_button.h"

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
// "A new update is available", and "Update now", which starts the download and install. Hidden
// while there is no update.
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

    explicit UpdateBanner(QWidget* parent = nullptr);

    // Whether an update is available and the operation that downloads and installs it (empty
    // until the update checker has one). The banner shows only while an update is available.
    void setUpdate(bool available, std::function<void()> download);
    [[nodiscard]] bool isUpdateAvailable() const { return m_available; }
    [[nodiscard]] QString message() const;
    // The card's corner radius, for the shadow its parent draws around it.
    [[nodiscard]] static qreal radius();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startUpdate();

    kit::Icon m_icon;
    UpdateLink* m_button;
    bool m_available = false;
    std::function<void()> m_download;
};

}  // namespace budtick::views
