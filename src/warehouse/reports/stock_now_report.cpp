/*
 * Shows the goods of the chosen group with their stock, prices and sums at the end of a chosen
 * day, and starts the operations on them. One parameterised select feeds the grid: storage, date,
 * show mode and goods parameter are stored as its parameters, then the rows are reopened and the
 * totals counted again. The group tree is the master of the rows and also decides which goods
 * parameters can be filtered by. Mass revaluation takes its figures from a small dialog and writes
 * a new price record for each loaded row in one transaction, after which the rows are reread.
 */
#include "warehouse/reports/stock_now_report.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/core/settings/app_settings.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/goods/serial_rests_dialog.h"
#include "common/ui/host/main_host.h"
#include "data/mem_tree.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "gui/keys/hot_keys.h"
#include "gui/widgets/align_container.h"
#include "warehouse/documents/goods_move_dialog.h"
#include "warehouse/documents/goods_order_dialog.h"
#include "warehouse/documents/goods_write_off_dialog.h"
#include "warehouse/documents/price_history_dialog.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kTagRowHeight = 25;

common::TMainHost& Main() {
  return common::MainHost();
}

// The field names must match the column names of kRestColumns below, since the grid is built from
// both.
constexpr common::TFieldLabel kRestLabels[] = {
    {"TOVAR_ID", "ІД товару", false, 60},         {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_NAME", "Назва товару", true, 240},    {"TOVAR_SECNAME", "Другорядна назва", false},
    {"TOVAR_SHORTDESC", "Короткий опис", false},  {"TOVAR_AMOUNT", "Залишок", true},
    {"TOVAR_MINAMOUNT", "Мін. кількість", false}, {"INC_PRICE", "Прихідна ціна", false},
    {"OUT_PRICE", "Продажна ціна", true},         {"ADDON", "Націнка", true, 60},
    {"INC_DATE", "Останній прихід", true, 100},   {"OUT_DATE", "Останній продаж", false, 100},
    {"STOR_ID", "ІД складу", false, 50},          {"STORAGE", "Розташування", true, 90},
    {"INC_SUMM", "Прихідна сума", false, 100},    {"OUT_SUMM", "Продажна сума", true, 100},
    {"TERM_GOOD", "Придатний до", true, 100},     {"TERM_WARN", "Попереджувати з", false, 100},
    {"CGROUP_ID", "ІД групи", false, 50},         {"GROUP_NAME", "Назва групи", false, 140},
};

// Shared by the full select and the single-row refresh, so that a refreshed row has the same
// columns in the same order. ADDON is the markup in whole percent: bought at 80 and sold at 100
// gives 100 * 100 / 80 - 100 = 25. A null or zero purchase price gives 0, which also avoids a
// division by zero.
constexpr const char* kRestColumns =
    "select r.tovar_id, r.tovar_code, r.tovar_name, r.tovar_secname, r.tovar_shortdesc, r.tovar_amount, "
    "r.tovar_minamount, cast(r.inc_price as numeric(18, 2)) as inc_price, "
    "cast(r.out_price as numeric(18, 2)) as out_price, "
    "iif(coalesce(r.inc_price, 0) = 0, 0, cast(r.out_price * 100 / r.inc_price - 100 as integer)) as addon, "
    "r.inc_date, r.out_date, r.stor_id, r.storage, r.inc_summ, r.out_summ, r.term_good, r.term_warn, "
    "r.cgroup_id, "
    "r.group_name ";

// The show buttons and the goods parameter are conditions on parameters: nothing typed reaches the
// statement's text.
const std::string kRestSelect =
    std::string(kRestColumns) +
    "from select_rests_ondate(:OID, null, :STORAGE_ID, :ON_MOMENT) r "
    "where (:SHOW_MODE = 0 or :SHOW_MODE = 1 and r.tovar_amount <> 0 or :SHOW_MODE = 2 and "
    "r.out_date = :DATE_BEFORE and r.tovar_amount <= coalesce(r.tovar_minamount, 0)) "
    "and (cast(:TAG_ID as integer) is null or iif(r.tovar_id in (select t.tovar_id from cr_tovar_tags t "
    "where t.tag_id = :TAG_ID and (cast(:TAG_VALUE as varchar(256)) is null or t.tag_value = :TAG_VALUE)), "
    "1, 0) "
    "<> :TAG_INVERT)";
// Rereads one row by goods, storage and code. It has no show mode or goods parameter condition, so
// a row that stops meeting them after an edit is still returned, until the whole list is reopened.
const std::string kRestRefresh = std::string(kRestColumns) +
                                 "from select_rests_ondate(null, :TOVAR_ID, :STOR_ID, :ON_MOMENT) r "
                                 "where r.tovar_code = :TOVAR_CODE";

// The last moment of the day, so that the stock is asked for with the whole day behind it and not
// as at its midnight. An invalid date stands for today.
fb::Value EndOfDay(const QDate& day) {
  const QDate date = day.isValid() ? day : QDate::currentDate();
  return fb::Value(
      fb::Timestamp{fb::Date{date.year(), date.month(), date.day()}, fb::Time{23, 59, 59, 9999}});
}

std::int64_t ToE4(const fb::Value& value) {
  if (value.IsNull()) {
    return 0;
  }
  fb::Numeric number = value.AsNumeric();
  while (number.scale < -4) {
    number.value /= 10;
    ++number.scale;
  }
  while (number.scale > -4) {
    number.value *= 10;
    --number.scale;
  }
  return number.value;
}

}  // namespace

// Adds the percentage to the purchase price and then rounds up to the chosen step; both prices are
// in ten-thousandths. With 125000 (12.50) and 15 percent the price is 143750 (14.375); round_up 1
// makes it 144000 (14.40), round_up 2 makes it 150000 (15.00), and another value leaves it as it
// is.
std::int64_t RevaluedPrice(std::int64_t inc_price_e4, int percent, int round_up) {
  // inc + inc * percent / 100, to 4 decimals (half away from zero)
  const std::int64_t scaled = inc_price_e4 * (100 + percent);
  // Integer division drops the remainder towards zero, so half of the divisor is added with the
  // sign of the value first: 150 becomes 200 / 100 = 2, and -150 becomes -2.
  std::int64_t price = (scaled + (scaled >= 0 ? 50 : -50)) / 100;
  // The steps are 0.10 and 1.00 in ten-thousandths. Step 0 means no rounding and must be tested
  // before the modulo below.
  const std::int64_t step = round_up == 1 ? 1000 : round_up == 2 ? 10000 : 0;
  // A price already on the step is left alone, otherwise 14.40 would become 14.50. One step is
  // added only to a positive price: for a negative one the division towards zero has already moved
  // it up.
  if (step > 0 && price % step != 0) {
    price = (price / step + (price > 0 ? 1 : 0)) * step;
  }
  return price;
}

// --- the dialog ---------------------------------------------------------------------------------------

TdlgChangePrices::TdlgChangePrices(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgChangePrices), QStringLiteral("dlgChangePrices"),
                    parent),
      edt_percent_(new QLineEdit(this)),
      edt_new_price_(new QLineEdit(this)),
      edt_reason_(new QLineEdit(this)),
      rounding_(new QButtonGroup(this)) {
  setWindowTitle(QStringLiteral("Масова переоцінка товарів"));
  edt_percent_->setObjectName(QStringLiteral("edtPercent"));
  // Digits only, so the percentage is a whole number and cannot be negative; the empty text is
  // allowed because the new price may be given instead.
  edt_percent_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  edt_new_price_->setObjectName(QStringLiteral("edtNewPrice"));
  // The comma is the decimal separator here. The pattern lets several commas through, and
  // NewPriceCents turns such a text into 0.
  edt_new_price_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), this));
  edt_reason_->setObjectName(QStringLiteral("edtReason"));
  auto* form = new QVBoxLayout;
  form->addWidget(new QLabel(QStringLiteral("Вкажіть відсоток націнки"), this));
  form->addWidget(edt_percent_);
  form->addWidget(new QLabel(QStringLiteral("або нову ціну"), this));
  form->addWidget(edt_new_price_);
  form->addWidget(new QLabel(QStringLiteral("Причина переоцінки товарів"), this));
  form->addWidget(edt_reason_);
  auto* box = new QGroupBox(QStringLiteral("Параметри заокруглення"), this);
  box->setObjectName(QStringLiteral("rgrRounding"));
  auto* box_layout = new QVBoxLayout(box);
  int index = 0;
  // The position in this list becomes the button id and is passed on as round_up to RevaluedPrice,
  // so the order of the texts must follow the steps there: 0 none, 1 for 0.10, 2 for 1.00.
  for (const QString& text :
       {QStringLiteral("Не заокруглювати ціну"), QStringLiteral("Заокруглити до 10 коп вгору"),
        QStringLiteral("Заокруглити до 1 грн вгору")}) {
    auto* radio = new QRadioButton(text, box);
    rounding_->addButton(radio, index++);
    box_layout->addWidget(radio);
  }
  // Rounding up to 0.10 is the initial choice.
  rounding_->button(1)->setChecked(true);
  form->addWidget(box);
  ContentLayout()->addLayout(form);
  connect(edt_percent_, &QLineEdit::textChanged, this, [this] { FollowFields(); });
  connect(edt_new_price_, &QLineEdit::textChanged, this, [this] { FollowFields(); });
  FormCreate();
}

// Gives 0 for an empty field and for a number too large for an int.
int TdlgChangePrices::Percent() const {
  bool ok = false;
  const int value = edt_percent_->text().toInt(&ok);
  return ok ? value : 0;
}

// Reads the price without floating point, so that no cent is lost: "12,5" gives 1250, ",5" gives
// 50 and "12,345" gives 1234, as digits after the second are dropped. Empty text, more than one
// comma or an overflowing whole part gives 0, which Revalue takes as no new price.
std::int64_t TdlgChangePrices::NewPriceCents() const {
  bool ok = false;
  const QString text = edt_new_price_->text().trimmed();
  const QStringList parts = text.split(QLatin1Char(','));
  if (text.isEmpty() || parts.size() > 2) {
    return 0;
  }
  // An empty whole part is a valid zero, so it is told apart from a failed conversion, which is
  // refused below.
  const qlonglong whole = parts[0].isEmpty() ? 0 : parts[0].toLongLong(&ok);
  if (!parts[0].isEmpty() && !ok) {
    return 0;
  }
  // Two zeros are appended before cutting to two digits, so that "5" is read as 50 cents and not
  // as 5.
  const QString fraction =
      parts.size() == 2 ? (parts[1] + QStringLiteral("00")).left(2) : QStringLiteral("00");
  const int cents = fraction.toInt(&ok);
  return ok ? whole * 100 + cents : 0;
}

QString TdlgChangePrices::Reason() const {
  return edt_reason_->text();
}

// The button group answers with a negative id when nothing is checked; that counts as no rounding.
int TdlgChangePrices::RoundUp() const {
  return rounding_->checkedId() < 0 ? 0 : rounding_->checkedId();
}

// An index without a button is ignored and the present choice stays.
void TdlgChangePrices::SetRoundUp(int index) {
  if (QAbstractButton* button = rounding_->button(index)) {
    button->setChecked(true);
  }
}

// Either field is enough to accept the dialog. When both are filled, Revalue prefers a new price
// above zero to the percentage.
void TdlgChangePrices::FollowFields() {
  btnOK()->setEnabled(!edt_percent_->text().isEmpty() || !edt_new_price_->text().isEmpty());
}

// The text signals fire only on a change, so the state of the OK button has to be set here for a
// dialog shown with untouched fields.
void TdlgChangePrices::FormShow() {
  TfrmParentDlg::FormShow();
  FollowFields();
}

// --- the report ---------------------------------------------------------------------------------------

TfrmRpRestsNow::TfrmRpRestsNow(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpRestsNow, QStringLiteral("Залишки товару на даний момент"),
                     parent) {
  fds_rests_ = &NewDataSet("fdsRests", kRestSelect);
  // Used by Refresh after a card or a price dialog was accepted, which spares rereading the whole
  // list for one changed row.
  fds_rests_->SetRefreshSql(kRestRefresh);
  // The code alone does not identify a row, because the same goods can lie in several storages.
  fds_rests_->set_key_fields({"TOVAR_CODE", "STOR_ID"});
  // By name, put in order here: the server's sort of these wide rows took a third of its time.
  fds_rests_->set_fetched_order({{"TOVAR_NAME", true}, {"STOR_ID", true}}, true);
  // A deleted row retires its goods item.
  fds_rests_->SetDeleteSql("update r_tovar set ttype = 3 where id = :TOVAR_ID");
  // The update that retires a goods item is committed without a separate call from this class.
  fds_rests_->set_auto_commit(true);
  rests_ = &NewGrid(*fds_rests_, "egrRests", kRestLabels);
  QWidget* bar = NewBar({
      {"btnFirst", QStringLiteral("Перший запис"), [this] { fds_rests_->First(); }},
      {"btnLast", QStringLiteral("Останній запис"), [this] { fds_rests_->Last(); }},
      {"btnEdit", QStringLiteral("Редагувати"), [this] { EditGoods(); }},
      {"btnDelete", QStringLiteral("Видалити товар"), [this] { RetireGoods(); }},
      {"btnHistory", QStringLiteral("Історія документів"), [this] { ShowGoodsHistory(); }},
      {"btnPriceHistory", QStringLiteral("Історія зміни цін"), [this] { ShowPriceHistory(); }},
      {"btnSerials", QStringLiteral("Залишок по серійних номерах"), [this] { ShowSerialRests(); }},
      {"btnRevalue", QStringLiteral("Масова переоцінка"), [this] { MassRevaluation(); }},
  });
  cmb_storage_ = AddChoice(bar, "cmbStorage", QString(), 130);
  connect(cmb_storage_, &QComboBox::activated, this, [this](int index) { ChooseStorage(index); });
  show_group_ = new QButtonGroup(bar);
  // An exclusive group would not let the user release the pressed button. Show keeps at most one
  // of the two pressed instead.
  show_group_->setExclusive(false);
  auto* layout = static_cast<QHBoxLayout*>(bar->layout());
  // Inserting starts at position 1, which keeps the first item of the bar in front and the two
  // buttons in the order of the list.
  int at = 1;
  for (const auto& [show, text] : std::initializer_list<std::pair<TShow, QString>>{
           {TShow::kInStock, QStringLiteral("Показати лише наявні товари")},
           {TShow::kSoldOut, QStringLiteral("Показати випродані товари")}}) {
    auto* button = new QPushButton(text, bar);
    button->setObjectName(show == TShow::kInStock ? QStringLiteral("btnInStock")
                                                  : QStringLiteral("btnSoldOut"));
    button->setCheckable(true);
    show_group_->addButton(button, static_cast<int>(show));
    layout->insertWidget(at++, button);
  }
  // This signal comes from clicks only, so Show can set the buttons' checked state without calling
  // itself again.
  connect(show_group_, &QButtonGroup::idClicked, this, [this](int id) { Show(static_cast<TShow>(id)); });
  QWidget* bottom = NewBar({});
  lbl_totals_ = AddLabel(bottom, "lblTotals");

  gui::DataGrid* grid = rests_->grid.get();
  // With this policy the actions added to the view below make up its context menu.
  grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (const auto& [text, action] : std::initializer_list<std::pair<QString, std::function<void()>>>{
           {QStringLiteral("Списати"), [this] { WriteOff(); }},
           {QStringLiteral("Передати"), [this] { Move(); }},
           {QStringLiteral("Замовити"), [this] { Order(); }}}) {
    auto* item = new QAction(text, grid->view());
    connect(item, &QAction::triggered, this, action);
    grid->view()->addAction(item);
  }
  HotKeys().Bind(Qt::CTRL | Qt::Key_E, [this] { EditGoods(); });
  HotKeys().Bind(Qt::CTRL | Qt::Key_H, [this] { ShowGoodsHistory(); });

  // The goods parameters of the group, under the group tree.
  pnl_tag_rows_ = new QWidget(pnlOptions());
  pnl_tag_rows_->setObjectName(QStringLiteral("pnlTagRows"));
  pnl_tag_rows_->setLayout(new QVBoxLayout);
  pnl_tag_rows_->layout()->setContentsMargins(0, 0, 0, 0);
  static_cast<QVBoxLayout*>(pnlOptions()->layout())->addWidget(pnl_tag_rows_);
  // Both check boxes are looked up by object name in the options panel and used at once, so they
  // must exist there under exactly these names by now.
  chb_filter_tags_ = pnlOptions()->findChild<QCheckBox*>(QStringLiteral("chbFilterTags"));
  chb_invert_ = pnlOptions()->findChild<QCheckBox*>(QStringLiteral("chbInvertFilter"));
  // The clicked signal is used rather than toggled: BuildTagPanel and Invert uncheck the inversion
  // box from code, and that must not start another reread.
  connect(chb_filter_tags_, &QCheckBox::clicked, this, [this] { BuildTagPanel(); });
  connect(chb_invert_, &QCheckBox::clicked, this, [this](bool on) { Invert(on); });

  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(bottom, gui::Align::kBottom, 30);
  MainPanel()->AddChild(grid, gui::Align::kClient);
  // The select needs a value for its parameters before it is first opened. Show mode 0 lists all
  // goods, and inversion 0 keeps the goods that match the parameter.
  for (const char* name : {"SHOW_MODE", "TAG_INVERT"}) {
    fds_rests_->SetParam(name, 0);
  }
  // A null TAG_ID switches the goods parameter condition off as a whole; a null TAG_VALUE under a
  // set TAG_ID accepts any value of that parameter.
  fds_rests_->SetParam("TAG_ID", fb::Value());
  fds_rests_->SetParam("TAG_VALUE", fb::Value());
  fds_rests_->SetParam("STORAGE_ID", 0);
  SetDateParams();
  // The tree is the master for :OID, the one parameter of the select that this class does not set
  // by hand. The rows are not opened along with the tree; InitChild opens them once storage and
  // date are known.
  fds_rests_->SetMaster(&mteGroupTree(), {.open_with_master = false});
  // Posting a row can change its sums, so the totals are counted again.
  fds_rests_->after_post = [this](data::DataSet&) { ShowTotals(); };
  FormCreate();
}

TfrmRpRestsNow::~TfrmRpRestsNow() = default;

// Both parameters come from the same day and are set together: DATE_BEFORE is the day of the last
// sale looked for by the sold-out mode, ON_MOMENT the moment of the stock. Without a valid start
// date, today is used.
void TfrmRpRestsNow::SetDateParams() {
  const QDate day = StartDate().isValid() ? StartDate() : QDate::currentDate();
  fds_rests_->SetParam("DATE_BEFORE", DateParam(day));
  fds_rests_->SetParam("ON_MOMENT", EndOfDay(day));
}

void TfrmRpRestsNow::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  lbl_totals_->clear();
  PrintingDS = fds_rests_;
  FillStorageChoice(*cmb_storage_, QStringLiteral("Всі склади"), true, false);
  // The host's storage is preselected if the list has it, otherwise the first entry, all storages,
  // is taken. The list must be filled before this.
  if (!ChooseId(*cmb_storage_, Main().StorageID())) {
    cmb_storage_->setCurrentIndex(0);
  }
  // Must come before the reopening, because SetDateParams reads the start date.
  SetStartDate(QDate::currentDate());
  Reopen(*fds_rests_, [this] {
    fds_rests_->SetParam("STORAGE_ID", ChosenId(*cmb_storage_));
    SetDateParams();
  });
  // Built after the rows are opened, from the tree's current group.
  BuildTagPanel();
  ShowTotals();
}

// The totals are shown unless the settings turn them off explicitly: a missing settings object, a
// missing node or a missing value all count as on. With the totals off or the rows closed the
// label is emptied, so no old figures stay.
void TfrmRpRestsNow::ShowTotals() {
  const common::TAppSettings* settings = Main().CurrentSettings();
  const bool shown = settings == nullptr || settings->BehaviourNode().IsNil() ||
                     settings->BehaviourNode().Node("restsnow").IsNil() ||
                     settings->BehaviourNode().Node("restsnow").GetBool("showtotal", true);
  if (!shown || !fds_rests_->Active()) {
    lbl_totals_->clear();
    return;
  }
  double inc = 0;
  double out = 0;
  // The column positions are looked up once, outside the loop over the rows.
  const int inc_column = fds_rests_->FieldByName("INC_SUMM").index();
  const int out_column = fds_rests_->FieldByName("OUT_SUMM").index();
  // The rows are read by number, so the current row of the grid does not have to move. A null sum
  // adds nothing.
  for (int row = 0; row < fds_rests_->RecordCount(); ++row) {
    const fb::Value& a = fds_rests_->ValueAt(row, inc_column);
    const fb::Value& b = fds_rests_->ValueAt(row, out_column);
    inc += a.IsNull() ? 0 : a.AsDouble();
    out += b.IsNull() ? 0 : b.AsDouble();
  }
  const QLocale locale;
  lbl_totals_->setText(QStringLiteral("Всього найменувань: %1, прихідна сума: %2, продажна сума: %3.")
                           .arg(fds_rests_->RecordCount())
                           .arg(locale.toString(inc, 'f', 2), locale.toString(out, 'f', 2)));
}

// Reopens the rows with the storage and day now chosen. With keep_row it returns to the row that
// was current, if it is still in the list.
void TfrmRpRestsNow::Reread(bool keep_row) {
  // Code and storage are copied before the reopening, since the current row is lost with it.
  const std::string code = keep_row ? CurrentText("TOVAR_CODE").toStdString() : std::string();
  const fb::Value storage = keep_row && fds_rests_->Active() && !fds_rests_->IsEmpty()
                                ? fds_rests_->FieldByName("STOR_ID").Value()
                                : fb::Value();
  Reopen(*fds_rests_, [this] {
    fds_rests_->SetParam("STORAGE_ID", ChosenId(*cmb_storage_));
    SetDateParams();
  });
  // Both key fields are searched for; by the code alone the cursor could land on the same goods in
  // another storage. A row without a code is not looked for.
  if (!code.empty()) {
    fds_rests_->Locate(std::vector<std::string>{"TOVAR_CODE", "STOR_ID"},
                       std::vector<fb::Value>{fb::Value(code), storage});
  }
  ShowTotals();
}

void TfrmRpRestsNow::PeriodChanged() {
  // A date set before the first opening, as in InitChild, needs no reread; the opening itself
  // takes the date.
  if (!fds_rests_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  Reread(false);
}

void TfrmRpRestsNow::ReloadForm() {
  TfrmReportBase::ReloadForm();
  // The row is kept here, unlike after a change of storage or period, because the reload is meant
  // to show the same place again.
  Reread(true);
}

// Also usable from code: the index is set first, and setting it does not raise the activated
// signal, so the list is reread once.
void TfrmRpRestsNow::ChooseStorage(int index) {
  cmb_storage_->setCurrentIndex(index);
  Reread(false);
}

int TfrmRpRestsNow::Storage() const {
  return ChosenId(*cmb_storage_);
}

// Only moves the choice; the rows follow at the next reread, whereas ChooseStorage rereads at
// once.
void TfrmRpRestsNow::SetStorage(int storage_id) {
  ChooseId(*cmb_storage_, storage_id);
}

void TfrmRpRestsNow::Show(TShow show) {
  // Choosing the mode already in force goes back to all goods: the first click on the in-stock
  // button gives kInStock, the second gives kAll.
  show_ = show_ == show ? TShow::kAll : show;
  // The click has already changed one button, so both are set from the mode, which also releases
  // the other one.
  for (QAbstractButton* button : show_group_->buttons()) {
    button->setChecked(show_group_->id(button) == static_cast<int>(show_));
  }
  // In SQL a comparison with null is never true, so without a date the sold-out mode would find no
  // rows.
  if (show_ == TShow::kSoldOut && fds_rests_->Param("DATE_BEFORE").IsNull()) {
    fds_rests_->SetParam("DATE_BEFORE", DateParam(QDate::currentDate()));
  }
  // The enum's number goes to the select as it is and must stay in step with its conditions: 0 for
  // all, 1 for a stock other than zero, 2 for goods last sold on the day whose stock is at or
  // below the minimum. Storage and dates keep their last values.
  Reopen(*fds_rests_, [this] { fds_rests_->SetParam("SHOW_MODE", static_cast<int>(show_)); });
  ShowTotals();
}

void TfrmRpRestsNow::ScanBarcode(const QString& code) {
  TfrmReportBase::ScanBarcode(code);
  // The search is by code only, so the row found may belong to any storage in the list.
  fds_rests_->Locate("TOVAR_CODE", fb::Value(code.toStdString()));
}

// --- the goods parameters -----------------------------------------------------------------------------

void TfrmRpRestsNow::ClearTagRows() {
  for (const TTagRow& row : tag_rows_) {
    // The control's parent is the row widget; deleting it also deletes the label, the control and
    // the button inside.
    delete row.control->parentWidget();
  }
  // The pointers in the list are dangling after the deletion and must go at once.
  tag_rows_.clear();
}

// Rebuilds the filter rows for the current group: one row for each goods parameter, with a list of
// values or a text field. When the filter box is off, the panel is left empty.
void TfrmRpRestsNow::BuildTagPanel() {
  ClearTagRows();
  chb_invert_->setChecked(false);
  if (!chb_filter_tags_->isChecked()) {
    return;
  }
  const data::MemTree& tree = mteGroupTree();
  // Without a current group the id is 0, and the parameters assigned to group 0 are still found.
  const int group =
      tree.IsEmpty() || tree.RecNo() < 0 ? 0 : static_cast<int>(tree.FieldByName("OID").AsInteger());
  // The recursive part climbs from the group to its ancestors, so parameters assigned higher up
  // apply too, as do those of group 0. The test g.id <> up.id stops at a group that is its own
  // parent. A parameter of type 1 gives a row per value, one of type 2 a single row with null
  // values. The loop below depends on the order by n.id.
  fb::Statement tags(
      Main().ftrRead(),
      "with recursive up as (select id, parent from r_groups where id = :G union all "
      "select g.id, g.parent from r_groups g join up on g.id = up.parent where g.id <> up.id) "
      "select n.id, n.name, n.ttype, v.id, v.tag_value, v.is_default from tag_names n "
      "left join tag_values v on v.tag_id = n.id and n.ttype = 1 "
      "where n.ttype in (1, 2) and n.id in (select tag_id from cr_group_tags where group_id = 0 "
      "or group_id in (select id from up)) order by n.id, v.id");
  tags.SetParam("G", group);
  tags.Execute();
  // Adding, selecting and sorting values changes the text of the combo boxes; while this flag is
  // up those changes do not set a filter or reread the rows.
  filling_tags_ = true;
  while (tags.Fetch()) {
    const int tag_id = static_cast<int>(tags.Get(0).AsInt64());
    const bool list = tags.Get(2).AsInt64() == 1;
    // The rows of one parameter come one after another, so a new id means a new parameter, and
    // further rows with the same id only add values to its list.
    if (tag_rows_.empty() || tag_rows_.back().tag_id != tag_id) {
      auto* row = new QWidget(pnl_tag_rows_);
      row->setFixedHeight(kTagRowHeight);
      auto* row_layout = new QHBoxLayout(row);
      row_layout->setContentsMargins(2, 0, 2, 0);
      row_layout->addWidget(new QLabel(QString::fromStdString(tags.Get(1).AsString()), row));
      QWidget* control = nullptr;
      // The handlers capture the position in tag_rows_. It stays valid because ClearTagRows
      // deletes the widgets, and their connections with them, before the list is refilled.
      const int index = static_cast<int>(tag_rows_.size());
      if (list) {
        auto* values = new QComboBox(row);
        // Editable so that "*" for any value can be typed; NoInsert keeps typed text from becoming
        // an entry of the list.
        values->setEditable(true);
        values->setInsertPolicy(QComboBox::NoInsert);
        connect(values, &QComboBox::currentTextChanged, this, [this, index] {
          if (!filling_tags_) {
            ApplyTagRow(index);
          }
        });
        control = values;
      } else {
        auto* edit = new QLineEdit(row);
        // Digits and the asterisk are accepted; the asterisk is what ApplyTagRow takes as any
        // value.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9*]*")), edit));
        connect(edit, &QLineEdit::editingFinished, this, [this, index] { ApplyTagRow(index); });
        control = edit;
      }
      control->setFixedWidth(120);
      auto* button = new QPushButton(QStringLiteral("-"), row);
      button->setFixedSize(22, 22);
      button->setToolTip(QStringLiteral("Виключити тег з фільтру"));
      button->setEnabled(list || tag_id > 0);
      connect(button, &QPushButton::clicked, this, [this, index] { ToggleTagRow(index); });
      row_layout->addWidget(control);
      row_layout->addWidget(button);
      pnl_tag_rows_->layout()->addWidget(row);
      tag_rows_.push_back({tag_id, control, button});
    }
    // The value's id travels as item data behind its text, because the filter compares ids. A list
    // parameter without values gives a null id here and adds nothing.
    if (auto* values = qobject_cast<QComboBox*>(tag_rows_.back().control);
        values != nullptr && !tags.IsNull(3)) {
      values->addItem(QString::fromStdString(tags.Get(4).AsString()),
                      static_cast<int>(tags.Get(3).AsInt64()));
      // The default value is selected as it arrives. Otherwise the selection is removed after the
      // first item, because Qt selects the first item added to an empty combo box by itself.
      if (!tags.IsNull(5) && tags.Get(5).AsInt64() == 1) {
        values->setCurrentIndex(values->count() - 1);
      } else if (values->count() == 1) {
        values->setCurrentIndex(-1);
      }
    }
  }
  // Sorted by text only now, as the query delivers the values by id. The flag is still up during
  // the sort.
  for (const TTagRow& row : tag_rows_) {
    if (auto* values = qobject_cast<QComboBox*>(row.control)) {
      values->model()->sort(0);
    }
  }
  filling_tags_ = false;
}

// Empties the filter fields except the given one; -1 empties all of them. The flag keeps the combo
// boxes from applying a filter while being cleared, and clearing a line edit does not raise
// editingFinished.
void TfrmRpRestsNow::ClearOtherRows(int row) {
  filling_tags_ = true;
  for (int i = 0; i < TagRowCount(); ++i) {
    if (i == row && row >= 0) {
      continue;
    }
    if (auto* values = qobject_cast<QComboBox*>(tag_rows_[i].control)) {
      // Typed text that is not in the list has no index to reset, so the edit text is cleared
      // separately.
      values->setCurrentIndex(-1);
      values->clearEditText();
    } else if (auto* edit = qobject_cast<QLineEdit*>(tag_rows_[i].control)) {
      edit->clear();
    }
  }
  filling_tags_ = false;
}

// Makes one row the filter, so that one condition at most is in force and the other fields show
// nothing. A listed value sets both parameters, "*" sets the parameter with any value, and a text
// that is neither leaves the condition as it was. The rows are then reread with the current row
// kept.
void TfrmRpRestsNow::ApplyTagRow(int row) {
  ClearOtherRows(row);
  const TTagRow& tag = tag_rows_.at(row);
  if (auto* values = qobject_cast<QComboBox*>(tag.control)) {
    const int chosen = values->findText(values->currentText());
    if (chosen >= 0) {
      fds_rests_->SetParam("TAG_ID", tag.tag_id);
      // The id of the value is sent as text: for parameter 7 and the value with id 31 the select
      // gets TAG_ID 7 and TAG_VALUE "31".
      fds_rests_->SetParam("TAG_VALUE", std::to_string(values->itemData(chosen).toInt()));
    } else if (values->currentText() == QLatin1String("*")) {
      fds_rests_->SetParam("TAG_ID", tag.tag_id);
      fds_rests_->SetParam("TAG_VALUE", fb::Value());
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(tag.control); edit->text() == QLatin1String("*")) {
    fds_rests_->SetParam("TAG_ID", tag.tag_id);
    fds_rests_->SetParam("TAG_VALUE", fb::Value());
  }
  ReloadForm();
}

void TfrmRpRestsNow::ToggleTagRow(int row) {
  QPushButton* button = tag_rows_.at(row).button;
  // The caption is the state of the row: "-" means it can still be excluded, "+" that it is
  // excluded and its field disabled.
  const bool exclude = button->text() == QLatin1String("-");
  button->setText(exclude ? QStringLiteral("+") : QStringLiteral("-"));
  button->setToolTip(exclude ? QStringLiteral("Включити тег до фільтру")
                             : QStringLiteral("Виключити тег з фільтру"));
  tag_rows_.at(row).control->setEnabled(!exclude);
  // The button holds no value: every row is emptied, the condition in force stays.
  ClearOtherRows(-1);
  ReloadForm();
}

// Turns the condition round: the select gives 1 for goods with the parameter and 0 for those
// without, and keeps what differs from TAG_INVERT, so 1 leaves the goods without it. Without a
// parameter there is nothing to invert, so the box is unchecked again and nothing is reread.
void TfrmRpRestsNow::Invert(bool on) {
  if (on && fds_rests_->Param("TAG_ID").IsNull()) {
    chb_invert_->setChecked(false);
    gui::CurrentPrompter().Inform(QStringLiteral("Спочатку задайте критерій фільтру."));
    return;
  }
  fds_rests_->SetParam("TAG_INVERT", on ? 1 : 0);
  ReloadForm();
}

// --- revaluation --------------------------------------------------------------------------------------

int TfrmRpRestsNow::Revalue(int percent, std::int64_t new_price_cents, int round_up, const QString& reason) {
  data::SqlDataSet& rows = *fds_rests_;
  // All the price records are written in one transaction, whose function gives back their number.
  // The loop covers the rows as loaded, so the group, storage, show mode and goods parameter in
  // force decide what is revalued, not the current row.
  const int written = common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
    // The time is read once, so that the records of one revaluation carry the same moment; asking
    // for it in each insert could give different ones.
    fb::Statement now(transaction, "select current_timestamp from rdb$database");
    now.Execute();
    now.Fetch();
    const fb::Value moment = now.Get(0);
    // One statement serves all the rows. Its nine parameters are set again for each row, so
    // nothing is carried over from the row before.
    fb::Statement insert(
        transaction,
        "insert into r_prices (tovar_id, tovar_code, tovar_price, sell_price, date_change, "
        "operator, reason, current_storage, current_samount) values (:TOVAR_ID, :TOVAR_CODE, "
        ":INC_PRICE, :SELL_PRICE, :MOMENT, :USER_ID, :REASON, :STORAGE, :AMOUNT)");
    int count = 0;
    for (int row = 0; row < rows.RecordCount(); ++row) {
      const auto value = [&](const char* name) { return rows.ValueAt(row, rows.FieldByName(name).index()); };
      const fb::Value inc = value("INC_PRICE");
      // A typed price above zero wins and is used without rounding: 1250 cents * 100 = 125000
      // ten-thousandths. Otherwise the price is worked out from the row's own purchase price,
      // where null counts as 0.
      const std::int64_t price_e4 =
          new_price_cents > 0 ? new_price_cents * 100 : RevaluedPrice(ToE4(inc), percent, round_up);
      insert.SetParam("TOVAR_ID", value("TOVAR_ID"));
      insert.SetParam("TOVAR_CODE", value("TOVAR_CODE"));
      insert.SetParam("INC_PRICE", inc);
      // The scale -4 must match the ten-thousandths of price_e4.
      insert.SetParam("SELL_PRICE", fb::Value(fb::Numeric{price_e4, -4}));
      insert.SetParam("MOMENT", moment);
      insert.SetParam("USER_ID", Main().UserID());
      // An empty reason is stored as null and not as an empty text.
      insert.SetParam("REASON", reason.isEmpty() ? fb::Value() : fb::Value(reason.toStdString()));
      insert.SetParam("STORAGE", value("STOR_ID"));
      insert.SetParam("AMOUNT", value("TOVAR_AMOUNT"));
      insert.Execute();
      ++count;
    }
    return count;
  });
  // Read again only after the transaction has ended, with the current row kept.
  Reread(true);
  return written;
}

void TfrmRpRestsNow::MassRevaluation() {
  auto& dialog = common::SharedDialog<TdlgChangePrices>(this);
  if (dialog.exec() != QDialog::Accepted) {
    return;
  }
  Revalue(dialog.Percent(), dialog.NewPriceCents(), dialog.RoundUp(), dialog.Reason());
}

// --- the goods of the current row ---------------------------------------------------------------------

int TfrmRpRestsNow::CurrentGoods() const {
  if (!fds_rests_->Active() || fds_rests_->IsEmpty()) {
    return 0;
  }
  const data::Field& id = fds_rests_->FieldByName("TOVAR_ID");
  return id.IsNull() ? 0 : static_cast<int>(id.AsInteger());
}

// Null and a missing row both give an empty text, so callers cannot tell them apart.
QString TfrmRpRestsNow::CurrentText(const char* field) const {
  if (!fds_rests_->Active() || fds_rests_->IsEmpty()) {
    return QString();
  }
  const data::Field& value = fds_rests_->FieldByName(field);
  return value.IsNull() ? QString() : QString::fromStdString(value.AsString());
}

void TfrmRpRestsNow::EditGoods() {
  if (CurrentGoods() == 0) {
    return;
  }
  auto& card = common::SharedDialog<common::TdlgAddTovar>(this);
  // The dialog object is shared between calls, so the goods must be set before it is shown.
  card.SetTovarID(CurrentGoods());
  if (card.exec() == QDialog::Accepted) {
    fds_rests_->Refresh();
  }
}

void TfrmRpRestsNow::RetireGoods() {
  if (CurrentGoods() == 0) {
    return;
  }
  gui::Question question;
  question.buttons = gui::Buttons::kYesNo;
  question.text = QStringLiteral("Ви справді хочете видалити найменування товару з бази даних?");
  if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
    return;
  }
  // Runs the dataset's delete statement, which sets ttype to 3 on the goods item: its record stays
  // in the database, and the mark belongs to the item as a whole, not to its stock in one storage.
  fds_rests_->Delete();
  // The dataset's hook covers posting only, so after a deletion the totals are counted here.
  ShowTotals();
}

void TfrmRpRestsNow::ShowGoodsHistory() {
  if (CurrentGoods() == 0) {
    return;
  }
  auto& history = common::SharedDialog<common::TdlgTovarHistory>(this);
  // Cleared because the shared dialog may still hold a serial number from another use; here the
  // history is of the item as a whole.
  history.SetTovarSerial(QString());
  history.SetTovarName(CurrentText("TOVAR_NAME"));
  history.SetTovarID(CurrentGoods());
  history.exec();
  rests_->grid->setFocus();
}

void TfrmRpRestsNow::ShowPriceHistory() {
  if (CurrentGoods() == 0) {
    return;
  }
  // The price history is asked for by code and not by id, so it cannot be shown for goods without
  // one.
  if (CurrentText("TOVAR_CODE").isEmpty()) {
    RefuseReport(QStringLiteral("Для товарів без коду історію зміни цін відобразити неможливо."));
  }
  auto& prices = common::SharedDialog<TdlgPriceHistory>(this);
  prices.SetTovarName(CurrentText("TOVAR_NAME"));
  prices.SetTovarCode(CurrentText("TOVAR_CODE"));
  if (prices.exec() == QDialog::Accepted) {
    fds_rests_->Refresh();
  }
  rests_->grid->setFocus();
}

void TfrmRpRestsNow::ShowSerialRests() {
  if (CurrentGoods() == 0) {
    return;
  }
  auto& serials = common::SharedDialog<common::TdlgRestSerial>(this);
  serials.SetTovarName(CurrentText("TOVAR_NAME"));
  serials.SetTovarID(CurrentGoods());
  serials.exec();
}

void TfrmRpRestsNow::WriteOff() {
  if (CurrentGoods() == 0) {
    return;
  }
  auto& off = common::SharedDialog<TdlgOffTovar>(this);
  off.SetTovarID(CurrentGoods());
  // The whole stock of the row is offered as the amount to write off.
  off.SetAmount(fds_rests_->FieldByName("TOVAR_AMOUNT").AsFloat());
  off.exec();
}

void TfrmRpRestsNow::Move() {
  if (CurrentGoods() == 0) {
    return;
  }
  auto& move = common::SharedDialog<TdlgMoveTovar>(this);
  move.SetSndCAgent(IntCagent());
  // The goods leave the storage of the row.
  const data::Field& storage = fds_rests_->FieldByName("STOR_ID");
  // A row without a storage is moved from storage 1.
  move.SetSndStorage(storage.IsNull() ? 1 : static_cast<int>(storage.AsInteger()));
  move.SetTovarCode(CurrentText("TOVAR_CODE"));
  // As with the write-off, the row's full stock is the starting amount.
  move.SetAmount(fds_rests_->FieldByName("TOVAR_AMOUNT").AsFloat());
  move.exec();
}

// Only the goods item is handed over, without storage or amount, unlike the two actions above.
void TfrmRpRestsNow::Order() {
  if (CurrentGoods() == 0) {
    return;
  }
  auto& order = common::SharedDialog<TdlgOrderTovar>(this);
  order.SetTovarID(CurrentGoods());
  order.exec();
}

}  // namespace warehouse
