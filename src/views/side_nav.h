#pragma once

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace budtick::views {

class Router;

// One navigation item: a 32 px rounded square with its icon; filled with the accent colour
// while its page is shown, growing a little under the pointer otherwise.
class NavItem final : public QAbstractButton {
    Q_OBJECT

public:
    using base = QAbstractButton;
    static constexpr int SIZE = 32;

    NavItem(const QString& label, const QString& iconName, std::string path, QWidget* parent = nullptr);

    [[nodiscard]] const std::string& path() const { return m_path; }
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    void setShowsDot(bool shows);
    [[nodiscard]] bool showsDot() const { return m_showsDot; }

    [[nodiscard]] QSize sizeHint() const override { return {SIZE, SIZE}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateHover(double to);

    QString m_iconName;
    std::string m_path;
    bool m_active = false;
    bool m_showsDot = false;
    double m_hover = 0;      // 0 to 1
    double m_dotOpacity = 1;
    QVariantAnimation* m_hoverAnimation;
    QVariantAnimation* m_pulse;
};

// The navigation rail on the left: Focus and Settings, the update dot and the version line.
class SideNav final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    explicit SideNav(Router& router, QWidget* parent = nullptr);

    void setVersion(const QString& version);
    void setUpdateAvailable(bool available);
    [[nodiscard]] const std::vector<NavItem*>& items() const { return m_items; }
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
