/*
 * Shows the currencies beside the course history of the selected one, and adds currencies and
 * courses through two dialogs. The dialogs only collect and convert input; TfrmCourses reads them
 * after the modal run and does the writing, each time in one transaction. A course is always
 * written as a row of r_currency_courses, and the currency list is then read again to show the
 * outcome. The history set hangs on the currency set as its master, so moving the currency cursor
 * decides which history is shown.
 */
#include "warehouse/money/currency_courses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/input_error.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/money/course_download.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kCurrenciesWidth = 420;
constexpr int kCourseDecimals = 6;

// The field names must match the columns of kCurrencyColumns; the same table serves both the grid
// and the default settings.
constexpr common::TFieldLabel kCurrencyLabels[] = {
    {"ID", "ІД", false, 40},
    {"NAME", "Назва валюти", true, 200},
    {"COURSE_CHANGED", "Дата зміни курсу", false, 130},
    {"COURSE_VALUE", "Курс", false, 100},
    {"OPERATOR_ID", "ІД оператора", false},
    {"OPERATOR_NAME", "Оператор", false, 150},
};

constexpr common::TFieldLabel kCourseLabels[] = {
    {"ID", "ІД", false, 40},
    {"CURRENCY_ID", "ІД валюти", false},
    {"COURSE_CHANGE", "Дата зміни", true, 170},
    {"COURSE_VALUE", "Курс", true, 110},
    {"OPERATOR_ID", "ІД оператора", false},
    {"OPERATOR_NAME", "Оператор", true, 160},
};

// Shared by the full select and the single-row refresh, so both deliver the same columns. The left
// join keeps currencies without a known operator. The coalesce is needed because joining a null
// surname would make the whole name null, and trim removes the blank left by an empty surname.
constexpr const char* kCurrencyColumns =
    "select c.id, c.name, c.course_changed, c.course_value, c.operator_id, "
    "trim(w.name || ' ' || coalesce(w.surname, '')) as operator_name "
    "from r_currencies c left join r_workers w on w.id = c.operator_id";

// The position in this list is the number handed to revaluate_by_course as ROUNDUP, from 0 for no
// rounding to 3 for the nearest hryvnia. Reordering the texts would change what each choice does.
constexpr const char* kRoundings[] = {"Не заокруглювати ціну", "Заокруглити до 10 коп вгору",
                                      "Заокруглити до 1 грн вгору", "Заокруглити до 1 грн (найближчої)"};

// Goes through the same parser as the downloaded courses, so both "41,5" and "41.5" are read; text
// that ParseCourse refuses, including negative numbers, gives 0.
fb::Numeric TypedCourse(const QString& text) {
  fb::Numeric course;
  return ParseCourse(text.trimmed().toStdString(), course) ? course : fb::Numeric{};
}

}  // namespace

TdlgNewCurrency::TdlgNewCurrency(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgNewCurrency), QStringLiteral("dlgNewCurrency"),
                            parent),
      edt_name_(new QLineEdit(this)),
      edt_course_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Нова валюта"));
  edt_name_->setObjectName(QStringLiteral("edtName"));
  edt_course_->setObjectName(QStringLiteral("edtCourse"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Назва валюти"), edt_name_);
  form->addRow(QStringLiteral("Початковий курс"), edt_course_);
  ContentLayout()->addLayout(form);
  FormCreate();
}

QString TdlgNewCurrency::CurrencyName() const {
  return edt_name_->text().trimmed();
}

void TdlgNewCurrency::SetCurrencyName(const QString& name) {
  edt_name_->setText(name);
}

// Returned exactly as typed, so the refusal message can quote it; those who parse it trim it
// first.
QString TdlgNewCurrency::CurrencyCourse() const {
  return edt_course_->text();
}

void TdlgNewCurrency::SetCurrencyCourse(const QString& course) {
  edt_course_->setText(course);
}

// Checked before anything is stored: a currency without its first course is never written.
void TdlgNewCurrency::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  // The name is checked before the course, so when both are wrong the name is reported. Each error
  // carries the edit field it concerns.
  if (CurrencyName().isEmpty()) {
    throw common::TInputError(edt_name_, QStringLiteral("Вкажіть назву валюти."));
  }
  // Only the verdict matters here; the parsed value is dropped and NewCurrency parses the same
  // text again.
  fb::Numeric course;
  if (!ParseCourse(CurrencyCourse().trimmed().toStdString(), course)) {
    throw common::TInputError(edt_course_,
                              QStringLiteral("Курс має бути додатним числом: %1").arg(CurrencyCourse()));
  }
}

TdlgNewCourse::TdlgNewCourse(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgNewCourse), QStringLiteral("dlgNewCourse"),
                            parent),
      lbl_currency_(new QLabel(this)),
      edt_course_(new QLineEdit(this)),
      chb_recalc_(new QCheckBox(QStringLiteral("Перерахувати ціну товарів"), this)),
      cmb_round_up_(new QComboBox(this)),
      chb_pricetags_(new QCheckBox(QStringLiteral("Додати цінники товарів в чергу друку"), this)),
      chb_lables_(new QCheckBox(QStringLiteral("Додати етикетки товарів в чергу друку"), this)) {
  setWindowTitle(QStringLiteral("Нове значення курсу валюти"));
  lbl_currency_->setObjectName(QStringLiteral("lblCurrency"));
  edt_course_->setObjectName(QStringLiteral("edtCourse"));
  chb_recalc_->setObjectName(QStringLiteral("chbRecalc"));
  cmb_round_up_->setObjectName(QStringLiteral("cmbRoundUp"));
  chb_pricetags_->setObjectName(QStringLiteral("chbPricetags"));
  chb_lables_->setObjectName(QStringLiteral("chbLables"));
  // Items are added in list order, which makes the combo index equal to the rounding number.
  for (const char* rounding : kRoundings) {
    cmb_round_up_->addItem(QString::fromUtf8(rounding));
  }
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Валюта:"), lbl_currency_);
  form->addRow(QStringLiteral("Курс"), edt_course_);
  ContentLayout()->addLayout(form);
  ContentLayout()->addWidget(chb_recalc_);
  ContentLayout()->addWidget(cmb_round_up_);
  ContentLayout()->addWidget(chb_pricetags_);
  ContentLayout()->addWidget(chb_lables_);
  // The rounding choice has a meaning only while prices are recalculated, so it follows the check
  // box.
  connect(chb_recalc_, &QCheckBox::toggled, this, [this](bool on) { cmb_round_up_->setEnabled(on); });
  FormCreate();
}

void TdlgNewCourse::SetCurrencyName(const QString& name) {
  lbl_currency_->setText(name);
}

fb::Numeric TdlgNewCourse::CurrencyValue() const {
  return TypedCourse(edt_course_->text());
}

void TdlgNewCourse::SetCurrencyValue(const fb::Numeric& value) {
  // Shown with six decimals and a decimal comma; ParseCourse turns the comma back into a point
  // when the field is read.
  edt_course_->setText(QString::fromStdString(value.Rescaled(-kCourseDecimals).ToString()).replace('.', ','));
}

bool TdlgNewCourse::RecalcPrices() const {
  return chb_recalc_->isChecked();
}

void TdlgNewCourse::SetRecalcPrices(bool recalc) {
  chb_recalc_->setChecked(recalc);
  // Set directly as well, because toggled is not emitted when the box already has the requested
  // state.
  cmb_round_up_->setEnabled(recalc);
}

int TdlgNewCourse::RoundUpType() const {
  // A combo without a selection has index -1, the same number as kNoRecalc; raising it to 0 keeps
  // a requested recalculation from being taken for none.
  return RecalcPrices() ? std::max(0, cmb_round_up_->currentIndex()) : kNoRecalc;
}

void TdlgNewCourse::SetRoundUpType(int type) {
  // Any type but kNoRecalc also ticks the recalculation box; kNoRecalc unticks it and leaves the
  // selected rounding as it was.
  SetRecalcPrices(type != kNoRecalc);
  if (type != kNoRecalc) {
    cmb_round_up_->setCurrentIndex(type);
  }
}

bool TdlgNewCourse::AddPricetags() const {
  // A tick left in the box does not count while recalculation is off; AddLables follows the same
  // rule.
  return RecalcPrices() && chb_pricetags_->isChecked();
}

bool TdlgNewCourse::AddLables() const {
  return RecalcPrices() && chb_lables_->isChecked();
}

TfrmCourses::TfrmCourses(TdlgNewCurrency* new_currency, TdlgNewCourse* new_course, TModalRunner run_modal,
                         QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmCourses), QStringLiteral("frmCourses"),
                              parent),
      dlg_new_currency_(new_currency),
      dlg_new_course_(new_course),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Курси валют"));
  fds_currencies_.SetSelectSql(std::string(kCurrencyColumns) + " order by c.id");
  // Reads a single currency again by its key, with the same columns as the full list.
  fds_currencies_.SetRefreshSql(std::string(kCurrencyColumns) + " where c.id = :ID");
  fds_currencies_.set_key_fields({"ID"});
  RegisterDataSet(fds_currencies_);
  // :ID is the current currency's.
  fds_courses_.SetSelectSql(
      "select h.id, h.currency_id, h.course_change, h.course_value, h.operator_id, "
      "trim(w.name || ' ' || coalesce(w.surname, '')) as operator_name from r_currency_courses h "
      "left join r_workers w on w.id = h.operator_id where h.currency_id = :ID "
      "order by h.course_change desc, h.id desc");
  // The history query above names its parameter after the master's ID field. Its order puts the
  // newest course on top, and of two rows with the same time the one with the higher id comes
  // first.
  fds_courses_.SetMaster(&fds_currencies_);
  RegisterDataSet(fds_courses_);

  auto* left = new QWidget;
  auto* right = new QWidget;
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  left_layout->addWidget(new QLabel(QStringLiteral("Поточні курси валют"), left));
  left_layout->addWidget(NewButtonRow(
      {{"btnNewCurrency", QStringLiteral("Додати нову валюту"), [this] { NewCurrency(); }},
       {"btnNewCourse", QStringLiteral("Задати новий курс обраної валюти"), [this] { NewCourse(); }}},
      left));
  left_layout->addWidget(currencies_.grid.get(), 1);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->addWidget(new QLabel(QStringLiteral("Історія зміни курсу"), right));
  right_layout->addWidget(courses_.grid.get(), 1);
  // The currency side starts at a fixed width with a splitter next to it, and the history fills
  // what remains.
  MainPanel()->AddChild(left, gui::Align::kLeft, kCurrenciesWidth);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(right, gui::Align::kClient);
  FormCreate();
}

TfrmCourses::~TfrmCourses() = default;

void TfrmCourses::InitChild() {
  // Set before the base method runs, so that it already finds this window's document type.
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  // An open set is left alone, so a repeated call does not open it a second time.
  if (!fds_currencies_.Active()) {
    fds_currencies_.Open();
  }
  LoadSettings();
}

void TfrmCourses::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(currencies_, fds_currencies_, kCurrencyLabels, FormSettings());
  ApplyMoneyColumns(courses_, fds_courses_, kCourseLabels, FormSettings());
}

void TfrmCourses::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  // The grid names here must equal those given to the TMoneyGrid members, or the defaults would be
  // filed under a name no grid has.
  common::AddFieldLabelDefaults(form_node, "egrCurrencies", kCurrencyLabels);
  common::AddFieldLabelDefaults(form_node, "egrCourses", kCourseLabels);
}

void TfrmCourses::NewCurrency() {
  if (!run_modal_(*dlg_new_currency_)) {
    return;
  }
  const std::string name = dlg_new_currency_->CurrencyName().toStdString();
  fb::Numeric course;
  // The result needs no check: btnOKClick has already put the same trimmed text through
  // ParseCourse and refused what does not parse.
  ParseCourse(dlg_new_currency_->CurrencyCourse().trimmed().toStdString(), course);
  const int user = Host()->UserID();
  // The currency and its first course are stored together.
  const int id = common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    // Only the name goes into the currency row; the returned id ties the first course to it, which
    // is why this statement must run first.
    fb::Statement insert(transaction, "insert into r_currencies (name) values (:NAME) returning id");
    insert.SetParam("NAME", name);
    insert.Execute();
    const int new_id = static_cast<int>(insert.Get(0).AsInt64());
    fb::Statement history(transaction,
                          "insert into r_currency_courses (currency_id, course_value, operator_id) "
                          "values (:ID, :COURSE, :USER_ID)");
    history.SetParam("ID", new_id);
    history.SetParam("COURSE", course);
    history.SetParam("USER_ID", user > 0 ? fb::Value(user) : fb::Value());
    history.Execute();
    return new_id;
  });
  // Reread after the transaction so that the new row is in the set, then the cursor is placed on
  // it and the history follows.
  fds_currencies_.FullRefresh();
  fds_currencies_.Locate("ID", id);
}

void TfrmCourses::NewCourse() {
  // Without a current currency there is nothing to set a course for, so the dialog is not shown.
  if (!fds_currencies_.Active() || fds_currencies_.IsEmpty()) {
    return;
  }
  // Remembered before the dialog runs; the insert, the repricing and the final Locate all use this
  // id.
  const int id = static_cast<int>(fds_currencies_.FieldByName("ID").AsInteger());
  dlg_new_course_->SetCurrencyName(QString::fromStdString(fds_currencies_.FieldByName("NAME").AsString()));
  const data::Field& current = fds_currencies_.FieldByName("COURSE_VALUE");
  // A currency that has no course yet is offered with 0.
  dlg_new_course_->SetCurrencyValue(current.IsNull() ? fb::Numeric{} : current.Value().AsNumeric());
  dlg_new_course_->SetRecalcPrices(true);
  // Each run starts with recalculation on and no rounding, whatever was chosen last time; the
  // price tag and label boxes are not reset here.
  dlg_new_course_->SetRoundUpType(0);
  if (!run_modal_(*dlg_new_course_)) {
    return;
  }
  const fb::Numeric course = dlg_new_course_->CurrencyValue();
  const int rounding = dlg_new_course_->RoundUpType();
  const bool tags = dlg_new_course_->AddPricetags();
  const bool labels = dlg_new_course_->AddLables();
  const int user = Host()->UserID();
  // Created after the dialog has closed and kept to the end of the method, so it also spans the
  // rereading of the list.
  const TSqlWaitCursor wait;
  // The course and the prices it gives change together: a failed repricing leaves the old course.
  try {
    common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement history(transaction,
                            "insert into r_currency_courses (currency_id, course_value, operator_id) "
                            "values (:ID, :COURSE, :USER_ID)");
      history.SetParam("ID", id);
      history.SetParam("COURSE", course);
      history.SetParam("USER_ID", user > 0 ? fb::Value(user) : fb::Value());
      history.Execute();
      // Without recalculation only the history row is written, and -1 never reaches the procedure
      // as a rounding.
      if (rounding != TdlgNewCourse::kNoRecalc) {
        fb::Statement revaluate(
            transaction,
            "execute procedure revaluate_by_course(:CURRENCY_ID, :COURSE_VALUE, :USER_ID, "
            ":ROUNDUP, :ADDTAGS, :ADDLABELS)");
        revaluate.SetParam("CURRENCY_ID", id);
        // The procedure receives the very value just stored, so the prices are worked out from the
        // same course the history shows.
        revaluate.SetParam("COURSE_VALUE", course);
        revaluate.SetParam("USER_ID", user > 0 ? fb::Value(user) : fb::Value());
        revaluate.SetParam("ROUNDUP", rounding);
        revaluate.SetParam("ADDTAGS", tags ? 1 : 0);
        revaluate.SetParam("ADDLABELS", labels ? 1 : 0);
        revaluate.Execute();
      }
    });
  } catch (...) {
    // The list is reread on failure too, so the window shows what the database really holds, with
    // the cursor back on the same currency. The bare throw then passes the original error on to
    // the caller.
    fds_currencies_.FullRefresh();
    fds_currencies_.Locate("ID", id);
    throw;
  }
  fds_currencies_.FullRefresh();
  fds_currencies_.Locate("ID", id);
}

}  // namespace warehouse
