#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "common/core/shop/goods_tags.h"

class QComboBox;
class QDialog;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace common {

class TMainHost;

// The goods card's tab of user-defined parameters: one row of controls per parameter that applies
// to the item's first group, rebuilt from the database for every item. A value is stored the moment
// it changes, whatever the card's OK or Cancel.
class TGoodsTagsTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 25;
  static constexpr int kFirstRowTop = 8;
  static constexpr int kControlLeft = 150;
  static constexpr int kControlWidth = 210;
  static constexpr int kButtonSize = 22;

  // Runs a dialog modally; true on OK.
  using ModalRunner = std::function<bool(QDialog&)>;
  // The online shop's categories as its options dialog chose them; nothing when cancelled.
  using ShopCategorySource = std::function<std::optional<std::vector<TShopCategory>>()>;

  explicit TGoodsTagsTab(QWidget* parent = nullptr);

  void SetModalRunner(ModalRunner runner) { run_modal_ = std::move(runner); }
  // Without a source the import button of tree parameters is disabled.
  void SetShopCategorySource(ShopCategorySource source) { shop_categories_ = std::move(source); }

  // Builds the rows for the item; without a group the tab stays empty.
  void RebuildTags(int tovar_id, std::optional<int> first_group);
  // Removes every control (an item not stored yet has no parameters).
  void Clear();

  void TagComboChange(QComboBox* combo);
  void TagEditExit(QLineEdit* edit);
  void TagTreeClickCheck(QListWidget* tree, QListWidgetItem* item);
  void TagValuesButtonClick(QComboBox* combo);
  void DeleteTagButtonClick(QWidget* control);
  void NewTagButtonClick();
  // The shop's categories as values of the tree parameter whose button was clicked.
  void ImportShopCategoriesClick(int tag_id);
  void ReloadTagValues(QComboBox* combo);

  // The control of a parameter (combo box, edit or check list), or null.
  QWidget* TagControl(int tag_id) const;
  QPushButton* btnNewTag() const { return btn_new_tag_; }

 private:
  TMainHost& Main() const;
  bool RunModal(QDialog& dialog) const;
  QWidget* AddRow(const TGoodsTag& tag, int top);
  QComboBox* NewCombo(const TGoodsTag& tag, int top);
  QLineEdit* NewEdit(const TGoodsTag& tag, int top);
  QListWidget* NewTree(const TGoodsTag& tag, int top);
  QPushButton* NewButton(const QString& text, const QString& hint, int left, int top);
  void ShowValue(QWidget* control, const std::string& value);
  void Save(const QWidget* control, const std::string& value);
  static int TagOf(const QWidget* control);

  int tovar_id_ = 0;
  std::optional<int> group_id_;
  QPushButton* btn_new_tag_ = nullptr;
  ModalRunner run_modal_;
  ShopCategorySource shop_categories_;
};

}  // namespace common
