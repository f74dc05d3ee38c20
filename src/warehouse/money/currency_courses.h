#pragma once

#include <QString>
#include <memory>

#include "common/ui/mdi/mdi_child_base.h"
#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"
#include "fb/value.h"
#include "warehouse/widgets/money_grids.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace warehouse {

// A new currency with its initial course.
class TdlgNewCurrency : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgNewCurrency(QWidget* parent = nullptr);

  QString CurrencyName() const;
  void SetCurrencyName(const QString& name);
  QString CurrencyCourse() const;
  void SetCurrencyCourse(const QString& course);
  // Refuses (and stays open) on an empty name or a course that is no positive number.
  void btnOKClick() override;

 private:
  QLineEdit* edt_name_;
  QLineEdit* edt_course_;
};

// A new course of a currency, optionally repricing the goods priced in it.
class TdlgNewCourse : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  static constexpr int kNoRecalc = -1;

  explicit TdlgNewCourse(QWidget* parent = nullptr);

  void SetCurrencyName(const QString& name);
  // The course as typed; text that is no number reads as 0.
  fb::Numeric CurrencyValue() const;
  void SetCurrencyValue(const fb::Numeric& value);
  bool RecalcPrices() const;
  void SetRecalcPrices(bool recalc);
  // kNoRecalc when prices are not recalculated, else the rounding (0 to 3).
  int RoundUpType() const;
  void SetRoundUpType(int type);
  bool AddPricetags() const;
  bool AddLables() const;

  QLineEdit* edtCourse() const { return edt_course_; }
  QCheckBox* chbRecalc() const { return chb_recalc_; }
  QComboBox* cmbRoundUp() const { return cmb_round_up_; }
  QCheckBox* chbPricetags() const { return chb_pricetags_; }
  QCheckBox* chbLables() const { return chb_lables_; }

 private:
  QLabel* lbl_currency_;
  QLineEdit* edt_course_;
  QCheckBox* chb_recalc_;
  QComboBox* cmb_round_up_;
  QCheckBox* chb_pricetags_;
  QCheckBox* chb_lables_;
};

// The currency book: the currencies with their current course and the history of the chosen one.
class TfrmCourses : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 53;

  TfrmCourses(TdlgNewCurrency* new_currency, TdlgNewCourse* new_course, TModalRunner run_modal,
              QWidget* parent = nullptr);
  ~TfrmCourses() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  void NewCurrency();
  void NewCourse();

  data::SqlDataSet& fdsCurrencies() { return fds_currencies_; }
  data::SqlDataSet& fdsCourses() { return fds_courses_; }

 private:
  data::SqlDataSet fds_currencies_{"fdsCurrencies"};
  data::SqlDataSet fds_courses_{"fdsCourses"};
  TMoneyGrid currencies_{fds_currencies_, "egrCurrencies"};
  TMoneyGrid courses_{fds_courses_, "egrCourses"};
  TdlgNewCurrency* dlg_new_currency_;
  TdlgNewCourse* dlg_new_course_;
  TModalRunner run_modal_;
};

}  // namespace warehouse
