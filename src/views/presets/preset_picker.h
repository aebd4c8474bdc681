#pragma once

#include <string>
#include <vector>

#include <QComboBox>
#include <QHash>
#include <QListView>
#include <QPointer>

#include "core/model.h"

class QAccessibleInterface;
class QStandardItemModel;

namespace budtick::kit {
class FocusRing;
}

namespace budtick::views {

class PresetPicker;

// The picker's open list. Assistive technology sees its entries as list items that can be
// pressed, which chooses them exactly as a click does.
class PresetListView final : public QListView {
    Q_OBJECT

public:
    using base = QListView;

    explicit PresetListView(PresetPicker* picker);
    ~PresetListView() override;

    [[nodiscard]] PresetPicker* picker() const { return m_picker; }
    // The accessible entry of `row`, made on first use and kept while the list lives: it stands
    // for whatever the row holds, so entries handed out stay valid when the presets change.
    [[nodiscard]] QAccessibleInterface* accessibleItem(int row);

private:
    void forgetAccessibleItems();

    PresetPicker* m_picker;
    QHash<int, unsigned> m_accessibleItems;  // row → registered accessible id
};

// The preset drop-down at the top of the session editor: "Customize", the "Prebuilt" presets and
// "My Presets" (the custom ones), with the selected entry shown and checked.
class PresetPicker final : public QComboBox {
    Q_OBJECT

public:
    using base = QComboBox;

    // Item data: the preset id of an entry, or whether a row is a group label.
    static constexpr int PresetIdRole = Qt::UserRole + 1;
    static constexpr int GroupLabelRole = Qt::UserRole + 2;
    static constexpr int SelectedRole = Qt::UserRole + 3;

    static constexpr int HEIGHT = 36;
    static constexpr int MAX_WIDTH = 280;  // from NARROW_WINDOW_WIDTH up
    static constexpr int PADDING_X = 12;
    static constexpr int CHEVRON_SIZE = 16;
    static constexpr int POPUP_GAP = 4;
    static constexpr int POPUP_PADDING = 4;
    static constexpr qreal FONT_SIZE = 14;

    explicit PresetPicker(QWidget* parent = nullptr);

    // The entries offered and the one shown; called again whenever either changes.
    void setPresets(const std::string& selectedPresetId, const std::vector<core::Preset>& customPresets);
    [[nodiscard]] const std::string& selectedPresetId() const { return m_selected; }

    // What the closed control shows: the selected entry's label, the placeholder for no id, or
    // nothing for an id that names no entry.
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] bool isShowingPlaceholder() const { return m_selected.empty(); }
    // The row of the entry with this id, or -1.
    [[nodiscard]] int rowOf(const std::string& presetId) const;
    [[nodiscard]] bool isPopupShown() const;

    // Chooses the entry in `row` as a click on it does: closes the list and, for an entry other
    // than the selected one, emits presetChosen. Group labels are not choosable.
    void chooseRow(int row);

    void showPopup() override;
    void hidePopup() override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user chose an entry other than the selected one (the picker does not select it itself).
    void presetChosen(const QString& presetId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncCurrentRow();
    void showFocusRing(bool shown);

    QStandardItemModel* m_model;
    PresetListView* m_view;
    std::string m_selected;
    QPointer<kit::FocusRing> m_ring;
    bool m_focusVisible = false;  // the focus came from the keyboard
    bool m_popupShown = false;
};

}  // namespace budtick::views
