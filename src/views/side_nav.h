#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "kit/painted_button.h"

class QLabel;
class QVariantAnimation;

namespace budtick::views {

class Router;

// One navigation item: a 32 px rounded square with its icon; filled with the accent colour
// while its page is shown, growing a little under the pointer otherwise. The widget is a pixel
// larger on every side than the square, for that growth.
class NavItem final : public kit::PaintedButton {
    Q_OBJECT

public:
    using base = kit::PaintedButton;
    static constexpr int SIZE = 32;
    static constexpr int GROWTH_ROOM = 1;
    static constexpr int HOVER_MS = 300;

    NavItem(const QString& label, const QString& iconName, std::string path, QWidget* parent = nullptr);

    [[nodiscard]] const std::string& path() const { return m_path; }
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    void setShowsDot(bool shows);
    [[nodiscard]] bool showsDot() const { return m_showsDot; }

    [[nodiscard]] QSize sizeHint() const override { return {SIZE + 2 * GROWTH_ROOM, SIZE + 2 * GROWTH_ROOM}; }
    // The 32 px square, in the item's coordinates.
    [[nodiscard]] QRectF square() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override;
    // The active item is filled with --primary: its ring stands off the fill.
    [[nodiscard]] bool isFocusRingGapped() const override { return m_active; }
    [[nodiscard]] int outlineInset() const override { return GROWTH_ROOM; }

private:
    QString m_iconName;
    std::string m_path;
    bool m_active = false;
    bool m_showsDot = false;
    double m_dotOpacity = 1;
    QVariantAnimation* m_pulse;
};

// The navigation rail on the left: Focus, Statistics, Calendar and Settings, the update dot (on
// Settings) and the version line.
class SideNav final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    explicit SideNav(Router& router, QWidget* parent = nullptr);

    void setVersion(const QString& version);
    void setUpdateAvailable(bool available);
    [[nodiscard]] const std::vector<NavItem*>& items() const { return m_items; }
    [[nodiscard]] NavItem* settingsItem() const;
    [[nodiscard]] QString versionText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncActive();

    Router& m_router;
    std::vector<NavItem*> m_items;
    QLabel* m_version;
};

}  // namespace budtick::views
