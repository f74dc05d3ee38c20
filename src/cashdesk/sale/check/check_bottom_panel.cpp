/*
 * Builds the controls under the sale lines, shows the figures it is given and reports the
 * cashier's clicks and edits through the callbacks in actions_. The constructor creates the layout
 * first, and the build steps and the later close button rely on it. Two flags separate the
 * program's writes from the cashier's: showing_figures_ mutes the reduction handlers while figures
 * are written, and payed_typed_ protects a paid amount that is still being typed. The clock stands
 * still until StartClock is called.
 */
#include "cashdesk/sale/check/check_bottom_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <chrono>

#include "base/numbers/format_float.h"
#include "cashdesk/fiscal/kyiv_time.h"
#include "gui/app/icons.h"
#include "gui/widgets/editors.h"

namespace cashdesk {
namespace {

// Kyiv time, like the shift line and the fiscal documents.
QString ClockText() {
  // A single reading serves both the time and the zone note, so the two cannot disagree around a
  // clock change.
  const auto now = std::chrono::system_clock::now();
  const fb::Timestamp kyiv = KyivTime(now);
  return QString::asprintf("%02d.%02d.%04d %02d:%02d", kyiv.date.day, kyiv.date.month, kyiv.date.year,
                           kyiv.time.hour, kyiv.time.minute) +
         QString::fromStdString(KyivZoneNote(now));
}

// Two fixed decimals for the edit fields; the change label uses the currency format instead.
QString MoneyText(base::Currency value) {
  return QString::fromStdString(base::CurrToStrF(value, base::FloatFormat::kFixed, 2));
}

// The object name is what findChild and style sheets select the label by, so renaming one can
// break such a lookup without a compile error.
QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

// The handlers call the actions without testing them, so each one has to be filled in: calling an
// empty std::function throws std::bad_function_call.
TCheckBottomPanel::TCheckBottomPanel(TActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("pnlBottom"));
  // Passing this makes it the panel's own layout. BuildReductions, BuildTotals and
  // AddCloseCheckButton fetch it with layout() and cast it to QVBoxLayout, so it must exist before
  // them and keep this type.
  auto* rows = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  btn_del_pos_ = AddButton("btnDelPos", QStringLiteral("Видалити позицію з чека"), QStringLiteral("✕"));
  btn_refresh_weight_ =
      AddButton("btnRefreshWeight", QStringLiteral("Отримати дані з ваги"), QStringLiteral("⚖"));
  btn_pay_with_bonus_ =
      AddButton("btnPayWithBonus", QStringLiteral("Вказати спосіб оплати"), QStringLiteral("₴"));
  btn_print_fiscal_check_ = AddButton(
      "btnPrintFiscalCheck", QStringLiteral("Роздрукувати чек на фіскальному реєстраторі"), QString());
  // The printer glyph is missing from the usual fonts; the theme's icon is always there.
  btn_print_fiscal_check_->setIcon(gui::ThemeIcon("document-print"));
  // One size and one top for all, whatever their glyph: the cashier finds each where it always is.
  for (QPushButton* button :
       {btn_del_pos_, btn_refresh_weight_, btn_pay_with_bonus_, btn_print_fiscal_check_}) {
    buttons->addWidget(button, 0, Qt::AlignTop);
  }
  connect(btn_del_pos_, &QPushButton::clicked, this, [this] { actions_.delete_line(); });
  connect(btn_refresh_weight_, &QPushButton::clicked, this, [this] { actions_.weigh(); });
  connect(btn_pay_with_bonus_, &QPushButton::clicked, this, [this] { actions_.choose_payment(); });
  connect(btn_print_fiscal_check_, &QPushButton::clicked, this, [this] { actions_.print_fiscal_check(); });
  lbl_rest_now_ = NamedLabel("lblRestNow", QStringLiteral("Залишок"), this);
  // A long message wraps within two lines of its own: it widens and lowers nothing around it.
  lbl_rest_now_->setWordWrap(true);
  lbl_rest_now_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // Measured once from the font the label has now; a larger font set later would need the height
  // set again.
  lbl_rest_now_->setFixedHeight(2 * lbl_rest_now_->fontMetrics().lineSpacing());
  buttons->addSpacing(8);
  buttons->addWidget(lbl_rest_now_, 1, Qt::AlignTop);
  rows->addLayout(buttons);
  BuildReductions();
  BuildTotals();
  // This stretch has to stay the last item of the layout: AddCloseCheckButton finds its place by
  // counting back from the end.
  rows->addStretch(1);
  // The clock shows minutes, so a tick each ten seconds keeps it at most about ten seconds late.
  // The timer is only prepared here, not started.
  tmr_cashdesk_clock_.setInterval(10000);
  connect(&tmr_cashdesk_clock_, &QTimer::timeout, this, &TCheckBottomPanel::ShowClock);
}

// Makes the button a child of the panel but puts it in no layout; the caller does that and
// connects it.
QPushButton* TCheckBottomPanel::AddButton(const char* name, const QString& hint, const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(hint);
  button->setFixedSize(32, 32);
  return button;
}

void TCheckBottomPanel::BuildReductions() {
  auto* reductions = new QHBoxLayout;
  auto* lbl_reduce = NamedLabel("lblReduce", QStringLiteral("Знижка, грн"), this);
  edt_reduce_ = new QLineEdit(QStringLiteral("0,00"), this);
  edt_reduce_->setObjectName(QStringLiteral("edtReduce"));
  gui::AcceptAmountsOnly(edt_reduce_);
  auto* lbl_perc_reduce = NamedLabel("lblPercReduce", QStringLiteral("Знижка, %"), this);
  ede_perc_reduce_ = new QSpinBox(this);
  ede_perc_reduce_->setObjectName(QStringLiteral("edePercReduce"));
  // setValue clamps to this range too, so a head's percentage outside 0 to 100 is displayed as the
  // nearer bound.
  ede_perc_reduce_->setRange(0, 100);
  auto* lbl_payed = NamedLabel("lblPayed", QStringLiteral("Оплачено:"), this);
  edt_payed_ = new QLineEdit(QStringLiteral("0,00"), this);
  edt_payed_->setObjectName(QStringLiteral("edtPayed"));
  // A return is paid back: a negative amount. A typed "." becomes ",".
  gui::AcceptAmountsOnly(edt_payed_, gui::AmountSign::kAny);
  // textEdited comes from the user's edits only, so neither the setText below nor the one in
  // ShowHeadFigures runs this handler again. The text is taken by value because it is altered:
  // "12.5" becomes "12,5" in the field and in the report.
  connect(edt_payed_, &QLineEdit::textEdited, this, [this](QString text) {
    payed_typed_ = true;
    if (text.contains(QLatin1Char('.'))) {
      // setText moves the cursor to the end, which would disturb typing in the middle of the
      // number. One character replaces another, so the old position still fits.
      const int cursor = edt_payed_->cursorPosition();
      text.replace(QLatin1Char('.'), QLatin1Char(','));
      edt_payed_->setText(text);
      edt_payed_->setCursorPosition(cursor);
    }
    actions_.payed_typed(text);
  });
  // Once the field is left or Enter is pressed, the next ShowHeadFigures may overwrite it with the
  // head's amount.
  connect(edt_payed_, &QLineEdit::editingFinished, this, [this] { payed_typed_ = false; });
  for (QWidget* widget : std::initializer_list<QWidget*>{lbl_reduce, edt_reduce_, lbl_perc_reduce,
                                                         ede_perc_reduce_, lbl_payed, edt_payed_}) {
    reductions->addWidget(widget);
  }
  reductions->addStretch(1);
  static_cast<QVBoxLayout*>(layout())->addLayout(reductions);
  connect(edt_reduce_, &QLineEdit::editingFinished, this, [this] {
    if (showing_figures_) {
      return;
    }
    // Text that does not parse as money is reported to nobody and stays in the field until figures
    // are written again.
    if (const std::optional<base::Currency> summ = base::TryStrToCurr(edt_reduce_->text().toStdString())) {
      actions_.reduce_by_summ(*summ);
    }
  });
  // Unlike textEdited, valueChanged also fires for setValue, so without the flag showing a head
  // would count as a new reduction. It fires during typing as well: entering 15 over a selected
  // value reports 1 and then 15.
  connect(ede_perc_reduce_, &QSpinBox::valueChanged, this, [this](int percent) {
    if (!showing_figures_) {
      actions_.reduce_by_percent(percent);
    }
  });
}

void TCheckBottomPanel::BuildTotals() {
  auto* rows = static_cast<QVBoxLayout*>(layout());
  auto* totals = new QHBoxLayout;
  lbl_check_summ_ = NamedLabel("lblCheckSumm", QStringLiteral("Сума по чеку:"), this);
  // Derived from the label's own font, so it grows with the application's: 9 points become 15.
  QFont big = lbl_check_summ_->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  lbl_check_summ_->setFont(big);
  lbl_rest_ = NamedLabel("lblRest", QStringLiteral("Решта:"), this);
  lbl_rest_->setFont(big);
  totals->addWidget(lbl_check_summ_, 2);
  totals->addWidget(lbl_rest_, 1);
  rows->addLayout(totals);

  auto* status = new QHBoxLayout;
  lbl_shift_info_ = NamedLabel("lblShiftInfo", QString(), this);
  txt_clock_ = NamedLabel("txtClock", QString(), this);
  status->addWidget(lbl_shift_info_, 1);
  status->addWidget(txt_clock_);
  rows->addLayout(status);
}

// Writes both the on and the off state of each control, so it can be called again after the
// settings or the devices change.
void TCheckBottomPanel::ApplyBehaviour(const TCashdeskBehaviour& behaviour, bool scales,
                                       bool fiscal_register) {
  edt_reduce_->setReadOnly(behaviour.readonly_reduce);
  ede_perc_reduce_->setReadOnly(behaviour.readonly_reduce);
  edt_reduce_->setVisible(behaviour.visible_summ_reduce);
  ede_perc_reduce_->setVisible(behaviour.visible_percent_reduce);
  lbl_rest_now_->setVisible(behaviour.visible_rests);
  btn_pay_with_bonus_->setVisible(behaviour.visible_bonus_button);
  btn_refresh_weight_->setVisible(scales);
  btn_print_fiscal_check_->setVisible(fiscal_register);
}

bool TCheckBottomPanel::ScalesShown() const {
  // isHidden tells the button's own state. isVisible would also be false while the panel or its
  // window is not on screen yet.
  return !btn_refresh_weight_->isHidden();
}

// A second call changes nothing, not even the worker: the button keeps the id of the first call in
// its "tag" property, which is read at the click.
void TCheckBottomPanel::AddCloseCheckButton(int user_id) {
  if (btn_close_check_ != nullptr) {
    return;
  }
  btn_close_check_ = new QPushButton(QStringLiteral("Закрити чек"), this);
  btn_close_check_->setObjectName(QStringLiteral("btnCloseCheck"));
  btn_close_check_->setFixedSize(200, 80);
  // A copy of the totals label's font, which brings its bold weight along; only the size is
  // replaced.
  QFont font = lbl_check_summ_->font();
  font.setPointSize(20);
  btn_close_check_->setFont(font);
  btn_close_check_->setProperty("tag", user_id);
  auto* rows = static_cast<QVBoxLayout*>(layout());
  // Goes in just before the closing stretch. The layout holds four rows and the stretch, five
  // items, so the button gets index 4, under the status row.
  rows->insertWidget(rows->count() - 1, btn_close_check_);
  connect(btn_close_check_, &QPushButton::clicked, this,
          [this] { actions_.close_check_as(btn_close_check_->property("tag").toInt()); });
}

// The colour stays on the label until the next message sets another, so each message has to bring
// its own.
void TCheckBottomPanel::ShowRestMessage(const QString& text, const QColor& colour) {
  lbl_rest_now_->setText(text);
  QPalette palette = lbl_rest_now_->palette();
  palette.setColor(QPalette::WindowText, colour);
  lbl_rest_now_->setPalette(palette);
}

void TCheckBottomPanel::ShowHeadFigures(base::Currency reduction, int percent,
                                        const std::optional<base::Currency>& paid) {
  // setValue emits its signal before it returns, so the flag must be up before the first write and
  // come down only after the last.
  showing_figures_ = true;
  edt_reduce_->setText(MoneyText(reduction));
  ede_perc_reduce_->setValue(percent);
  // While the cashier types, rewriting the field from the head would reformat a half-entered
  // amount under the cursor. Without a paid amount the field is left empty rather than showing
  // zero.
  if (!payed_typed_) {
    edt_payed_->setText(paid ? MoneyText(*paid) : QString());
  }
  showing_figures_ = false;
}

void TCheckBottomPanel::ShowSummaryText(const QString& text) {
  lbl_check_summ_->setText(text);
}

// Unlike ShowHeadFigures, it empties the paid amount even in the middle of typing and drops the
// typed mark, so the next head's amount can be shown. The check's total is not touched here.
void TCheckBottomPanel::ClearFigures() {
  showing_figures_ = true;
  edt_reduce_->setText(QStringLiteral("0,00"));
  edt_payed_->clear();
  payed_typed_ = false;
  lbl_rest_->clear();
  ede_perc_reduce_->setValue(0);
  showing_figures_ = false;
}

void TCheckBottomPanel::ShowChange(const std::optional<base::Currency>& change) {
  if (change) {
    lbl_rest_->setText(QStringLiteral("Решта: ") +
                       QString::fromStdString(base::CurrToStrF(*change, base::FloatFormat::kCurrency, 2)));
  } else {
    lbl_rest_->clear();
  }
}

void TCheckBottomPanel::ShowShiftInfo(const QString& text) {
  lbl_shift_info_->setText(text);
}

void TCheckBottomPanel::MarkCashPassed(bool passed) {
  QPalette palette = txt_clock_->palette();
  // The normal colour is taken from ButtonText because WindowText, the role being changed, may
  // already hold the blue of an earlier call.
  palette.setColor(QPalette::WindowText, passed ? QColor(Qt::blue) : palette.color(QPalette::ButtonText));
  txt_clock_->setPalette(palette);
}

void TCheckBottomPanel::StartClock() {
  // The first tick comes a whole interval after the start, so without this call the clock would be
  // blank until then.
  ShowClock();
  tmr_cashdesk_clock_.start();
}

void TCheckBottomPanel::ShowClock() {
  txt_clock_->setText(ClockText());
}

}  // namespace cashdesk
