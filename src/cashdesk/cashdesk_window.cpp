/*
 * Shows the sales checks of one storage and cash desk next to the lines of the current check, and
 * lets a cashier edit, discount, pay and print them. The constructor describes two linked datasets
 * and builds the widgets; InitChild then opens the day's checks, attaches the grids, reads the
 * behaviour settings and starts listening to the head dataset. From then on each change of the
 * current check passes through HeadsScrolled, which refreshes the totals and locks the line grid
 * unless the check is open. Cell edits go through field handlers that mostly post at once, so the
 * datasets' own before and after hooks carry the work. Small helpers wrap the shared write
 * transaction and return 0 or an empty string when there is no current record.
 */
#include "cashdesk/cashdesk_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/format_float.h"
#include "common/core/field_labels.h"
#include "fb/statement.h"
#include "gui/align_container.h"
#include "gui/data_grid.h"
#include "gui/dataset_model.h"
#include "gui/prompter.h"
#include "kelvarn/kelvarn_settings.h"

namespace cashdesk {
namespace {

// The text ends with the from clause, so whatever is appended must start with a where clause. The
// list select and the single-row refresh both use it, which keeps their columns identical.
constexpr const char* kHeadColumns =
    "C.ID, C.INT_CONTRAGENT, C.EXT_CONTRAGENT, C.EXT_CALIAS, C.NUMBER, C.DOC_DATE, C.DOC_TIME, C.AMOUNT, "
    "C.INC_SUMM, C.OUT_SUMM, C.SLL_SUMM, C.RDC_SUMM, C.AVGREDUCE, C.PDV, C.CURRENCY, C.COURSE, C.OPERATOR, "
    "C.OPERATOR_NAME, C.COMMITED, C.DELETED, C.STORAGE, C.CACHEDESK, C.NOTE, C.PAY_SUMM, C.PAY_FORM, "
    "C.ORDERTAXNUM from VW_OUT_CHECK C";

// SHOWDEL widens the filter: with 0 only rows with DELETED = 0 match, with 1 rows with DELETED = 1
// match as well. Ordering by id puts the highest id at the end, where OpenHeaders places the
// cursor.
const std::string kHeadsSelect =
    std::string("select ") + kHeadColumns +
    " WHERE DOC_DATE BETWEEN :START_DATE AND :STOP_DATE and STORAGE = :STORAGE "
    "and CACHEDESK = :CACHEDESK and ((DELETED = :SHOWDEL)or(DELETED=0)) order by c.id";

// Shared by the select and the refresh of the lines, so a refreshed row has the same columns as a
// freshly read one. It already contains the from clause.
constexpr const char* kLineColumns =
    "ID, CHECK_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_SECNAME, AMOUNT, PDV, INC_PRICE, "
    "OUT_PRICE, SLL_PRICE, INC_SUMM, OUT_SUMM, SLL_SUMM, PDV_SUMM, RDC_SUMM, PERCREDUCE, SER_NUMB, "
    "WARRANTY_MONTHS, PTYPE, NOTE, DELETED from VW_OUT_CHECKBODY";

// The names must match the columns in kHeadColumns; a column added there needs its caption here.
constexpr common::TFieldLabel kHeadLabels[] = {
    {"ID", "ІД", false},
    {"INT_CONTRAGENT", "Вн.контрагент", false},
    {"EXT_CONTRAGENT", "Зовн.контрагент", false},
    {"EXT_CALIAS", "Покупець", true, 100},
    {"NUMBER", "Номер", true, 45},
    {"DOC_DATE", "Дата", false},
    {"DOC_TIME", "Час", true, 45},
    {"AMOUNT", "Кількість", false},
    {"INC_SUMM", "Прихідна сума", false},
    {"OUT_SUMM", "Відпускна сума", false},
    {"SLL_SUMM", "Продажна сума", true, 70},
    {"RDC_SUMM", "Знижка", false},
    {"AVGREDUCE", "% знижки", false},
    {"PDV", "ПДВ", false},
    {"CURRENCY", "Валюта", false},
    {"COURSE", "Курс", false},
    {"OPERATOR", "ІД оператора", false},
    {"OPERATOR_NAME", "Оператор", false},
    {"COMMITED", "Проведено", false},
    {"DELETED", "Видалено", false},
    {"STORAGE", "Склад", false},
    {"CACHEDESK", "Каса", false},
    {"NOTE", "Примітка", false},
    {"PAY_SUMM", "Оплачено", false},
    {"PAY_FORM", "Форма оплати", true, 90},
    {"ORDERTAXNUM", "Фіскальний номер", false},
};

// Same rule as for the heads: the names follow the columns in kLineColumns.
constexpr common::TFieldLabel kLineLabels[] = {
    {"ID", "Ідентифікатор", false},
    {"CHECK_ID", "ІД чека", false},
    {"PAPER_POS", "No п/п", true, 40},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 125},
    {"TOVAR_NAME", "Назва товару", true, 260},
    {"TOVAR_SECNAME", "Додаткова назва", false},
    {"AMOUNT", "Кількість", true, 70},
    {"PDV", "ПДВ", false},
    {"INC_PRICE", "Прихідна ціна", false},
    {"OUT_PRICE", "Відпускна ціна", true, 80},
    {"SLL_PRICE", "Продажна ціна", true, 80},
    {"INC_SUMM", "Прихідна сума", false},
    {"OUT_SUMM", "Відпускна сума", false},
    {"SLL_SUMM", "Продажна сума", true, 90},
    {"PDV_SUMM", "Сума ПДВ", false},
    {"RDC_SUMM", "Знижка", true, 70},
    {"PERCREDUCE", "Знижка", false},
    {"SER_NUMB", "Серійний номер", true, 100},
    {"WARRANTY_MONTHS", "Гарантія, місяців", false},
    {"PTYPE", "Тип позиції", false},
    {"NOTE", "Примітка", false},
    {"DELETED", "Видалено", false},
};

// Line kinds offered in the PTYPE column.
const QStringList kLineKindKeys = {"1", "2", "3", "4", "5", "6"};
// Paired with kLineKindKeys by position, so key "4" shows the fourth caption. Both lists must keep
// the same length and order.
const QStringList kLineKinds = {"Стандартна позиція",
                                "Віртуальна позиція",
                                "Реальна позиція",
                                "Недоотримана позиція",
                                "Тара",
                                "Комплект"};

// Deleted checks and lines: red FF, green 70, blue 70.
const QColor kDeletedBackground(0xFF, 0x70, 0x70);

// Stored colours keep red in the low byte and blue in the high one.
QColor StoredColour(int value) {
  // For example 0x00C08040 gives red 0x40, green 0x80 and blue 0xC0. Bits above the low 24 are
  // ignored, and 0 gives black.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// In the format MM is the month and mm the minutes. No seconds are shown, so the ten-second timer
// keeps the text close enough.
QString ClockText() {
  return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

// SQL NULL becomes the fallback, so callers that must tell NULL from 0 pass another number or test
// IsNull themselves. Larger values are narrowed to int.
int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

}  // namespace

// The datasets get their SQL and hooks before BuildControls wraps them in models, and FormCreate
// comes last, when all widgets exist. The clock timer is only prepared here; InitChild starts it.
TfrmCashdesk::TfrmCashdesk(TCashdeskServices services, QWidget* parent)
    : common::TfrmParentChild(QStringLiteral("TfrmCashdesk"), QStringLiteral("frmCashdesk"), parent),
      services_(std::move(services)) {
  setWindowTitle(QStringLiteral("Чеки"));
  ConfigureHeaders();
  ConfigureContents();
  RegisterDataSet(fds_headers_);
  RegisterDataSet(fds_contents_);
  BuildControls();
  tmr_cashdesk_clock_.setInterval(10000);
  connect(&tmr_cashdesk_clock_, &QTimer::timeout, this, &TfrmCashdesk::ShowClock);
  FormCreate();
}

// The listener captures this window, so it is removed first; otherwise changes during teardown
// could call HeadsScrolled on half-destroyed controls. A negative id means none was registered.
TfrmCashdesk::~TfrmCashdesk() {
  if (heads_listener_ >= 0) {
    fds_headers_.RemoveListener(heads_listener_);
  }
  // Unlinks the lines from the heads before either is torn down, so that no detail dataset points
  // at a master that is gone.
  fds_contents_.SetMaster(nullptr);
  // The grids go before the models and datasets they show.
  delete edb_contents_;
  delete edb_headers_;
  // The models are children of this window, but QObject would delete them only after the window's
  // own members are destroyed. Deleting them here ends them while the datasets still exist, and
  // also takes them off the parent's child list, so they are not deleted twice.
  delete contents_model_;
  delete headers_model_;
}

void TfrmCashdesk::ConfigureHeaders() {
  fds_headers_.SetSelectSql(kHeadsSelect);
  // OLD_ID is the key of the row being re-read, so one check can be refreshed without running the
  // day's list again.
  fds_headers_.SetRefreshSql(std::string("select ") + kHeadColumns + " where C.ID = :OLD_ID");
  fds_headers_.SetInsertSql(
      "insert into VW_OUT_CHECK (ID, INT_CONTRAGENT, EXT_CONTRAGENT, NUMBER, DOC_DATE, DOC_TIME, CURRENCY, "
      "COURSE, OPERATOR, COMMITED, DELETED, STORAGE, CACHEDESK, NOTE, PAY_SUMM, PAY_FORM) values (:ID, "
      ":INT_CONTRAGENT, :EXT_CONTRAGENT, :NUMBER, :DOC_DATE, :DOC_TIME, :CURRENCY, :COURSE, :OPERATOR, "
      ":COMMITED, :DELETED, :STORAGE, :CACHEDESK, :NOTE, :PAY_SUMM, :PAY_FORM)");
  // DOC_TIME is written by the insert only, so later edits keep the original time. RDC_SUMM and
  // AVGREDUCE are the reverse: they are written by the update only.
  fds_headers_.SetUpdateSql(
      "update VW_OUT_CHECK set INT_CONTRAGENT = :INT_CONTRAGENT, EXT_CONTRAGENT = :EXT_CONTRAGENT, NUMBER = "
      ":NUMBER, DOC_DATE = :DOC_DATE, RDC_SUMM = :RDC_SUMM, AVGREDUCE = :AVGREDUCE, CURRENCY = :CURRENCY, "
      "COURSE = :COURSE, OPERATOR = :OPERATOR, COMMITED = :COMMITED, DELETED = :DELETED, STORAGE = :STORAGE, "
      "CACHEDESK = :CACHEDESK, NOTE = :NOTE, PAY_SUMM = :PAY_SUMM, PAY_FORM = :PAY_FORM where ID = :OLD_ID");
  fds_headers_.SetDeleteSql("delete from VW_OUT_CHECK where ID = :OLD_ID");
  fds_headers_.set_refresh_deleted_rows(true);
  // The check asks for its id as soon as the new record is begun, whereas a line gets its id at
  // post.
  fds_headers_.SetGenerator("ID", "GEN_OUT_CHECK_ID", data::GeneratorApply::kOnNewRecord);
  fds_headers_.set_auto_commit(true);
  // A new check starts uncommitted and not deleted, which is what CheckIsOpen requires. NULL in
  // COMMITED would count as not open.
  fds_headers_.on_new_record = [this](data::DataSet& heads) {
    heads.FieldByName("COMMITED").SetAsInteger(0);
    heads.FieldByName("DELETED").SetAsInteger(0);
  };
  // Runs on every post, not just the first, so an edited check is stamped with the current storage
  // and desk too. These are the values OpenHeaders filters on. A contractor id below 1 leaves
  // INT_CONTRAGENT as it was.
  fds_headers_.before_post = [](data::DataSet& heads) {
    common::TfrmParentMain* main = common::ParentMainForm();
    heads.FieldByName("STORAGE").SetAsInteger(main->StorageID());
    heads.FieldByName("CACHEDESK").SetAsInteger(main->CachedeskID());
    if (main->ContractorID() >= 1) {
      heads.FieldByName("INT_CONTRAGENT").SetAsInteger(main->ContractorID());
    }
  };
}

// Sets up the lines as a detail of the heads: the :ID parameter in the select is the id of the
// current check, supplied through SetMaster.
void TfrmCashdesk::ConfigureContents() {
  fds_contents_.SetSelectSql(
      std::string("select ") + kLineColumns +
      " where check_id = :ID and ((DELETED = :SHOWDEL)or(DELETED=0)) order by paper_pos, id");
  fds_contents_.SetRefreshSql(std::string("select ") + kLineColumns + " where ID = :OLD_ID");
  fds_contents_.SetInsertSql(
      "insert into VW_OUT_CHECKBODY (ID, CHECK_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, AMOUNT, INC_PRICE, "
      "OUT_PRICE, "
      "SLL_PRICE, SER_NUMB, WARRANTY_MONTHS, PTYPE, NOTE, DELETED) values (:ID, :CHECK_ID, :PAPER_POS, "
      ":TOVAR_ID, "
      ":TOVAR_CODE, :AMOUNT, :INC_PRICE, :OUT_PRICE, :SLL_PRICE, :SER_NUMB, :WARRANTY_MONTHS, :PTYPE, :NOTE, "
      ":DELETED)");
  // INC_PRICE and OUT_PRICE are absent here, so they are sent only when the line is inserted.
  // PERCREDUCE is sent only by the update.
  fds_contents_.SetUpdateSql(
      "update VW_OUT_CHECKBODY set CHECK_ID = :CHECK_ID, PAPER_POS = :PAPER_POS, TOVAR_ID = :TOVAR_ID, "
      "TOVAR_CODE = :TOVAR_CODE, AMOUNT = :AMOUNT, SLL_PRICE = :SLL_PRICE, PERCREDUCE = :PERCREDUCE, "
      "SER_NUMB = "
      ":SER_NUMB, WARRANTY_MONTHS = :WARRANTY_MONTHS, PTYPE = :PTYPE, NOTE = :NOTE, DELETED = :DELETED where "
      "ID "
      "= :OLD_ID");
  fds_contents_.SetDeleteSql("delete from VW_OUT_CHECKBODY where ID = :OLD_ID");
  fds_contents_.SetGenerator("ID", "GEN_OUT_CHECKBODY_ID", data::GeneratorApply::kOnPost);
  fds_contents_.set_auto_commit(true);
  fds_contents_.SetParam("SHOWDEL", 0);
  fds_contents_.SetMaster(&fds_headers_);
  fds_contents_.on_new_record = [](data::DataSet& lines) { lines.FieldByName("DELETED").SetAsInteger(0); };
  // The hooks hand over to BeforeLinePost and AfterLinePost, so each Post issued by a cell handler
  // goes through both.
  fds_contents_.before_post = [this](data::DataSet&) { BeforeLinePost(); };
  fds_contents_.after_post = [this](data::DataSet&) { AfterLinePost(); };
  // prev_serial_ belongs to one line, the one in prev_serial_line_. Moving to a different line or
  // to an empty set drops it, while a scroll event on the same line keeps it.
  fds_contents_.after_scroll = [this](data::DataSet& lines) {
    if (lines.IsEmpty() || lines.FieldByName("ID").Value() != prev_serial_line_) {
      prev_serial_.clear();
    }
  };
}

// Creates the models before the grids but does not join them yet; InitChild does that once the
// fields are open and labelled.
void TfrmCashdesk::BuildControls() {
  headers_model_ = new gui::DataSetModel(fds_headers_, this);
  contents_model_ = new gui::DataSetModel(fds_contents_, this);

  spl_vertical_ = new QSplitter(Qt::Horizontal);
  spl_vertical_->setObjectName(QStringLiteral("splVertical"));
  edb_headers_ = new gui::DataGrid;
  edb_headers_->setObjectName(QStringLiteral("edbHeaders"));
  edb_headers_->setMinimumWidth(150);
  edb_headers_->SetReadOnly(true);
  // The column is ignored, so a check's row is painted as a whole.
  edb_headers_->SetCellStyler([this](int row, int) { return HeaderStyle(row); });
  spl_vertical_->addWidget(edb_headers_);

  spl_horisontal_ = new QSplitter(Qt::Vertical);
  spl_horisontal_->setObjectName(QStringLiteral("splHorisontal"));
  edb_contents_ = new gui::DataGrid;
  edb_contents_->setObjectName(QStringLiteral("edbContents"));
  // Row and column are both ignored because a line's look depends on the state of its check, not
  // on the line itself.
  edb_contents_->SetCellStyler([this](int, int) { return LineStyle(); });
  connect(edb_contents_, &gui::DataGrid::EllipsisClicked, this, [this](int, int) { ChooseLineCode(); });
  spl_horisontal_->addWidget(edb_contents_);
  spl_horisontal_->addWidget(BuildBottomPanel());
  spl_horisontal_->setStretchFactor(0, 3);
  spl_horisontal_->setStretchFactor(1, 2);
  spl_vertical_->addWidget(spl_horisontal_);
  spl_vertical_->setStretchFactor(0, 1);
  spl_vertical_->setStretchFactor(1, 3);
  // Wide enough for the number, time, sum and payment form of each check.
  spl_vertical_->setSizes({380, 1000});
  MainPanel()->AddChild(spl_vertical_, gui::Align::kClient);
}

// The panel is created without a parent; adding it to the splitter makes the splitter its owner.
// The children are laid out as four rows followed by a stretch.
QWidget* TfrmCashdesk::BuildBottomPanel() {
  pnl_bottom_ = new QWidget;
  pnl_bottom_->setObjectName(QStringLiteral("pnlBottom"));
  auto* rows = new QVBoxLayout(pnl_bottom_);
  auto* buttons = new QHBoxLayout;
  // Takes the member pointer by reference, so the call both creates the button and fills the
  // member that other methods use later.
  const auto add_button = [&](QPushButton*& button, const char* name, const QString& hint,
                              const QString& text) {
    button = new QPushButton(text, pnl_bottom_);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setMinimumSize(32, 32);
    buttons->addWidget(button);
  };
  add_button(btn_del_pos_, "btnDelPos", QStringLiteral("Видалити позицію з чека"), QStringLiteral("✕"));
  add_button(btn_refresh_weight_, "btnRefreshWeight", QStringLiteral("Отримати дані з ваги"),
             QStringLiteral("⚖"));
  add_button(btn_pay_with_bonus_, "btnPayWithBonus", QStringLiteral("Вказати спосіб оплати"),
             QStringLiteral("₴"));
  add_button(btn_print_fiscal_check_, "btnPrintFiscalCheck",
             QStringLiteral("Роздрукувати чек на фіскальному реєстраторі"), QStringLiteral("🖶"));
  connect(btn_del_pos_, &QPushButton::clicked, this, &TfrmCashdesk::DeleteLine);
  connect(btn_refresh_weight_, &QPushButton::clicked, this, &TfrmCashdesk::WeighLine);
  connect(btn_pay_with_bonus_, &QPushButton::clicked, this, [this] { btnPayWithBonusClick(); });
  connect(btn_print_fiscal_check_, &QPushButton::clicked, this, &TfrmCashdesk::btnPrintFiscalCheckClick);
  lbl_rest_now_ = new QLabel(QStringLiteral("Залишок"), pnl_bottom_);
  lbl_rest_now_->setObjectName(QStringLiteral("lblRestNow"));
  buttons->addSpacing(8);
  buttons->addWidget(lbl_rest_now_, 1);
  rows->addLayout(buttons);

  auto* reductions = new QHBoxLayout;
  auto* lbl_reduce = new QLabel(QStringLiteral("Знижка, грн"), pnl_bottom_);
  lbl_reduce->setObjectName(QStringLiteral("lblReduce"));
  edt_reduce_ = new QLineEdit(QStringLiteral("0,00"), pnl_bottom_);
  edt_reduce_->setObjectName(QStringLiteral("edtReduce"));
  auto* lbl_perc_reduce = new QLabel(QStringLiteral("Знижка, %"), pnl_bottom_);
  lbl_perc_reduce->setObjectName(QStringLiteral("lblPercReduce"));
  ede_perc_reduce_ = new QSpinBox(pnl_bottom_);
  ede_perc_reduce_->setObjectName(QStringLiteral("edePercReduce"));
  ede_perc_reduce_->setRange(0, 100);
  auto* lbl_payed = new QLabel(QStringLiteral("Оплачено:"), pnl_bottom_);
  lbl_payed->setObjectName(QStringLiteral("lblPayed"));
  edt_payed_ = new QLineEdit(QStringLiteral("0,00"), pnl_bottom_);
  edt_payed_->setObjectName(QStringLiteral("edtPayed"));
  // Digits and one decimal separator; a typed "." becomes ",".
  edt_payed_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[,.]?[0-9]*")), edt_payed_));
  // The signal textEdited fires for user typing only, so the setText below does not re-enter this
  // handler, and amounts written by code do not reach PayedTyped.
  connect(edt_payed_, &QLineEdit::textEdited, this, [this](QString text) {
    if (text.contains(QLatin1Char('.'))) {
      // Calling setText moves the cursor to the end, so its place is saved and put back. The swap
      // is one character for one, as in "12.5" to "12,5", so the old position stays valid.
      const int cursor = edt_payed_->cursorPosition();
      text.replace(QLatin1Char('.'), QLatin1Char(','));
      edt_payed_->setText(text);
      edt_payed_->setCursorPosition(cursor);
    }
    // The validator makes every part optional, so PayedTyped must cope with an empty text and with
    // a lone comma.
    PayedTyped(text);
  });
  for (QWidget* widget : std::initializer_list<QWidget*>{lbl_reduce, edt_reduce_, lbl_perc_reduce,
                                                         ede_perc_reduce_, lbl_payed, edt_payed_}) {
    reductions->addWidget(widget);
  }
  reductions->addStretch(1);
  rows->addLayout(reductions);
  // The sum is applied when editing ends rather than at each keystroke, so a half-typed amount
  // does not become a discount. Text that does not parse as currency changes nothing.
  connect(edt_reduce_, &QLineEdit::editingFinished, this, [this] {
    if (showing_summary_) {
      return;
    }
    const std::optional<base::Currency> summ = base::TryStrToCurr(edt_reduce_->text().toStdString());
    if (summ) {
      ReduceBySumm(summ);
    }
  });
  // Unlike textEdited, valueChanged also fires when code sets the value. Without the
  // showing_summary_ check, displaying a check's percentage would apply it again as a new
  // discount.
  connect(ede_perc_reduce_, &QSpinBox::valueChanged, this, [this](int percent) {
    if (!showing_summary_) {
      ReduceByPercent(percent);
    }
  });

  auto* totals = new QHBoxLayout;
  lbl_check_summ_ = new QLabel(QStringLiteral("Сума по чеку:"), pnl_bottom_);
  lbl_check_summ_->setObjectName(QStringLiteral("lblCheckSumm"));
  QFont big = lbl_check_summ_->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  lbl_check_summ_->setFont(big);
  lbl_rest_ = new QLabel(QStringLiteral("Решта:"), pnl_bottom_);
  lbl_rest_->setObjectName(QStringLiteral("lblRest"));
  lbl_rest_->setFont(big);
  totals->addWidget(lbl_check_summ_, 2);
  totals->addWidget(lbl_rest_, 1);
  rows->addLayout(totals);

  auto* status = new QHBoxLayout;
  lbl_shift_info_ = new QLabel(pnl_bottom_);
  lbl_shift_info_->setObjectName(QStringLiteral("lblShiftInfo"));
  txt_clock_ = new QLabel(pnl_bottom_);
  txt_clock_->setObjectName(QStringLiteral("txtClock"));
  status->addWidget(lbl_shift_info_, 1);
  status->addWidget(txt_clock_);
  rows->addLayout(status);
  // This stretch must stay the last item: AddCloseCheckButton inserts its button just before it.
  rows->addStretch(1);
  return pnl_bottom_;
}

// --- start -----------------------------------------------------------------------------------

void TfrmCashdesk::InitChild() {
  // The document type is set before the base InitChild runs, so the base already sees it.
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  ShowClock();
  PrintingDS = &fds_contents_;
  HeaderDS = &fds_headers_;
  IntCAgentDS = &fdsIntCagent();
  SetConvertDocs({2, 19, 16, 9});
  fds_contents_.SetParam("SHOWDEL", 0);
  // The heads are opened before the labels and cell handlers are applied, because those look up
  // the fields by name.
  OpenDayHeaders();
  common::ApplyFieldLabels(fds_headers_, kHeadLabels);
  common::ApplyFieldLabels(fds_contents_, kLineLabels);
  // Guards against attaching the models again if this method runs more than once. The grids need
  // their models before FillPickLists and AttachCellHandlers search for columns.
  if (edb_headers_->source_model() == nullptr) {
    edb_headers_->SetModel(headers_model_);
    edb_contents_->SetModel(contents_model_);
  }
  LoadSettings();
  FillPickLists();
  AttachCellHandlers();
  // Must come before AddCloseCheckButton, which decides from behaviour_ whether to create the
  // button and for which user.
  ReadBehaviour();
  AddCloseCheckButton();
  BirthdayReminder();
  CreateFiscal();
  // Registered once only; a second listener would run HeadsScrolled twice for each move.
  if (heads_listener_ < 0) {
    heads_listener_ = fds_headers_.AddListener([this](const data::DataEvent& event) {
      if (event.kind == data::DataEvent::Kind::kCurrentChanged) {
        HeadsScrolled();
      }
    });
  }
  // On the first run the checks were opened before the listener existed, so the current check is
  // shown by an explicit call.
  HeadsScrolled();
  tmr_cashdesk_clock_.start();
}

void TfrmCashdesk::ReadBehaviour() {
  // Starts from the defaults on each call. Without this reset a repeated read would append the
  // operator colours a second time.
  behaviour_ = {};
  const common::TAppSettings* settings = MainForm()->CurrentSettings();
  // Without settings the defaults still have to reach the widgets, so ApplyBehaviour runs on this
  // path too.
  if (settings == nullptr) {
    ApplyBehaviour();
    return;
  }
  const common::TSettingsNode desk = settings->BehaviourNode().Node("cashdesk");
  behaviour_.accumulate_amounts = desk.GetBool("accumulate_amounts", false);
  behaviour_.strict_new_check = desk.GetBool("strict_new_check", true);
  behaviour_.readonly_reduce = desk.GetBool("readonly_reduce", false);
  behaviour_.readonly_price = desk.GetBool("readonly_reduce", true);
  behaviour_.visible_summ_reduce = desk.GetBool("visible_summ_reduce", true);
  behaviour_.visible_percent_reduce = desk.GetBool("visible_percent_reduce", true);
  behaviour_.visible_rests = desk.GetBool("visible_rests", true);
  behaviour_.visible_bonus_button = desk.GetBool("visible_bonus_button", true);
  behaviour_.close_button_visible = desk.GetBoolByPath("buttonclosecheck.visible", false);
  behaviour_.close_button_user = desk.GetIntByPath("buttonclosecheck.userid", 0);
  behaviour_.paint_checks = desk.GetBoolByPath("paint_checks.enabled", true);
  const common::TSettingsNode users = desk.NodeByPath("paint_checks.users");
  for (int i = 0; i < users.Count(); ++i) {
    const common::TSettingsNode user = users.NodeAt(i);
    // A missing id becomes -1, while HeaderStyle uses -2 for a check without an operator. An
    // incomplete entry therefore never colours such checks.
    behaviour_.operator_colours.emplace_back(user.GetInt("id", -1), StoredColour(user.GetInt("colour", 0)));
  }
  behaviour_.highlight_fiscals = desk.GetBool("highlight_fiscals", false);
  behaviour_.highlight_noncash = desk.GetBool("highlight_noncash", true);
  ApplyBehaviour();
}

void TfrmCashdesk::ApplyBehaviour() {
  edt_reduce_->setReadOnly(behaviour_.readonly_reduce);
  ede_perc_reduce_->setReadOnly(behaviour_.readonly_reduce);
  edt_reduce_->setVisible(behaviour_.visible_summ_reduce);
  ede_perc_reduce_->setVisible(behaviour_.visible_percent_reduce);
  lbl_rest_now_->setVisible(behaviour_.visible_rests);
  btn_pay_with_bonus_->setVisible(behaviour_.visible_bonus_button);
  const kelvarn::TKelvarnSettings& service = MainForm()->Kelvarn();
  // Both flags are needed: with the service enabled and scales disabled only the weight button
  // hides, and with the service disabled both buttons hide.
  btn_refresh_weight_->setVisible(service.Enabled && service.ScalesEnabled);
  btn_print_fiscal_check_->setVisible(service.Enabled && service.RROEnabled);
}

void TfrmCashdesk::AddCloseCheckButton() {
  // The button is created at most once. A later call keeps the existing one together with the user
  // id it was given.
  if (!behaviour_.close_button_visible || btn_close_check_ != nullptr) {
    return;
  }
  btn_close_check_ = new QPushButton(QStringLiteral("Закрити чек"), pnl_bottom_);
  btn_close_check_->setObjectName(QStringLiteral("btnCloseCheck"));
  btn_close_check_->setFixedSize(200, 80);
  QFont font = lbl_check_summ_->font();
  font.setPointSize(20);
  btn_close_check_->setFont(font);
  // The user id travels with the button as a property and is read at the click, not when the
  // handler is connected.
  btn_close_check_->setProperty("tag", behaviour_.close_button_user);
  if (auto* rows = qobject_cast<QVBoxLayout*>(pnl_bottom_->layout())) {
    // The panel has four rows and the final stretch, five items, so index 4 puts the button under
    // the status row and keeps the stretch at the bottom.
    rows->insertWidget(rows->count() - 1, btn_close_check_);
  }
  // Closing the check as that worker is the payment step's work.
  connect(btn_close_check_, &QPushButton::clicked, this,
          [this] { OpenScannedDocument(13, btn_close_check_->property("tag").toInt()); });
}

// Picks a two-day range around the shift change. With a shift time of 08:00, opening at 02:30 on
// the 5th shows the 4th and 5th, and opening at 10:00 shows the 5th and 6th.
void TfrmCashdesk::OpenDayHeaders() {
  const QTime shift_time = [this] {
    const fb::Value value =
        QueryValue("select cast(key_value as time) from s_settings where key_name = 'CASH_SHIFT_TIME'");
    // A NULL setting yields an invalid QTime, which fails the isValid test below and selects the
    // range from today to tomorrow.
    if (value.IsNull()) {
      return QTime();
    }
    const auto& time = value.Get<fb::Time>();
    return QTime(time.hour, time.minute, time.second);
  }();
  const QDate today = QDate::currentDate();
  if (shift_time.isValid() && QTime::currentTime() < shift_time) {
    OpenHeaders(today.addDays(-1), today);
  } else {
    OpenHeaders(today, today.addDays(1));
  }
}

// Both dates are inclusive, because the select uses BETWEEN. The dataset is closed first so that
// the new parameters take effect when it is opened again.
void TfrmCashdesk::OpenHeaders(const QDate& start, const QDate& stop) {
  const auto date = [](const QDate& day) { return fb::Value(fb::Date{day.year(), day.month(), day.day()}); };
  fds_headers_.Close();
  fds_headers_.SetParam("START_DATE", date(start));
  fds_headers_.SetParam("STOP_DATE", date(stop));
  fds_headers_.SetParam("STORAGE", MainForm()->StorageID());
  fds_headers_.SetParam("CACHEDESK", MainForm()->CachedeskID());
  fds_headers_.SetParam("SHOWDEL", 0);
  fds_headers_.Open();
  // Goes to the check with the highest id in the range, as the list is ordered by id.
  fds_headers_.Last();
}

// Gives key columns readable choices. It needs the grids to have their columns, and all three
// callers run it after LoadSettings.
void TfrmCashdesk::FillPickLists() {
  // Each query must return the key first and the caption second; the two lists grow together, so
  // positions match.
  const auto pick = [this](const char* sql) {
    std::pair<QStringList, QStringList> list;
    fb::Statement query(MainForm()->ftrRead(), sql);
    query.Execute();
    while (query.Fetch()) {
      list.first << QString::fromStdString(query.Get(0).AsString());
      list.second << QString::fromStdString(query.Get(1).AsString());
    }
    return list;
  };
  const auto set_pick = [](gui::DataGrid* grid, const char* field, const QStringList& keys,
                           const QStringList& items) {
    const int column = grid->ColumnIndex(QString::fromLatin1(field));
    // A field with no column in the grid is skipped quietly.
    if (column >= 0) {
      grid->UpdateColumn(column, [&](gui::GridColumn& c) {
        c.pick_keys = keys;
        c.pick_items = items;
      });
    }
  };
  set_pick(edb_contents_, "PTYPE", kLineKindKeys, kLineKinds);
  const auto currencies = pick("select id, name from r_currencies");
  set_pick(edb_headers_, "CURRENCY", currencies.first, currencies.second);
  const auto payments = pick("select id, name from r_payments");
  set_pick(edb_headers_, "PAY_FORM", payments.first, payments.second);
}

void TfrmCashdesk::AttachCellHandlers() {
  // The ellipsis button set here is what raises EllipsisClicked, which BuildControls connected to
  // ChooseLineCode.
  const int code_column = edb_contents_->ColumnIndex(QStringLiteral("TOVAR_CODE"));
  if (code_column >= 0) {
    edb_contents_->UpdateColumn(code_column, [](gui::GridColumn& c) { c.ellipsis = true; });
  }
  // What the database fills in, and the keys the window sets itself, are not typed.
  for (const char* filled : {"TOVAR_NAME", "TOVAR_SECNAME", "INC_SUMM", "OUT_SUMM", "SLL_SUMM", "PDV_SUMM",
                             "RDC_SUMM", "OUT_PRICE", "INC_PRICE"}) {
    fds_contents_.FieldByName(filled).set_read_only(true);
  }
  // These are locked on the grid column, not on the field as above, so the fields themselves are
  // not marked read-only for code that fills them.
  for (const char* key : {"ID", "CHECK_ID", "PAPER_POS"}) {
    const int column = edb_contents_->ColumnIndex(QString::fromLatin1(key));
    if (column >= 0) {
      edb_contents_->UpdateColumn(column, [](gui::GridColumn& c) { c.read_only = true; });
    }
  }
  data::Field& amount = fds_contents_.FieldByName("AMOUNT");
  // Operators and the exponent letter are let through so that text such as 2*3 can reach
  // CellExpression. The decimal separator comes from the field's own format.
  amount.set_valid_chars("0123456789+-*/Ee" + amount.format_settings().decimal_separator);
  amount.on_set_text = [this](data::Field& field, const std::string& text) { CellExpression(field, text); };
  amount.on_change = [this](data::Field&) { AmountChanged(); };
  data::Field& price = fds_contents_.FieldByName("SLL_PRICE");
  price.on_set_text = [this](data::Field& field, const std::string& text) { CellExpression(field, text); };
  // A changed price is settled at once. When prices are read-only, Cancel discards the pending
  // edit of the whole line, not just the price; otherwise Post saves it and runs the post hooks.
  price.on_change = [this](data::Field&) {
    if (behaviour_.readonly_price) {
      fds_contents_.Cancel();
    } else {
      fds_contents_.Post();
    }
  };
  fds_contents_.FieldByName("PERCREDUCE").on_change = [this](data::Field&) { fds_contents_.Post(); };
  // The typed text is handed to TypedCode instead of being stored here, so that method decides
  // what ends up in the line. TOVAR_ID below works the same way.
  fds_contents_.FieldByName("TOVAR_CODE").on_set_text = [this](data::Field&, const std::string& text) {
    TypedCode(text);
  };
  fds_contents_.FieldByName("TOVAR_ID").on_set_text = [this](data::Field&, const std::string& text) {
    TypedTovarID(text);
  };
  // A note is saved as soon as it changes, so the head is not left in edit state.
  fds_headers_.FieldByName("NOTE").on_change = [this](data::Field&) { fds_headers_.Post(); };
}

void TfrmCashdesk::LoadSettings() {
  TfrmParentChild::LoadSettings();
  if (windowTitle().isEmpty()) {
    setWindowTitle(QStringLiteral("Чеки"));
  }
  // Zero means no height was stored, and the splitter then keeps the sizes it has.
  const int height = FormSettings().GetIntByPath("Aligns.Height", 0);
  if (height > 0 && spl_horisontal_ != nullptr) {
    // The lower panel gets what remains, but at least 120. In a splitter 700 high, a stored 500
    // gives 500 and 200, while a stored 650 asks for 650 and 120, which QSplitter scales to fit.
    spl_horisontal_->setSizes({height, std::max(spl_horisontal_->height() - height, 120)});
  }
}

void TfrmCashdesk::SaveSettings() {
  TfrmParentChild::SaveSettings();
  const common::TSettingsNode form = FormSettings();
  if (!form.IsNil() && spl_horisontal_ != nullptr) {
    // Stores the height of the line grid, the upper part of the splitter, under the path that
    // LoadSettings reads as Aligns.Height.
    form.AddOrSetMapping("Aligns").SetValue("Height", edb_contents_->height());
  }
}

void TfrmCashdesk::ReloadForm() {
  TfrmParentChild::ReloadForm();
  // The layout is saved first, so that the LoadSettings below brings back the current one and not
  // an older one.
  SaveSettings();
  // Must be read before Close, since CheckID returns 0 for a closed dataset. The reopening keeps
  // the earlier parameters, so the same date range is shown.
  const int current = CheckID();
  fds_headers_.Close();
  fds_headers_.Open();
  LoadSettings();
  FillPickLists();
  fds_headers_.Locate("ID", current);
}

// Remembers the current check and line by id, with 0 for none, so that DocLoadPos can find them
// after the rows are read again.
void TfrmCashdesk::DocSavePos() {
  pos_header_ = CheckID();
  pos_content_ =
      fds_contents_.Active() && !fds_contents_.IsEmpty() ? IntOf(fds_contents_.FieldByName("ID").Value()) : 0;
}

void TfrmCashdesk::DocLoadPos() {
  // The check comes first, because moving the heads changes which lines are loaded; a line can
  // only be found within its own check.
  fds_headers_.Locate("ID", pos_header_);
  if (fds_contents_.Active()) {
    fds_contents_.Locate("ID", pos_content_);
  }
}

void TfrmCashdesk::ProcessEvent(const QString& event_name, int event_count) {
  TfrmParentChild::ProcessEvent(event_name, event_count);
  // A refresh while a line is being edited could throw away what the cashier has typed, so the
  // event is dropped here and not kept for later.
  if (!fds_headers_.Active() || !event_name.startsWith(QStringLiteral("out_check_")) ||
      Editing(fds_contents_)) {
    return;
  }
  // The line is remembered because refreshing the heads can reload the lines and lose the
  // position.
  const int line =
      fds_contents_.Active() && !fds_contents_.IsEmpty() ? IntOf(fds_contents_.FieldByName("ID").Value()) : 0;
  fds_headers_.FullRefresh();
  if (fds_contents_.Active()) {
    fds_contents_.Locate("ID", line);
  }
}

void TfrmCashdesk::showEvent(QShowEvent* event) {
  TfrmParentChild::showEvent(event);
  if (!fds_headers_.Active()) {
    return;
  }
  // Counts today's s_cash records for this storage and desk; one or more means the cash has been
  // passed.
  const fb::Value passed = QueryValue(
      "select count(id) from s_cash where p_date = current_date and storage = :STORAGE and cachedesk = "
      ":CACHEDESK",
      {{"STORAGE", MainForm()->StorageID()}, {"CACHEDESK", MainForm()->CachedeskID()}});
  // The cash_passed_ test keeps a window that is hidden and shown again from reopening the list
  // each time.
  if (IntOf(passed) > 0 && !cash_passed_) {
    SetCashPassed(true);
  }
  RefreshShiftInfo();
}

// Passing true recolours the clock and moves the window on to tomorrow's checks. Passing false
// only resets the flag and the colour; the open list stays.
void TfrmCashdesk::SetCashPassed(bool passed) {
  cash_passed_ = passed;
  QPalette palette = txt_clock_->palette();
  palette.setColor(QPalette::WindowText, passed ? QColor(Qt::blue) : palette.color(QPalette::ButtonText));
  txt_clock_->setPalette(palette);
  if (!passed) {
    return;
  }
  // Reopening the heads is bracketed by saving and loading the settings, so the grid layout
  // survives it.
  SaveSettings();
  const QDate tomorrow = QDate::currentDate().addDays(1);
  // Start and stop are the same day, so on the 5th only checks dated the 6th are listed.
  OpenHeaders(tomorrow, tomorrow);
  LoadSettings();
  FillPickLists();
}

void TfrmCashdesk::ShowClock() {
  txt_clock_->setText(ClockText());
}

void TfrmCashdesk::keyReleaseEvent(QKeyEvent* event) {
  TfrmParentChild::keyReleaseEvent(event);
  const bool ctrl_or_alt = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  switch (event->key()) {
    case Qt::Key_I:
      if (!ctrl_or_alt) {
        return;
      }
      [[fallthrough]];
    case Qt::Key_F7:
      if (services_.pick_goods) {
        // An empty optional means nothing was picked. A picked code takes the same route as a
        // scanned one.
        if (const std::optional<QString> code = services_.pick_goods()) {
          ScanInput(*code);
        }
      }
      return;
    case Qt::Key_F3:
    case Qt::Key_F6:
      // F3 sets payment form 1 and F6 sets 3, and only on an open check. With highlight_noncash in
      // effect, the F6 choice also makes the row bold.
      if (CheckIsOpen()) {
        EditHead();
        fds_headers_.FieldByName("PAY_FORM").SetAsInteger(event->key() == Qt::Key_F3 ? 1 : 3);
        fds_headers_.Post();
      }
      return;
    case Qt::Key_F8:
      edt_payed_->setFocus();
      return;
    case Qt::Key_F9:
      CreateNewCheck();
      return;
    default:
      return;
  }
}

// --- drawing ---------------------------------------------------------------------------------

gui::CellStyle TfrmCashdesk::HeaderStyle(int row) const {
  // The rules run in order and later ones win, so an operator's colour replaces the background of
  // a deleted check.
  gui::CellStyle style;
  // The grid may ask for a row the dataset does not have; such a row gets the plain style.
  if (row < 0 || row >= fds_headers_.RecordCount()) {
    return style;
  }
  const auto value = [&](const char* field) {
    return fds_headers_.ValueAt(row, fds_headers_.FieldByName(field).index());
  };
  if (IntOf(value("COMMITED")) == 0) {
    style.foreground = QColor(Qt::red);
  }
  if (IntOf(value("DELETED")) != 0) {
    style.background = kDeletedBackground;
  }
  if (behaviour_.paint_checks) {
    const int op = IntOf(value("OPERATOR"), -2);
    // The loop does not stop at a match, so if an operator is listed twice the last colour is
    // used.
    for (const auto& [id, colour] : behaviour_.operator_colours) {
      if (id == op) {
        style.background = colour;
      }
    }
  }
  // Only one reason for bold applies at a time: with highlight_fiscals on, the payment form is not
  // looked at.
  if (behaviour_.highlight_fiscals) {
    style.bold = !value("ORDERTAXNUM").IsNull() && !value("ORDERTAXNUM").AsString().empty();
  } else if (behaviour_.highlight_noncash) {
    // A missing payment form counts as 1 and so is not bold; 2 and above are.
    style.bold = IntOf(value("PAY_FORM"), 1) >= 2;
  }
  return style;
}

gui::CellStyle TfrmCashdesk::LineStyle() const {
  // Reads the current check, so all visible lines share one style. With no check open or selected
  // the style stays plain.
  gui::CellStyle style;
  if (!fds_headers_.Active() || fds_headers_.IsEmpty()) {
    return style;
  }
  if (IntOf(fds_headers_.FieldByName("COMMITED").Value()) == 0) {
    style.foreground = QColor(Qt::red);
  }
  if (IntOf(fds_headers_.FieldByName("DELETED").Value()) != 0) {
    style.background = kDeletedBackground;
  }
  return style;
}

// --- helpers ---------------------------------------------------------------------------------

fb::Value TfrmCashdesk::QueryValue(const std::string& sql,
                                   const std::vector<std::pair<std::string, fb::Value>>& params) {
  // Uses the main window's shared write transaction and commits it at the end, so any work already
  // pending in that transaction is committed too.
  fb::Transaction& transaction = MainForm()->ftrWrite();
  transaction.EnsureStarted();
  fb::Statement query(transaction, sql);
  for (const auto& [name, value] : params) {
    query.SetParam(name, value);
  }
  query.Execute();
  fb::Value value;
  // Only the first column of the first row is used. With no row the result is a
  // default-constructed value.
  if (query.Fetch()) {
    value = query.Get(std::size_t{0});
  }
  query.Close();
  transaction.Commit();
  return value;
}

void TfrmCashdesk::ExecuteSql(const std::string& sql,
                              const std::vector<std::pair<std::string, fb::Value>>& params) {
  fb::Transaction& transaction = MainForm()->ftrWrite();
  transaction.EnsureStarted();
  // The statement lives inside the try block, so on failure it is destroyed before the rollback.
  // The exception is passed on, so the caller learns that nothing was saved.
  try {
    fb::Statement statement(transaction, sql);
    for (const auto& [name, value] : params) {
      statement.SetParam(name, value);
    }
    statement.Execute();
    transaction.Commit();
  } catch (...) {
    transaction.Rollback();
    throw;
  }
}

void TfrmCashdesk::Refuse(const QString& message) {
  common::ShowErrorAndAbort(
      [](const std::string& text) { gui::CurrentPrompter().ShowError(QString::fromStdString(text)); },
      message.toStdString());
}

bool TfrmCashdesk::Editing(const data::SqlDataSet& dataset) const {
  return dataset.Active() && dataset.IsEditing();
}

// Returns 0 when there is no current check, and also when the id is NULL; callers use 0 as "none".
int TfrmCashdesk::CheckID() const {
  if (!fds_headers_.Active() || fds_headers_.IsEmpty()) {
    return 0;
  }
  return IntOf(fds_headers_.FieldByName("ID").Value());
}

bool TfrmCashdesk::CheckIsOpen() const {
  if (!fds_headers_.Active() || fds_headers_.IsEmpty()) {
    return false;
  }
  const fb::Value& committed = fds_headers_.FieldByName("COMMITED").Value();
  // NULL in COMMITED counts as not open, though HeaderStyle paints it like 0. NULL in DELETED
  // counts as not deleted.
  return !committed.IsNull() && committed.AsInt64() == 0 &&
         IntOf(fds_headers_.FieldByName("DELETED").Value()) == 0 && CheckID() > 0;
}

int TfrmCashdesk::ClientID() const {
  return fds_headers_.Active() && !fds_headers_.IsEmpty()
             ? IntOf(fds_headers_.FieldByName("EXT_CONTRAGENT").Value())
             : 0;
}

int TfrmCashdesk::IntCagentOfCheck() const {
  return fds_headers_.Active() && !fds_headers_.IsEmpty()
             ? IntOf(fds_headers_.FieldByName("INT_CONTRAGENT").Value())
             : 0;
}

int TfrmCashdesk::TovarID() const {
  return fds_contents_.Active() && !fds_contents_.IsEmpty()
             ? IntOf(fds_contents_.FieldByName("TOVAR_ID").Value())
             : 0;
}

QString TfrmCashdesk::TovarName() const {
  return fds_contents_.Active() && !fds_contents_.IsEmpty()
             ? QString::fromStdString(fds_contents_.FieldByName("TOVAR_NAME").AsString())
             : QString();
}

QString TfrmCashdesk::TovarSerial() const {
  return fds_contents_.Active() && !fds_contents_.IsEmpty()
             ? QString::fromStdString(fds_contents_.FieldByName("SER_NUMB").AsString())
             : QString();
}

void TfrmCashdesk::EditHead() {
  // The dataset may already be in an edit or insert, which must continue with its pending values,
  // so Edit is called only when needed.
  if (!fds_headers_.IsEditing()) {
    fds_headers_.Edit();
  }
}

void TfrmCashdesk::RefreshHead() {
  // Skipped during an edit, because re-reading the row would overwrite values not yet posted.
  if (fds_headers_.Active() && !fds_headers_.IsEmpty() && !fds_headers_.IsEditing()) {
    fds_headers_.Refresh();
  }
}

void TfrmCashdesk::HeadsScrolled() {
  // The listener can fire again for the same check, for instance after a refresh. The remembered
  // serial is dropped only when the check id really differs.
  if (CheckID() != shown_check_) {
    shown_check_ = CheckID();
    prev_serial_.clear();
  }
  ShowSummary();
  UpdateFiscalReceiptParams();
  // The change due belongs to the payment typed for the previous check, so it is cleared on each
  // call.
  lbl_rest_->clear();
  const bool open = CheckIsOpen();
  // Lines can be edited only while their check is open; a committed, deleted or absent check makes
  // the grid read-only.
  edb_contents_->SetReadOnly(!open);
}

}  // namespace cashdesk
