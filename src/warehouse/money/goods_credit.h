#pragma once

#include <QString>

#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"
#include "warehouse/books/credit_payment_dialog.h"
#include "warehouse/widgets/money_grids.h"
#include "warehouse/widgets/warehouse_window.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace common {
class TdlgAddCAgent;
class TdlgSelTovar;
class TdlgTovarHistory;
}  // namespace common

namespace warehouse {

struct TGoodsCreditDialogs {
  TdlgPayCredyt* pay_credyt = nullptr;
  common::TdlgSelTovar* goods_picker = nullptr;
  common::TdlgTovarHistory* goods_history = nullptr;
  common::TdlgAddCAgent* add_cagent = nullptr;
};

// Goods handed to counterparties before a sales document: what each took, queued parts of it, its debt,
// and the conversion of the queued part into a document.
class TfrmTovCredyt : public common::TfrmParentChild, public TWarehouseWindow {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kGoodsCredit);

  TfrmTovCredyt(TGoodsCreditDialogs dialogs, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmTovCredyt() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void ScanBarcode(const QString& code) override;
  void ReloadForm() override;
  void SetDocumentID(int id) override;
  int DocumentID() const;

  // A typed code: 13 characters as they are, anything shorter as an in-store code.
  void TypedCode(const QString& text);
  void PickGoods();
  // Marks (or clears) every row of the counterparty, by the opposite of the current line's mark.
  void SelectAll();
  // The current line's mark; with `same_note` every row of the counterparty with its note follows.
  void MarkLine(bool moveout, bool same_note);
  void Convert();
  void DeleteLine();
  void AddCounterparty();
  void ShowGoodsHistory();
  QString SummaryText() const;

  data::SqlDataSet& fdsCagents() { return fds_cagents_; }
  data::SqlDataSet& fdsLines() { return fds_lines_; }
  QLabel* lblSummary() const { return lbl_summary_; }

 private:
  int CurrentCagent() const;
  void ShowSummary();
  void ReopenLines();

  data::SqlDataSet fds_cagents_{"fdsCagents"};
  data::SqlDataSet fds_lines_{"fdsLines"};
  TMoneyGrid cagents_{fds_cagents_, "egrCagents"};
  TMoneyGrid lines_{fds_lines_, "egrLines"};
  TGoodsCreditDialogs dialogs_;
  TModalRunner run_modal_;
  QLabel* lbl_summary_ = nullptr;
  int cagents_listener_ = -1;
};

}  // namespace warehouse
