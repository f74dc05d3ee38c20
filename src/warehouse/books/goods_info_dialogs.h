/*
 * Declares the two dialogs that show one goods item's supplier prices and supplier articles. A
 * caller sets the item with SetTovarID and its caption with SetTovarName; each dialog owns its
 * dataset, model and grid, and the item id is 0 until it is set.
 */
#pragma once

#include <memory>

#include <QString>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

class QLabel;

namespace gui {
// Forward declarations are enough for the unique_ptr members as long as the destructors are
// defined in the .cpp file.
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// The supplier prices of one goods item, newest first.
class TdlgPosPriceInfo : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgPosPriceInfo(QWidget* parent = nullptr);
  ~TdlgPosPriceInfo() override;

  int TovarID() const { return tovar_id_; }
  void SetTovarID(int id);
  const QString& TovarName() const { return tovar_name_; }
  void SetTovarName(const QString& name);

  void btnOKClick() override;
  void reject() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsPosPriceInfo() { return fds_prices_; }
  QLabel* pnlTovarName() const { return pnl_tovar_name_; }

 protected:
  void FormShow() override;

 private:
  // Declared before model_, which is constructed from it, and so destroyed after it.
  data::SqlDataSet fds_prices_{"fdsPosPriceInfo"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  // Owned by the dialog as its Qt child.
  QLabel* pnl_tovar_name_;
  int tovar_id_ = 0;
  QString tovar_name_;
};

// The articles and names of one goods item at its suppliers; changes are stored at once.
class TdlgTovarArticles : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgTovarArticles(QWidget* parent = nullptr);
  ~TdlgTovarArticles() override;

  int TovarID() const { return tovar_id_; }
  void SetTovarID(int id);
  void SetTovarName(const QString& name);
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsArticles() { return fds_articles_; }

 private:
  void FillSuppliers();

  data::SqlDataSet fds_articles_{"fdsArticles"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  QLabel* pnl_tovar_name_;
  // Also written into TOVAR_ID of each new article row.
  int tovar_id_ = 0;
};

}  // namespace warehouse
