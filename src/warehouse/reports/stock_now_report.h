#pragma once

#include <QString>
#include <vector>

#include "common/ui/windows/dialog_base.h"
#include "warehouse/reports/report_window.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace warehouse {

// The parameters of a mass revaluation: a mark-up per cent over the purchase price or one new price,
// the reason, and how a price made by the per cent is rounded. The fields keep their values.
class TdlgChangePrices : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgChangePrices(QWidget* parent = nullptr);

  // 0 when the field holds no whole number.
  int Percent() const;
  // In hundredths; 0 when the field does not read as a number.
  std::int64_t NewPriceCents() const;
  QString Reason() const;
  // 0 none, 1 up to 10 kopecks, 2 up to a hryvnia.
  int RoundUp() const;
  void SetRoundUp(int index);

  QLineEdit* edtPercent() const { return edt_percent_; }
  QLineEdit* edtNewPrice() const { return edt_new_price_; }
  QLineEdit* edtReason() const { return edt_reason_; }

 protected:
  void FormShow() override;

 private:
  void FollowFields();

  QLineEdit* edt_percent_;
  QLineEdit* edt_new_price_;
  QLineEdit* edt_reason_;
  QButtonGroup* rounding_;
};

// A new sale price from the purchase price (ten-thousandths) and the dialog's per cent and rounding, in
// ten-thousandths: kept to 4 decimals, then up to the next 0.10 or the next whole unit when asked.
std::int64_t RevaluedPrice(std::int64_t inc_price_e4, int percent, int round_up);

// The stock of the goods of the chosen group on the window's start date, per storage, with the goods'
// prices, mark-up and dates; filtered to goods in stock or sold out that day and by a goods parameter;
// the goods edited, retired, moved, written off and ordered from here, and revalued all at once.
class TfrmRpRestsNow : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 28;
  // What the list shows besides the group.
  enum class TShow { kAll = 0, kInStock = 1, kSoldOut = 2 };

  explicit TfrmRpRestsNow(QWidget* parent = nullptr);
  ~TfrmRpRestsNow() override;

  void InitChild() override;
  void PeriodChanged() override;
  void ReloadForm() override;
  void ScanBarcode(const QString& code) override;
  int Storage() const override;
  void SetStorage(int storage_id) override;

  void ChooseStorage(int index);
  // Presses or lifts a show button: pressing the one already down shows every goods item.
  void Show(TShow show);
  // The tag rows of the current group, when the extra filter is ticked.
  void BuildTagPanel();
  // The condition of the tag row whose control changed; the other rows are emptied.
  void ApplyTagRow(int row);
  void ToggleTagRow(int row);
  void Invert(bool on);

  // Asks for the parameters and writes a new sale price of every listed row, all in one transaction.
  void MassRevaluation();
  // Writes the prices of the dialog's choice for every row of the list; gives the number written.
  int Revalue(int percent, std::int64_t new_price_cents, int round_up, const QString& reason);

  void EditGoods();
  void RetireGoods();
  void ShowGoodsHistory();
  void ShowPriceHistory();
  void ShowSerialRests();
  void WriteOff();
  void Move();
  void Order();

  data::SqlDataSet& fdsRests() { return *fds_rests_; }
  gui::DataGrid* edbRests() const { return rests_->grid.get(); }
  QComboBox* cmbStorage() const { return cmb_storage_; }
  QLabel* lblTotals() const { return lbl_totals_; }
  QWidget* TagControl(int row) const { return tag_rows_.at(row).control; }
  QPushButton* TagButton(int row) const { return tag_rows_.at(row).button; }
  int TagRowCount() const { return static_cast<int>(tag_rows_.size()); }

 private:
  struct TTagRow {
    int tag_id;
    QWidget* control;
    QPushButton* button;
  };

  void Reread(bool keep_row);
  void SetDateParams();
  void ShowTotals();
  int CurrentGoods() const;
  QString CurrentText(const char* field) const;
  void ClearTagRows();
  void ClearOtherRows(int row);

  data::SqlDataSet* fds_rests_;
  TMoneyGrid* rests_;
  QComboBox* cmb_storage_ = nullptr;
  QButtonGroup* show_group_ = nullptr;
  QLabel* lbl_totals_ = nullptr;
  QWidget* pnl_tag_rows_ = nullptr;
  QCheckBox* chb_filter_tags_ = nullptr;
  QCheckBox* chb_invert_ = nullptr;
  std::vector<TTagRow> tag_rows_;
  TShow show_ = TShow::kAll;
  bool filling_tags_ = false;
};

}  // namespace warehouse
