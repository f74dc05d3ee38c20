#pragma once

#include <QString>

#include "common/ui/windows/dialog_base.h"
#include "common/ui/windows/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/money_grids.h"
#include "warehouse/shell/tarvo_main.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace common {
class TdlgAddCAgent;
class TdlgSelTovar;
class TdlgTovarHistory;
}  // namespace common

namespace warehouse {

// Turns the queued goods credit of a counterparty into a sales document: a new one or one of its open
// documents of the chosen kind.
class TdlgPayCredyt : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgPayCredyt(QWidget* parent = nullptr);

  // Stores the counterparty and fills the list of its open documents of the chosen kind.
  void SetExtContragent(int id);
  int ExtContragent() const { return ext_contragent_; }
  // 2 outgoing delivery, 3 goods check, 9 bill.
  int DocType() const;
  // 0 for a new document.
  int DocID() const;
  bool AutoClose() const;
  // Runs the conversion; a failure keeps the dialog open and converts nothing.
  void btnOKClick() override;

  QComboBox* cmbDocType() const { return cmb_doc_type_; }
  QComboBox* cmbDocs() const { return cmb_docs_; }
  QCheckBox* chbAutoClose() const { return chb_auto_close_; }

 private:
  void FillDocs();

  QComboBox* cmb_doc_type_;
  QComboBox* cmb_docs_;
  QCheckBox* chb_auto_close_;
  int ext_contragent_ = -1;
};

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
  static constexpr int kDocumentType = 19;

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
