#pragma once

#include <QCoreApplication>
#include <QLineEdit>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/closing/check_viewer_dialog.h"
#include "cashdesk/sale/payment/payment_method_dialog.h"
#include "common/core/program/abort.h"
#include "vesk_sim_test.h"

namespace cashdesk {

// The cashier's hands at the sale window of Vesk on the simulator: scanning, typing amounts, paying,
// closing, fiscalising and making returns from a sale's check. Messages the desk shows are read from
// the prompter.
class SaleWalkTest : public VeskSimTest {
 protected:
  static constexpr const char* kMilk = "2000000000015";   // goods 1, 38.50
  static constexpr const char* kBread = "2000000000022";  // goods 2, 29.90

  // How the buyer pays: the bonus and card parts, the rest in cash.
  struct TPay {
    base::Currency bonus;
    base::Currency card;
  };
  static TPay Cash() { return {}; }
  static TPay Bonus(int hryvnias) { return {base::Currency(hryvnias), base::Currency()}; }

  TfrmCashdesk& Desk() { return *main_->Cashdesk(); }

  void Scan(const QString& code) {
    try {
      Desk().ScanInput(code);
    } catch (const common::AbortError&) {
    }
    QCoreApplication::processEvents();
  }
  QString Internal(const char* type, int id) {
    return QString::fromStdString(main_->DatabaseUUID8()) + QString::fromLatin1(type) + QString::number(id);
  }
  // Types into the amount cell of the current line, as the grid does.
  void TypeAmount(const char* amount) {
    data::SqlDataSet& lines = Desk().fdsContents();
    try {
      lines.Edit();
      lines.FieldByName("AMOUNT").SetText(amount);
    } catch (const common::AbortError&) {
    }
    QCoreApplication::processEvents();
  }
  void LocateGoods(int tovar_id) { Desk().fdsContents().Locate("TOVAR_ID", fb::Value(tovar_id)); }

  // The payment step with that split (a return's parts are negative), then the paid amount typed:
  // the cash part, or what the dialog left in the paid amount.
  void Pay(const TPay& pay) {
    modal_ = [pay](QDialog& dialog) {
      auto& calcs = dynamic_cast<TdlgBonusCalcs&>(dialog);
      const base::Currency due = calcs.PaySumm();
      const base::Currency sign = due < base::Currency() ? base::Currency(-1) : base::Currency(1);
      calcs.SetPayWithBonus(pay.bonus * sign);
      calcs.SetPayWithTerm(pay.card * sign);
      calcs.SetPayWithCash(due - (pay.bonus + pay.card) * sign);
      return true;
    };
    EXPECT_TRUE(Desk().btnPayWithBonusClick());
  }
  void TypePaid(const std::string& paid) {
    QLineEdit* edit = Desk().BottomPanel().edtPayed();
    edit->setText(QString::fromStdString(paid));
    Desk().PayedTyped(edit->text());
  }
  void Commit() {
    try {
      Desk().CommitCheck();
    } catch (const common::AbortError&) {
    }
  }
  // A new check of those lines and amounts (the buyer's card scanned first when given), paid and
  // closed; gives its id.
  int Sell(const std::vector<std::pair<const char*, const char*>>& lines, const TPay& pay, int card = 0) {
    if (!Desk().CheckIsOpen() || !Desk().fdsContents().IsEmpty()) {
      Desk().CreateNewCheck();
    }
    if (card != 0) {
      Scan(Internal("07", card));
    }
    for (const auto& [code, amount] : lines) {
      Scan(QString::fromLatin1(code));
      if (std::string(amount) != "1") {
        TypeAmount(amount);
      }
    }
    Pay(pay);
    if (Desk().BottomPanel().edtPayed()->text().isEmpty()) {
      TypePaid(Head("SLL_SUMM"));
    }
    Commit();
    EXPECT_EQ(Head("COMMITED"), "1");
    return Desk().CheckID();
  }
  // The return made from a sale: paid back and closed.
  void CloseReturn(const TPay& pay) {
    Pay(pay);
    Commit();
    EXPECT_EQ(Head("COMMITED"), "1");
  }
  // The fiscal button with its question answered; gives the check's fiscal number.
  std::string Fiscalise() {
    prompter_->Queue(gui::Answer::kYes);  // "Ви справді хочете роздрукувати фіскальний чек?"
    Desk().btnPrintFiscalCheckClick();
    return Head("ORDERTAXNUM");
  }
  // "Повернення" in the viewer of the sale's check: the return made, 0 when none was.
  int ReturnOf(int sale) {
    const int before = Desk().CheckID();
    modal_ = [](QDialog& dialog) {
      dialog.setResult(TdlgShowCheck::kReturnResult);
      return false;
    };
    main_->ShowDocument(sale, 3, 0, 0, -1);
    QCoreApplication::processEvents();
    return Desk().CheckID() != before && Desk().CheckID() != sale ? Desk().CheckID() : 0;
  }

  std::string Head(const char* field) { return HeadText(field); }
  std::string Number(int check) {
    return Value("select number from out_check where id = " + std::to_string(check));
  }
  // "goods x amount" of the check's live lines in paper order.
  std::string Lines(int check) {
    return Value(
        "select list(tovar_id || 'x' || amount, ' ') from (select tovar_id, amount from out_checkbody "
        "where check_id = " +
        std::to_string(check) + " and deleted = 0 order by paper_pos)");
  }
  std::string LastMessage() {
    return prompter_->asked().empty() ? std::string() : prompter_->asked().back().question.text.toStdString();
  }
};

}  // namespace cashdesk
