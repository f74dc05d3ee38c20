/*
 * Three touch dialogs: a keypad calculator, the payment of a check and a discount on a check. The
 * payment and discount dialogs build on the login dialog and put their own sums above its fields.
 * Both filter the events of one amount field, so that a tap on it opens the shared calculator,
 * runs it modally and brings its number back as the sum. The calculator may be null, and the tap
 * is then left to the field. The caller sets the check's sum before showing a dialog and reads the
 * result from it after it closes.
 */
#include "bar/touch_dialogs.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "bar/window_classes.h"
#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "common/core/text/calculator.h"
#include "common/ui/windows/input_error.h"
#include "gui/app/prompter.h"
#include "gui/widgets/editors.h"

namespace bar {
namespace {

constexpr int kKeySize = 56;

// Writes with the same format settings that the typed sums are parsed with, so text put into a
// field by this can be read back as a sum.
QString Plain(base::Currency sum) {
  return QString::fromStdString(base::CurrToStr(sum, base::UkrainianFormatSettings()));
}

// "256,50": money as the bartender reads it in a question.
QString Plain2(base::Currency sum) {
  return QString::fromStdString(
      base::CurrToStrF(sum, base::FloatFormat::kFixed, 2, base::UkrainianFormatSettings()));
}

// At most two decimals and no trailing zeros: 2.5 gives "2,5" and 10/3 gives "3,33".
QString Short(double value) {
  return QString::fromStdString(base::FormatFloat("0.##", value, base::UkrainianFormatSettings()));
}

// Money from a number of the calculator: rounded to four decimals.
base::Currency Money(double value) {
  return base::Currency::FromDouble(value, base::RoundingMode::kHalfAwayFromZero);
}

// Reacts to the press, not the release, and only for the one field given; other watched objects go
// on to the base filter.
bool Tapped(QObject* watched, QEvent* event, const QObject* field) {
  return watched == field && event->type() == QEvent::MouseButtonPress;
}

}  // namespace

// --- calculator --------------------------------------------------------------------------------

TdlgCalc::TdlgCalc(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgCalc), QStringLiteral("dlgCalc"), parent),
      edt_expression_(new QLineEdit(this)),
      edt_result_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Калькулятор"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  edt_expression_->setObjectName(QStringLiteral("edtExpression"));
  edt_expression_->setAlignment(Qt::AlignRight);
  edt_expression_->setReadOnly(true);
  edt_result_->setObjectName(QStringLiteral("edtResult"));
  edt_result_->setAlignment(Qt::AlignRight);
  edt_result_->setReadOnly(true);
  QFont big = edt_expression_->font();
  big.setPointSize(16);
  edt_expression_->setFont(big);
  edt_result_->setFont(big);
  ContentLayout()->addWidget(edt_expression_);
  ContentLayout()->addWidget(edt_result_);
  auto* keys = new QGridLayout;
  // An empty string leaves its cell of the grid blank. The table's size must agree with the bounds
  // of the two loops below.
  const char* const rows[][4] = {{"7", "8", "9", "/"},
                                 {"4", "5", "6", "x"},
                                 {"1", "2", "3", "-"},
                                 {"0", ",", "<-", "+"},
                                 {"(", ")", "", ""}};
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 4; ++column) {
      const QString key = QString::fromUtf8(rows[row][column]);
      if (key.isEmpty()) {
        continue;
      }
      auto* button = new QPushButton(key, this);
      // The number is the position in the grid, not the digit: the "0" key, in row 3 and column 0,
      // is btnKey12.
      button->setObjectName(QStringLiteral("btnKey") + QString::number(row * 4 + column));
      button->setFixedSize(kKeySize, kKeySize);
      button->setFont(big);
      // A tapped key takes no focus, so the focus stays where it was while an expression is
      // entered.
      button->setFocusPolicy(Qt::NoFocus);
      connect(button, &QPushButton::clicked, this, [this, key] { PressKey(key); });
      keys->addWidget(button, row, column);
    }
  }
  ContentLayout()->addLayout(keys);
  // Cancel clears a typed expression first; only then it closes.
  disconnect(btnCancel(), nullptr, this, nullptr);
  // Connected after the disconnect, which drops every connection from this button to the dialog
  // and would take this one with it.
  connect(btnCancel(), &QPushButton::clicked, this, [this] { PressKey(QStringLiteral("Cancel")); });
  FormCreate();
  SetExpression(QStringLiteral("0"));
}

QString TdlgCalc::Expression() const {
  return edt_expression_->text();
}

// The one place where text, value and OK button change, which keeps them in step. When the
// calculator throws, the value is emptied, "N/A" is shown and OK is disabled, so an unfinished
// expression cannot be accepted by that button.
void TdlgCalc::SetExpression(const QString& expression) {
  edt_expression_->setText(expression);
  try {
    result_ = common::CreateCalculator(expression.toStdString())->Calculate();
  } catch (const std::exception&) {
    result_.reset();
  }
  edt_result_->setText(result_ ? Short(*result_) : QStringLiteral("N/A"));
  btnOK()->setEnabled(result_.has_value());
}

// A lone "0" is the starting state: the next key replaces it, so "7" gives "7", and "x" and "2"
// after that give "7*2". "<-" can leave the expression empty, which is not the starting state, so
// Cancel then first returns to "0" and closes only when pressed again.
void TdlgCalc::PressKey(const QString& key) {
  const QString expression = Expression();
  if (key == QStringLiteral("Cancel")) {
    if (expression != QStringLiteral("0")) {
      SetExpression(QStringLiteral("0"));
    } else {
      reject();
    }
    return;
  }
  if (key == QStringLiteral("<-")) {
    SetExpression(expression.isEmpty() ? expression : expression.left(expression.size() - 1));
    return;
  }
  const QString added = key == QStringLiteral("x") ? QStringLiteral("*") : key;
  SetExpression(expression == QStringLiteral("0") ? added : expression + added);
}

// Blocks until the keypad is closed. Where it would cross the right or bottom edge of the screen
// it is moved back by its own width or height: on a screen 1600 wide, a keypad 240 wide asked for
// at x = 1500 opens at 1260. The size is adjusted first because these sums depend on it.
bool TdlgCalc::Popup(int x, int y) {
  adjustSize();
  const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
  // A point that lies on no screen gets a fixed area, so the edge checks still have something to
  // work with.
  const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1600, 1000);
  if (x + width() > area.right()) {
    x -= width();
  }
  if (y + height() > area.bottom()) {
    y -= height();
  }
  move(x, y);
  // The same dialog object can be opened again, so the expression and value of the previous use
  // are dropped here.
  SetExpression(QStringLiteral("0"));
  return exec() == QDialog::Accepted && result_.has_value();
}

// Takes the field's lower left corner in screen coordinates, since Popup works in those.
bool TdlgCalc::PopupUnder(QWidget& field) {
  const QPoint below = field.mapToGlobal(QPoint(0, field.height()));
  return Popup(below.x(), below.y());
}

// Accepting and rejecting both end here. The flag covers the base call, during which the window is
// hidden and loses activation; without it changeEvent could reject a dialog that was just
// accepted.
void TdlgCalc::done(int result) {
  closing_ = true;
  TfrmParentDlg::done(result);
  closing_ = false;
}

void TdlgCalc::PlaceOnShow() {
  // Popup placed it under the tapped field.
}

void TdlgCalc::changeEvent(QEvent* event) {
  TfrmParentDlg::changeEvent(event);
  // A tap elsewhere puts it away. Its own closing hands the activation back to the field's window
  // while it is still visible: that is no tap elsewhere, and its answer stands.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !closing_) {
    reject();
  }
}

// --- closing a check ---------------------------------------------------------------------------

TdlgCloseOrder::TdlgCloseOrder(TdlgCalc* calculator, QWidget* parent)
    : common::TdlgLogin(QLatin1String(window_class::kTdlgCloseOrder), QStringLiteral("dlgCloseOrder"),
                        parent),
      calculator_(calculator),
      edt_order_summ_(new QLineEdit(this)),
      edt_payed_summ_(new QLineEdit(this)),
      edt_rest_summ_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Закриваємо замовлення"));
  edt_order_summ_->setObjectName(QStringLiteral("edtOrderSumm"));
  edt_order_summ_->setReadOnly(true);
  edt_payed_summ_->setObjectName(QStringLiteral("edtPayedSumm"));
  gui::AcceptAmountsOnly(edt_payed_summ_);
  edt_rest_summ_->setObjectName(QStringLiteral("edtRestSumm"));
  edt_rest_summ_->setReadOnly(true);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Сума замовлення:"), edt_order_summ_);
  form->addRow(QStringLiteral("Оплачено:"), edt_payed_summ_);
  form->addRow(QStringLiteral("Решта:"), edt_rest_summ_);
  ContentLayout()->insertLayout(0, form);
  // The login's own height leaves no room for the sums above it.
  setMinimumSize(440, minimumSizeHint().height());
  // textEdited comes only from the user's typing, not from setText, so SetPayedSumm and the
  // rewriting in PayedTyped do not call PayedTyped again.
  connect(edt_payed_summ_, &QLineEdit::textEdited, this, &TdlgCloseOrder::PayedTyped);
  // The typed text stays as typed until the field is left: rewritten at every key, a decimal
  // comma could never be followed by its digits.
  connect(edt_payed_summ_, &QLineEdit::editingFinished, this,
          [this] { edt_payed_summ_->setText(Plain(payed_)); });
  edt_payed_summ_->installEventFilter(this);
}

// Each showing starts with nothing paid, so a paid sum set beforehand is lost. The order sum is
// kept, and the rest starts as its negative: -256,50 for an order of 256,50.
void TdlgCloseOrder::FormShow() {
  TdlgLogin::FormShow();
  edt_payed_summ_->setFocus();
  rest_ = base::Currency();
  SetPayedSumm(base::Currency());
}

// The base handles the login first, because the rights are read after it. Rights of zero or less
// count as a failed login and raise an input error tied to the password field.
void TdlgCloseOrder::btnOKClick() {
  TdlgLogin::btnOKClick();
  if (UserRights() <= 0) {
    throw common::TInputError(edtPassword(),
                              QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."));
  }
}

// Asks only when the paid sum is above zero and below the order: 200 against 256,50 asks, while
// 256,50 or 300 goes straight on to the base.
void TdlgCloseOrder::accept() {
  // Nothing typed is no payment to check: the sum is taken as paid.
  if (payed_ > base::Currency() && payed_ < order_ &&
      !gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Оплачено ") + Plain2(payed_) +
                                               QStringLiteral(", а сума замовлення ") + Plain2(order_) +
                                               QStringLiteral(". Закрити замовлення як оплачене?"),
                                           true)) {
    // Declining skips the base accept, so the dialog stays open with the focus back on the paid
    // sum.
    edt_payed_summ_->setFocus();
    return;
  }
  TdlgLogin::accept();
}

// Does not recompute the rest, so it has to be called before the dialog is shown; FormShow then
// works the rest out.
void TdlgCloseOrder::SetOrderSumm(base::Currency sum) {
  order_ = sum;
  edt_order_summ_->setText(Plain(sum));
}

void TdlgCloseOrder::SetPayedSumm(base::Currency sum) {
  payed_ = sum;
  edt_payed_summ_->setText(Plain(sum));
  ShowRest();
}

// The rest is negative while too little is paid: 300 for an order of 256,50 gives 43,50, and 200
// gives -56,50.
void TdlgCloseOrder::ShowRest() {
  rest_ = payed_ - order_;
  edt_rest_summ_->setText(Plain(rest_));
}

// "12." becomes "12," with the cursor put back at the end, so the decimals can follow. Text that
// does not parse leaves the paid sum and the rest at the last value that did, and that value is
// written back when the field is left.
void TdlgCloseOrder::PayedTyped(const QString& text) {
  QString typed = text;
  if (!typed.isEmpty() && typed.endsWith(QLatin1Char('.'))) {
    typed.replace(QLatin1Char('.'), QLatin1Char(','));
    edt_payed_summ_->setText(typed);
    edt_payed_summ_->setCursorPosition(typed.size());
  }
  // Exact money: the sum typed, not a floating value near it.
  if (const std::optional<base::Currency> sum =
          base::TryStrToCurr(typed.toStdString(), base::UkrainianFormatSettings())) {
    payed_ = *sum;
    ShowRest();
  }
}

// A cancelled calculator leaves the paid sum as it was.
void TdlgCloseOrder::CalculatePayed() {
  if (calculator_ != nullptr && calculator_->PopupUnder(*edt_payed_summ_) && calculator_->ExpResult()) {
    SetPayedSumm(Money(*calculator_->ExpResult()));
  }
}

bool TdlgCloseOrder::eventFilter(QObject* watched, QEvent* event) {
  if (Tapped(watched, event, edt_payed_summ_) && calculator_ != nullptr) {
    CalculatePayed();
    // The press is swallowed here, so the field does not handle it as well once the calculator has
    // closed.
    return true;
  }
  return TdlgLogin::eventFilter(watched, event);
}

// --- discount ----------------------------------------------------------------------------------

TdlgMakeDiscount::TdlgMakeDiscount(TdlgCalc* calculator, QWidget* parent)
    : common::TdlgLogin(QLatin1String(window_class::kTdlgMakeDiscount), QStringLiteral("dlgMakeDiscount"),
                        parent),
      calculator_(calculator),
      edt_discount_code_(new QLineEdit(this)),
      edt_discount_manual_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Знижка"));
  edt_discount_code_->setObjectName(QStringLiteral("edtDiscountCode"));
  edt_discount_code_->setReadOnly(true);
  edt_discount_manual_->setObjectName(QStringLiteral("edtDiscountManual"));
  // No typing here: the sum comes from the calculator, the per cent buttons or SetDiscountSumm.
  edt_discount_manual_->setReadOnly(true);
  edt_discount_manual_->installEventFilter(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Код картки:"), edt_discount_code_);
  form->addRow(QStringLiteral("Ручна знижка:"), edt_discount_manual_);
  auto* percents = new QHBoxLayout;
  for (const int percent : {5, 10, 20, 50}) {
    auto* button = new QPushButton(QString::number(percent) + QLatin1Char('%'), this);
    button->setObjectName(QStringLiteral("btnPercent") + QString::number(percent));
    button->setMinimumHeight(48);
    connect(button, &QPushButton::clicked, this, [this, percent] { TakePercent(percent); });
    percents->addWidget(button);
  }
  auto* top = new QVBoxLayout;
  top->addLayout(form);
  top->addLayout(percents);
  ContentLayout()->insertLayout(0, top);
  setMinimumSize(440, minimumSizeHint().height());
}

// Only the scanned card is forgotten between showings. The manual sum and the check's sum stay, so
// what the caller set before showing is kept.
void TdlgMakeDiscount::FormShow() {
  TdlgLogin::FormShow();
  discount_code_.clear();
  edt_discount_code_->clear();
}

// The field's text is the only store of the manual discount, so it is parsed at each call. A full
// stop is read as the decimal comma.
base::Currency TdlgMakeDiscount::DiscountSumm() const {
  QString text = edt_discount_manual_->text();
  text.replace(QLatin1Char('.'), QLatin1Char(','));
  return base::TryStrToCurr(text.toStdString(), base::UkrainianFormatSettings()).value_or(base::Currency());
}

void TdlgMakeDiscount::SetDiscountSumm(base::Currency sum) {
  edt_discount_manual_->setText(Plain(sum));
}

// Replaces the sum in the field, it does not add to it. It multiplies before dividing and rounds
// to four decimals: 10 per cent of 256,50 is 25,65, and 5 per cent of 33,33 is 1,6665.
void TdlgMakeDiscount::TakePercent(int percent) {
  SetDiscountSumm((doc_ * base::Currency::FromInt64(percent) / base::Currency::FromInt64(100))
                      .Round(4, base::RoundingMode::kHalfAwayFromZero));
}

void TdlgMakeDiscount::CalculateDiscount() {
  if (calculator_ != nullptr && calculator_->PopupUnder(*edt_discount_manual_) && calculator_->ExpResult()) {
    // The discount is cut to two decimals by this text, unlike the paid sum, which keeps up to
    // four.
    edt_discount_manual_->setText(Short(*calculator_->ExpResult()));
  }
}

// The base sees every code first. A code of exactly 13 characters is also kept as the discount
// card, the latest one replacing any before it; other lengths leave the card unchanged.
void TdlgMakeDiscount::ScanBarcode(const QString& code) {
  TdlgLogin::ScanBarcode(code);
  if (code.size() == 13) {
    discount_code_ = code;
    edt_discount_code_->setText(code);
  }
}

bool TdlgMakeDiscount::eventFilter(QObject* watched, QEvent* event) {
  if (Tapped(watched, event, edt_discount_manual_) && calculator_ != nullptr) {
    CalculateDiscount();
    return true;
  }
  return TdlgLogin::eventFilter(watched, event);
}

}  // namespace bar
