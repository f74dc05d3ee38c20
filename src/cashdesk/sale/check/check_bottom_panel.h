#pragma once

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "base/numbers/currency.h"
#include "cashdesk/sale/check/cashdesk_behaviour.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace cashdesk {

// The panel under the lines of the sale window: the line and payment buttons, the message line for
// stock, buyer and reminders, the reductions, the paid amount, the check's totals and change, the
// shift line and a clock. It shows what the window gives it and reports what the cashier does.
class TCheckBottomPanel : public QWidget {
 public:
  struct TActions {
    std::function<void()> delete_line;
    std::function<void()> weigh;
    std::function<void()> choose_payment;
    std::function<void()> print_fiscal_check;
    std::function<void(int user_id)> close_check_as;
    std::function<void(base::Currency summ)> reduce_by_summ;
    std::function<void(int percent)> reduce_by_percent;
    std::function<void(const QString& candidate)> payed_typed;
  };

  explicit TCheckBottomPanel(TActions actions, QWidget* parent = nullptr);

  QLabel* lblRestNow() const { return lbl_rest_now_; }
  QLabel* lblCheckSumm() const { return lbl_check_summ_; }
  QLabel* lblRest() const { return lbl_rest_; }
  QLabel* lblShiftInfo() const { return lbl_shift_info_; }
  QLabel* txtClock() const { return txt_clock_; }
  QLineEdit* edtReduce() const { return edt_reduce_; }
  QSpinBox* edePercReduce() const { return ede_perc_reduce_; }
  QLineEdit* edtPayed() const { return edt_payed_; }

  // The controls the settings show or make read only; the scales and the fiscal register buttons
  // only while the hardware service offers them.
  void ApplyBehaviour(const TCashdeskBehaviour& behaviour, bool scales, bool fiscal_register);
  bool ScalesShown() const;
  // The "Закрити чек" button, once; it closes the check as that worker.
  void AddCloseCheckButton(int user_id);

  void ShowRestMessage(const QString& text, const QColor& colour);
  // The head's reduction, percent and paid amount, without reporting them as typed. A paid amount
  // the cashier is typing stays as typed.
  void ShowHeadFigures(base::Currency reduction, int percent, const std::optional<base::Currency>& paid);
  void ShowSummaryText(const QString& text);
  // A new check: no reduction, nothing paid, no change.
  void ClearFigures();
  // Another check is shown: its paid amount is the head's again.
  void ForgetTypedPayed() { payed_typed_ = false; }
  // The change to give; none clears the line.
  void ShowChange(const std::optional<base::Currency>& change);
  void ShowShiftInfo(const QString& text);
  // The day's cash is handed over: the clock turns blue.
  void MarkCashPassed(bool passed);
  void StartClock();

 private:
  QPushButton* AddButton(const char* name, const QString& hint, const QString& text);
  void BuildReductions();
  void BuildTotals();
  void ShowClock();

  TActions actions_;
  QPushButton* btn_del_pos_ = nullptr;
  QPushButton* btn_refresh_weight_ = nullptr;
  QPushButton* btn_pay_with_bonus_ = nullptr;
  QPushButton* btn_print_fiscal_check_ = nullptr;
  QPushButton* btn_close_check_ = nullptr;
  QLabel* lbl_rest_now_ = nullptr;
  QLabel* lbl_check_summ_ = nullptr;
  QLabel* lbl_rest_ = nullptr;
  QLabel* lbl_shift_info_ = nullptr;
  QLabel* txt_clock_ = nullptr;
  QLineEdit* edt_reduce_ = nullptr;
  QSpinBox* ede_perc_reduce_ = nullptr;
  QLineEdit* edt_payed_ = nullptr;
  QTimer tmr_cashdesk_clock_;
  // The summary writes the reduction edits; the flag keeps their handlers quiet meanwhile.
  bool showing_figures_ = false;
  // Keys went into the paid amount and it has not been left since.
  bool payed_typed_ = false;
};

}  // namespace cashdesk
