#pragma once

#include <QDate>

#include "warehouse/cafe/cafe_report_window.h"
#include "warehouse/cafe/cafe_services.h"

class QLabel;
class QToolButton;

namespace warehouse {

// The production reports of a period for the goods group chosen in the group tree: "виготовлена
// продукція" (the products made) and "затрачена сировина" (the raw materials spent).
class TfrmRpProduction : public TfrmCafeReport {
  Q_OBJECT
 public:
  enum class TKind { kProducts, kRawMaterials };
  static constexpr int kProductsType = 25;
  static constexpr int kRawMaterialsType = 42;

  explicit TfrmRpProduction(TKind kind);

  void InitChild() override;
  void ReloadForm() override;

 protected:
  void SetParams() override;

 private:
  TKind kind_;
};

// "Звіт по кав'ярні за день": the café's day by its indicators, whether its shift is closed, the
// checks printed dearer than sold, and the close of the shift after the day's cash hand-over.
class TfrmRpCaffeeDay : public TfrmCafeReport {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 43;

  explicit TfrmRpCaffeeDay(TCafeServices services);

  void InitChild() override;
  void PeriodChanged() override;
  void ReloadForm() override;

  // The day's takings: the first indicator's sum, which the hand-over proposes.
  double DaySumm() const { return day_summ_; }
  void ShowShiftStatus();
  void CloseShift();
  void ShowWarnChecks();

  QLabel* lblStatus() const { return lbl_status_; }
  QToolButton* btnWarnChecks() const { return btn_warn_checks_; }

 protected:
  void SetParams() override;
  // Today, unless the window is opened for another day.
  void BeforeFirstRead() override;

 private:
  void AfterRead();

  TCafeServices services_;
  QLabel* lbl_status_ = nullptr;
  QToolButton* btn_warn_checks_ = nullptr;
  double day_summ_ = 0;
};

// "Зведений звіт по кав'ярні за період": the period's summary and a table of its days.
class TfrmRpCaffeGen : public TfrmCafeReport {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 44;
  TfrmRpCaffeGen();
};

// "Звіт по роботі офіціантів": each waiter's orders of the period, with the orders of the current one.
class TfrmRepWaiters : public TfrmCafeReport {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 45;
  TfrmRepWaiters();
};

}  // namespace warehouse
