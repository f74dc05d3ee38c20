/*
 * Builds the payment dialog, keeps its amounts and checks them before it closes with OK. The edit
 * boxes themselves hold the amounts: the getters parse their text and the setters format it back,
 * while the certificate's account and balance are plain members. The caller's amount due and bonus
 * balance, or a scanned certificate, decide which fields can be edited and what is proposed. On
 * OK, Parts and Limits gather the values for CheckPaymentParts, and a refusal is thrown as an
 * input error on the field concerned.
 */
#include "cashdesk/sale/payment/payment_method_dialog.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/numbers/format.h"
#include "base/numbers/format_float.h"
#include "cashdesk/sale/check/sale_lookups.h"
#include "cashdesk/windows/window_classes.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/input_error.h"
#include "gui/widgets/editors.h"

namespace cashdesk {
namespace {

using base::Currency;

QLineEdit* MoneyEditor(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  // The parts of a return are negative.
  gui::AcceptAmountsOnly(edit, gui::AmountSign::kAny);
  SetMoneyOfEdit(edit, Currency());
  return edit;
}

}  // namespace

// Tries the workstation's number format first, then the invariant one, and falls back to zero. So
// 12.50 typed with a point can still be read where the workstation uses a comma.
Currency MoneyOfEdit(const QLineEdit* edit) {
  const std::string text = edit->text().trimmed().toStdString();
  if (const auto value = base::TryStrToCurr(text)) {
    return *value;
  }
  return base::StrToCurrDef(text, Currency(), base::InvariantFormatSettings());
}

// Setting text from code does not emit textEdited, so filling the bonus field this way does not
// recalculate the cash.
void SetMoneyOfEdit(QLineEdit* edit, Currency value) {
  edit->setText(QString::fromStdString(base::FormatCurr("0.00", value)));
}

TdlgBonusCalcs::TdlgBonusCalcs(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgBonusCalcs), QStringLiteral("dlgBonusCalcs"), parent) {
  setWindowTitle(QStringLiteral("Спосіб оплати"));
  lbl_info_ = new QLabel(this);
  lbl_info_->setObjectName(QStringLiteral("lblInfo"));
  ContentLayout()->addWidget(lbl_info_);
  auto* grid = new QGridLayout();
  ContentLayout()->addLayout(grid);
  ene_bonus_total_ = MoneyEditor("eneBonusTotal", this);
  ene_bonus_total_->setReadOnly(true);
  ene_pay_summ_ = MoneyEditor("enePaySumm", this);
  ene_pay_summ_->setReadOnly(true);
  ene_cash_ = MoneyEditor("enePayWithCash", this);
  ene_term_ = MoneyEditor("enePayWithTerm", this);
  ene_bonus_ = MoneyEditor("enePayWithBonus", this);
  ene_cert_ = MoneyEditor("enePayWithCert", this);
  btn_pay_cash_ = new QPushButton(QStringLiteral("Оплатити готівкою (F3)"), this);
  btn_pay_card_ = new QPushButton(QStringLiteral("Оплатити карткою (F6)"), this);
  btn_pay_cert_ = new QPushButton(QStringLiteral("Оплатити сертифікатом"), this);
  btn_pay_bonus_ = new QPushButton(QStringLiteral("Оплатити бонусами"), this);
  int row = 0;
  grid->addWidget(new QLabel(QStringLiteral("Доступно бонусів"), this), row, 0);
  grid->addWidget(ene_bonus_total_, row++, 1);
  grid->addWidget(new QLabel(QStringLiteral("Сума до оплати"), this), row, 0);
  grid->addWidget(ene_pay_summ_, row++, 1);
  grid->addWidget(btn_pay_cash_, row, 0);
  grid->addWidget(ene_cash_, row++, 1);
  grid->addWidget(btn_pay_card_, row, 0);
  grid->addWidget(ene_term_, row++, 1);
  grid->addWidget(btn_pay_bonus_, row, 0);
  grid->addWidget(ene_bonus_, row++, 1);
  grid->addWidget(btn_pay_cert_, row, 0);
  grid->addWidget(ene_cert_, row++, 1);
  connect(btn_pay_cash_, &QPushButton::clicked, this, &TdlgBonusCalcs::btnPayCashClick);
  connect(btn_pay_card_, &QPushButton::clicked, this, &TdlgBonusCalcs::btnPayCardClick);
  // Typing a bonus moves the rest to cash: with 100.00 due and 30.00 of bonus, cash becomes 70.00.
  // Emptying the field leaves the cash as it stands.
  connect(ene_bonus_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!text.isEmpty()) {
      SetPayWithCash(PaySumm() - PayWithBonus());
    }
  });
  // The dialog filters the events of these four fields for the F3 and F6 keys and for the
  // proposals made on focus.
  for (QLineEdit* edit : {ene_cash_, ene_term_, ene_bonus_, ene_cert_}) {
    edit->installEventFilter(this);
  }
  // With no bonus balance and no certificate account, both fields start read-only until a setter
  // brings a positive value.
  SetBonusTotal(Currency());
  SetCertificateAcc(0);
}

Currency TdlgBonusCalcs::BonusTotal() const {
  return MoneyOfEdit(ene_bonus_total_);
}
Currency TdlgBonusCalcs::PaySumm() const {
  return MoneyOfEdit(ene_pay_summ_);
}
void TdlgBonusCalcs::SetPaySumm(Currency value) {
  SetMoneyOfEdit(ene_pay_summ_, value);
}
Currency TdlgBonusCalcs::PayWithCash() const {
  return MoneyOfEdit(ene_cash_);
}
void TdlgBonusCalcs::SetPayWithCash(Currency value) {
  SetMoneyOfEdit(ene_cash_, value);
}
Currency TdlgBonusCalcs::PayWithTerm() const {
  return MoneyOfEdit(ene_term_);
}
void TdlgBonusCalcs::SetPayWithTerm(Currency value) {
  SetMoneyOfEdit(ene_term_, value);
}
Currency TdlgBonusCalcs::PayWithBonus() const {
  return MoneyOfEdit(ene_bonus_);
}
void TdlgBonusCalcs::SetPayWithBonus(Currency value) {
  SetMoneyOfEdit(ene_bonus_, value);
}
Currency TdlgBonusCalcs::PayWithCert() const {
  return MoneyOfEdit(ene_cert_);
}
void TdlgBonusCalcs::SetPayWithCert(Currency value) {
  SetMoneyOfEdit(ene_cert_, value);
}

// Field and button change together, and the background role shows the cashier which fields are
// closed.
void TdlgBonusCalcs::SetEditable(QLineEdit* edit, QPushButton* button, bool editable) {
  edit->setReadOnly(!editable);
  edit->setBackgroundRole(editable ? QPalette::Base : QPalette::Button);
  button->setEnabled(editable);
}

void TdlgBonusCalcs::SetBonusTotal(Currency value) {
  SetMoneyOfEdit(ene_bonus_total_, value);
  SetEditable(ene_bonus_, btn_pay_bonus_, value > Currency());
}

// An account above zero stands for a certificate being present: it opens the field here and lets
// Limits count the balance.
void TdlgBonusCalcs::SetCertificateAcc(int account) {
  certificate_acc_ = account;
  SetEditable(ene_cert_, btn_pay_cert_, account > 0);
}

void TdlgBonusCalcs::SetInfo(const QString& info) {
  lbl_info_->setText(info);
}

// The focus comes after the base class has shown the form. Reaching the cash field may already
// propose an amount through eventFilter if a card amount was set beforehand.
void TdlgBonusCalcs::FormShow() {
  TfrmParentDlg::FormShow();
  ene_cash_->setFocus();
}

// The whole amount goes to cash and the other parts are zeroed, so amounts typed earlier cannot be
// added to the payment.
void TdlgBonusCalcs::btnPayCashClick() {
  SetPayWithCash(PaySumm());
  SetPayWithTerm(Currency());
  SetPayWithBonus(Currency());
  SetPayWithCert(Currency());
  AcceptWithOk();
}

void TdlgBonusCalcs::btnPayCardClick() {
  SetPayWithTerm(PaySumm());
  SetPayWithCash(Currency());
  SetPayWithBonus(Currency());
  SetPayWithCert(Currency());
  AcceptWithOk();
}

// The values are matched by position: bonus, certificate, cash, terminal, account. The four
// amounts share one type, so a swapped pair would still compile.
TPaymentParts TdlgBonusCalcs::Parts() const {
  return TPaymentParts{PayWithBonus(), PayWithCert(), PayWithCash(), PayWithTerm(), CertificateAcc()};
}

// Without a certificate account its limit is zero, whatever balance cert_total_ still holds.
TPaymentLimits TdlgBonusCalcs::Limits() const {
  return TPaymentLimits{PaySumm(), BonusTotal(), CertificateAcc() > 0 ? CertTotal() : Currency()};
}

// Cash is the default field, so a refusal of the total, which belongs to no single part, also
// points there.
void TdlgBonusCalcs::btnOKClick() {
  if (const std::optional<TPaymentRefusal> refusal = CheckPaymentParts(Parts(), Limits())) {
    QLineEdit* field = ene_cash_;
    switch (refusal->part) {
      case TPaymentPart::kBonus:
        field = ene_bonus_;
        break;
      case TPaymentPart::kCertificate:
        field = ene_cert_;
        break;
      case TPaymentPart::kTerminal:
        field = ene_term_;
        break;
      case TPaymentPart::kCash:
      case TPaymentPart::kTotal:
        break;
    }
    // Throwing skips the base class's OK handling below, which runs once the parts are accepted.
    throw common::TInputError(field, QString::fromStdString(refusal->message));
  }
  TfrmParentDlg::btnOKClick();
}

// Serves F3 and F6 when the focus is outside the four filtered fields, for instance on a button.
void TdlgBonusCalcs::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F3) {
    btnPayCashClick();
  } else if (event->key() == Qt::Key_F6) {
    btnPayCardClick();
  } else {
    TfrmParentDlg::keyReleaseEvent(event);
  }
}

bool TdlgBonusCalcs::eventFilter(QObject* watched, QEvent* event) {
  // The amount fields keep F3 and F6 from reaching the dialog: the keys the buttons name act here.
  if (event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_F3 || key == Qt::Key_F6) {
      key == Qt::Key_F3 ? btnPayCashClick() : btnPayCardClick();
      // Reporting the release as handled keeps it from going further, so one key press starts one
      // payment.
      return true;
    }
  }
  // Proposals are made while both the certificate and the bonus fields are closed; otherwise the
  // rest could belong to more than one other part.
  if (event->type() == QEvent::FocusIn && ene_cert_->isReadOnly() && ene_bonus_->isReadOnly()) {
    // With only cash and card, entering one of them proposes the rest of the other.
    if (watched == ene_cash_ && PayWithTerm() > Currency()) {
      // With 100.00 due and 30.00 by card, entering the cash field puts 70.00 there. A zero or
      // negative card amount proposes nothing.
      SetPayWithCash(PaySumm() - PayWithTerm());
    } else if (watched == ene_term_ && PayWithCash() > Currency()) {
      SetPayWithTerm(PaySumm() - PayWithCash());
    }
  }
  return TfrmParentDlg::eventFilter(watched, event);
}

void TdlgBonusCalcs::ScanBarcode(const QString& code) {
  common::TMainHost* main = &common::MainHost();
  const std::optional<TCertificate> certificate =
      TSaleLookups(main->fdbMain(), main->ftrRead(), main->ftrWrite()).CertificateOf(code.toStdString());
  // An unknown code leaves the amounts and any certificate scanned before as they were.
  if (!certificate) {
    return;
  }
  const Currency total = certificate->balance;
  // Account and balance are set together, since Limits needs both; a second certificate replaces
  // the first.
  SetCertificateAcc(certificate->account);
  SetCertTotal(total);
  const Currency due = PaySumm();
  // The certificate pays the smaller of the two amounts. With 500.00 due and a balance of 300.00
  // it takes 300.00 and cash gets 200.00; with 200.00 due it takes 200.00.
  SetPayWithCert(due < total ? due : total);
  if (due > total) {
    SetPayWithCash(due - total);
  }
  lbl_info_->setText(QStringLiteral("На сертифікаті ") + code + QStringLiteral(" доступно ") +
                     QString::fromStdString(base::CurrToStr(total)) + QStringLiteral(" грн."));
}

}  // namespace cashdesk
