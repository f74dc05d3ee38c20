/*
 * Runs a window with two linked grids: counterparties on the left and, on the right, the goods the
 * current one has taken on credit. Moving to another counterparty changes the parameter of the
 * lines query and makes a listener redraw the totals under the grid. Scanned, typed and picked
 * codes all end in ScanBarcode, which posts a line through the lines data set. Bulk marking goes
 * around that data set with direct SQL, so it has to re-read the lines afterwards. Nearly every
 * action first asks CurrentCagent, where zero or less means there is nobody to work on.
 */
#include "warehouse/money/goods_credit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/core/shop/ean_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/counterparty_card.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kCagentsWidth = 420;
constexpr int kSummaryHeight = 44;
// A typed code of exactly this length is used as it is; TypedCode pads the others.
constexpr int kFullCodeLength = 13;
// 4 is among the ctype values kCagentSelect lets through. With a type outside that list,
// AddCounterparty would save a card and then not find it in the grid.
constexpr int kNewClientType = 4;

// The subselect takes the discount that is bound to neither a group nor an item. "first 1" keeps
// it to one value, since a second matching row would otherwise make the whole query fail.
constexpr const char* kCagentSelect =
    "select c.id, c.name, c.alias, c.adress, c.phone, c.phax, c.email, c.ipn, c.edrpou, c.certificate, "
    "c.license, "
    "c.ctype, c.pdv_percent, (select first 1 r.percent_value from s_reducesystem r where r.contragent_id = "
    "c.id "
    "and r.group_id is null and r.tovar_id is null) as val_percent from vw_r_contragents c "
    "where c.ctype in (0, 3, 4, 5, 6, 7, 8, 9) and c.deleted = 0 order by c.alias";

// Stops before any "where" so that the list query and the one-row refresh share the same columns.
// The left joins keep a line whose goods or worker row is absent, and the coalesce keeps a worker
// without a surname from getting a null name. Sums are price times amount to two decimals: 3
// pieces at 12.50 give 37.50.
constexpr const char* kLineColumns =
    "select t.id, t.cagent_id, t.tovar_id, t.tovar_code, g.name, t.tovar_amount, t.note, t.operator, "
    "trim(w.name || ' ' || coalesce(w.surname, '')) as operator_name, t.tovar_date, t.moveout, t.storage, "
    "(select s.alias from r_storages s where s.id = t.storage) as storage_name, t.tovar_inc, t.tovar_out, "
    "t.tovar_sll, cast(t.tovar_inc * t.tovar_amount as decimal(15, 2)) as inc_summ, "
    "cast(t.tovar_out * t.tovar_amount as decimal(15, 2)) as out_summ, "
    "cast(t.tovar_sll * t.tovar_amount as decimal(15, 2)) as sll_summ from s_tovarcredyt t "
    "left join r_tovar g on g.id = t.tovar_id left join r_workers w on w.id = t.operator";

// Has one entry for each column of kCagentSelect, under the upper-case name Firebird gives it.
// LoadSettings and AddOwnDefaults both use this table, so a column added to the query needs its
// entry here.
constexpr common::TFieldLabel kCagentLabels[] = {
    {"ID", "ІД", false, 50},
    {"NAME", "Назва", false, 200},
    {"ALIAS", "Скорочена назва", true, 280},
    {"ADRESS", "Адреса", false},
    {"PHONE", "Телефон", false},
    {"PHAX", "Факс", false},
    {"EMAIL", "E-mail", false},
    {"IPN", "ІПН", false},
    {"EDRPOU", "ЄДРПОУ", false},
    {"CERTIFICATE", "Свідоцтво", false},
    {"LICENSE", "Ліцензія", false},
    {"CTYPE", "Тип", false},
    {"PDV_PERCENT", "ПДВ", false},
    {"VAL_PERCENT", "Знижка", true, 70},
};

// Matches kLineColumns column by column, including the aliases made there, such as OPERATOR_NAME
// and SLL_SUMM.
constexpr common::TFieldLabel kLineLabels[] = {
    {"ID", "ІД", false, 50},
    {"CAGENT_ID", "ІД контрагента", false},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 135},
    {"NAME", "Назва товару", true, 220},
    {"TOVAR_AMOUNT", "Кількість", true, 80},
    {"NOTE", "Примітка", true, 160},
    {"OPERATOR", "ІД оператора", false},
    {"OPERATOR_NAME", "Оператор", true, 130},
    {"TOVAR_DATE", "Дата видачі", true, 140},
    {"MOVEOUT", "В чергу", true, 80},
    {"STORAGE", "ІД складу", false},
    {"STORAGE_NAME", "Склад", true, 80},
    {"TOVAR_INC", "Прихід.ціна", false},
    {"TOVAR_OUT", "Відпуск.ціна", true, 110},
    {"TOVAR_SLL", "Продаж.ціна", true, 110},
    {"INC_SUMM", "Прихід.сума", false},
    {"OUT_SUMM", "Відпуск.сума", true, 120},
    {"SLL_SUMM", "Продаж.сума", true, 120},
};

// Brings an amount to two decimals with a decimal comma: 1234.5 becomes "1234,50 грн". Null counts
// as zero and gives "0,00 грн", which matters for a debt the procedure leaves empty.
QString Money(const fb::Value& value) {
  const fb::Numeric amount = value.IsNull() ? fb::Numeric{0, -2} : value.AsNumeric().Rescaled(-2);
  return QString::fromStdString(amount.ToString()).replace(QLatin1Char('.'), QLatin1Char(',')) +
         QStringLiteral(" грн");
}

}  // namespace

// Keeps the dialog pointers without taking ownership; they must outlive the window. The data sets
// are set up first, then the panels, and FormCreate runs once everything is in place.
TfrmTovCredyt::TfrmTovCredyt(TGoodsCreditDialogs dialogs, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmTovCredyt), QStringLiteral("frmTovCredyt"),
                              parent),
      dialogs_(dialogs),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Товарний кредит"));
  fds_cagents_.SetSelectSql(kCagentSelect);
  fds_cagents_.set_key_fields({"ID"});
  RegisterDataSet(fds_cagents_);
  // :ID is the current counterparty's; the database fills in goods, prices, date and storage.
  fds_lines_.SetSelectSql(std::string(kLineColumns) +
                          " where t.cagent_id = :ID order by t.tovar_date desc, t.id desc");
  // Here :ID is the line's own id, not the counterparty's as in the list query above.
  fds_lines_.SetRefreshSql(std::string(kLineColumns) + " where t.id = :ID");
  // ScanBarcode never sets MOVEOUT, so the coalesce stores a new line as not queued instead of
  // null. That matters because SelectAll does nothing when the current mark is null.
  fds_lines_.SetInsertSql(
      "insert into s_tovarcredyt (id, cagent_id, tovar_code, tovar_amount, note, moveout, operator) "
      "values (:ID, :CAGENT_ID, :TOVAR_CODE, :TOVAR_AMOUNT, :NOTE, coalesce(:MOVEOUT, 0), :OPERATOR)");
  fds_lines_.SetUpdateSql(
      "update s_tovarcredyt set cagent_id = :CAGENT_ID, tovar_code = :TOVAR_CODE, tovar_amount = "
      ":TOVAR_AMOUNT, "
      "note = :NOTE, moveout = coalesce(:MOVEOUT, 0), operator = :OPERATOR where id = :OLD_ID");
  fds_lines_.SetDeleteSql("delete from s_tovarcredyt where id = :OLD_ID");
  fds_lines_.SetGenerator("ID", "GEN_S_TOVARCREDYT_ID", data::GeneratorApply::kOnPost);
  fds_lines_.set_key_fields({"ID"});
  // SummaryText reads in a transaction of its own and sees committed rows only. Without auto
  // commit, posted lines would be missing from the totals.
  fds_lines_.set_auto_commit(true);
  fds_lines_.SetMaster(&fds_cagents_);
  // Stamps each line on its way to the database, which is why ScanBarcode fills in only code and
  // amount. It runs for edits too, so OPERATOR names the last user who posted the line, not the
  // one who first entered it.
  fds_lines_.before_post = [this](data::DataSet& lines) {
    lines.FieldByName("CAGENT_ID").SetAsInteger(CurrentCagent());
    lines.FieldByName("OPERATOR").SetAsInteger(Host()->UserID());
  };
  fds_lines_.after_post = [this](data::DataSet&) { ShowSummary(); };
  // The summary follows the current counterparty.
  cagents_listener_ = fds_cagents_.AddListener([this](const data::DataEvent&) {
    // The listener is registered before the label is created further down, hence the null check.
    // The Active check skips events that come while the list is closed, when there is no current
    // counterparty to sum up.
    if (lbl_summary_ != nullptr && fds_cagents_.Active()) {
      ShowSummary();
    }
  });
  RegisterDataSet(fds_lines_);
  lines_.grid->SetReadOnly(false);
  // Reads the mark by row number, because the grid paints many rows while the data set stays on
  // its current one. The field lookup and the range check cover painting before the lines are open
  // or past their last row. Rows with MOVEOUT equal to 1 turn yellow.
  lines_.grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const data::Field* mark = fds_lines_.FindField("MOVEOUT");
    if (mark != nullptr && row >= 0 && row < fds_lines_.RecordCount()) {
      const fb::Value& value = fds_lines_.ValueAt(row, mark->index());
      if (!value.IsNull() && value.AsInt64() == 1) {
        style.background = QColor(Qt::yellow);
      }
    }
    return style;
  });

  auto* left = new QWidget;
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  left_layout->addWidget(
      NewButtonRow({{"btnFirstCagent", QStringLiteral("Перший запис"), [this] { fds_cagents_.First(); }},
                    {"btnLastCagent", QStringLiteral("Останній запис"), [this] { fds_cagents_.Last(); }},
                    {"btnAddCagent", QStringLiteral("Додати контрагента"), [this] { AddCounterparty(); }}},
                   left));
  left_layout->addWidget(cagents_.grid.get(), 1);
  auto* right = new QWidget;
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->addWidget(
      NewButtonRow({{"btnSelTovar", QStringLiteral("Вибрати товар зі списку"), [this] { PickGoods(); }},
                    {"btnDelTovar", QStringLiteral("Видалити товар"), [this] { DeleteLine(); }},
                    {"btnPost", QStringLiteral("Підтвердити"),
                     [this] {
                       // Only a pending edit is posted; with nothing being edited the button has
                       // no effect.
                       if (fds_lines_.IsEditing()) {
                         fds_lines_.Post();
                       }
                     }},
                    {"btnSelectAll", QStringLiteral("Вибрати все"), [this] { SelectAll(); }},
                    {"btnConvert", QStringLiteral("Перетворити в накладну"), [this] { Convert(); }},
                    {"btnHistory", QStringLiteral("Історія руху товару"), [this] { ShowGoodsHistory(); }},
                    {"btnFirstLine", QStringLiteral("Перший запис"), [this] { fds_lines_.First(); }},
                    {"btnLastLine", QStringLiteral("Останній запис"), [this] { fds_lines_.Last(); }}},
                   right));
  // A code typed here is added as a scanned one.
  auto* code = new QLineEdit(right);
  code->setObjectName(QStringLiteral("edtTovarCode"));
  code->setPlaceholderText(QStringLiteral("Код товару"));
  code->setMaximumWidth(220);
  // The field is cleared after the code is handed over, ready for the next one, even when
  // ScanBarcode ignored it for want of a counterparty.
  connect(code, &QLineEdit::returnPressed, this, [this, code] {
    TypedCode(code->text());
    code->clear();
  });
  right_layout->addWidget(code);
  right_layout->addWidget(lines_.grid.get(), 1);
  lbl_summary_ = new QLabel(right);
  lbl_summary_->setObjectName(QStringLiteral("lblSummary"));
  lbl_summary_->setMinimumHeight(kSummaryHeight);
  right_layout->addWidget(lbl_summary_);
  MainPanel()->AddChild(left, gui::Align::kLeft, kCagentsWidth);
  MainPanel()->AddSplitter(gui::Align::kLeft);
  MainPanel()->AddChild(right, gui::Align::kClient);
  FormCreate();
}

// The counterparty list tells of its closing while it is destroyed: the summary must not answer then.
TfrmTovCredyt::~TfrmTovCredyt() {
  fds_cagents_.RemoveListener(cagents_listener_);
}

// The counterparties must be open before LoadSettings, which lays out columns by their fields. The
// lines need no Open here because they hang on this list as their master. The closing ShowSummary
// fills the label whether or not opening the list raised an event.
void TfrmTovCredyt::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_lines_;
  ExtCAgentDS = &fds_cagents_;
  IntCAgentDS = &fdsIntCagent();
  if (!fds_cagents_.Active()) {
    fds_cagents_.Open();
  }
  LoadSettings();
  ShowSummary();
}

// Runs again after each full reload of the counterparties, so it must stay repeatable. The date
// format is set here for the same reason, and only if the lines already have their fields. In the
// format, mm is the month and nn the minutes.
void TfrmTovCredyt::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(cagents_, fds_cagents_, kCagentLabels, FormSettings());
  ApplyMoneyColumns(lines_, fds_lines_, kLineLabels, FormSettings());
  if (data::Field* issued = fds_lines_.FindField("TOVAR_DATE")) {
    issued->set_display_format("dd.mm.yy hh:nn");
  }
}

// The node names must equal those given to the two TMoneyGrid members, or the defaults would be
// stored apart from the grids they are meant for.
void TfrmTovCredyt::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrCagents", kCagentLabels);
  common::AddFieldLabelDefaults(form_node, "egrLines", kLineLabels);
}

// Returns -1 when the list is closed or empty, so callers can test for "<= 0" and need no separate
// check of the data set.
int TfrmTovCredyt::CurrentCagent() const {
  if (!fds_cagents_.Active() || fds_cagents_.IsEmpty()) {
    return -1;
  }
  return static_cast<int>(fds_cagents_.FieldByName("ID").AsInteger());
}

// This window has no document of its own: the counterparty's id stands in for one, here and in
// SetDocumentID.
int TfrmTovCredyt::DocumentID() const {
  return CurrentCagent();
}

// Has no effect until the counterparty list is open.
void TfrmTovCredyt::SetDocumentID(int id) {
  if (fds_cagents_.Active()) {
    fds_cagents_.Locate("ID", id);
  }
}

// Both totals use the sale price: a queued line of 2 at 50 and an unqueued one of 1 at 30 give
// 100,00 queued out of 130,00. The debt is saldo_outfin less saldo_incfin, so 500 against 350
// shows 150,00. Without a counterparty the text is empty, which also clears the label.
QString TfrmTovCredyt::SummaryText() const {
  const int cagent = CurrentCagent();
  if (cagent <= 0) {
    return {};
  }
  fb::Transaction read(Host()->fdbMain(), fb::TransactionParams::ReadCommitted());
  fb::Statement sums(
      read,
      "select cast(coalesce(sum(iif(moveout = 1, tovar_amount * tovar_sll, 0)), 0) as numeric(18, 2)), "
      "cast(coalesce(sum(tovar_amount * tovar_sll), 0) as numeric(18, 2)), "
      "(select saldo_outfin - saldo_incfin from getcalcs_cagent1(null, :CAGENT, null, null)) "
      "from s_tovarcredyt where cagent_id = :CAGENT");
  sums.SetParam("CAGENT", cagent);
  sums.Execute();
  // An aggregate without "group by" yields exactly one row even when there are no lines, so the
  // result of Fetch needs no check. The coalesce calls turn the null sums of that case into zeros.
  sums.Fetch();
  // The text order differs from the query order: total (1), debt (2), then the queued part (0).
  return QStringLiteral("Сума товарного кредиту: %1. Поточний борг: %2\r\nВибрано в чергу: %3")
      .arg(Money(sums.Get(1)), Money(sums.Get(2)), Money(sums.Get(0)));
}

void TfrmTovCredyt::ShowSummary() {
  lbl_summary_->setText(SummaryText());
}

// Adds one piece of the code to the current counterparty. A line being edited that has no amount
// yet is filled in; otherwise a pending edit is posted and a new line appended. No search is made
// for an existing line with the same code, so two scans normally give two lines of 1.
void TfrmTovCredyt::ScanBarcode(const QString& code) {
  TfrmParentChild::ScanBarcode(code);
  if (CurrentCagent() <= 0 || code.isEmpty()) {
    return;
  }
  const bool has_amount = !fds_lines_.IsEmpty() && !fds_lines_.FieldByName("TOVAR_AMOUNT").IsNull();
  // When browsing, has_amount does not matter and a line is appended, which keeps the scan from
  // overwriting the line the cursor is on.
  if (has_amount || !fds_lines_.IsEditing()) {
    if (fds_lines_.IsEditing()) {
      fds_lines_.Post();
    }
    fds_lines_.Append();
  }
  fds_lines_.FieldByName("TOVAR_CODE").SetAsString(code.toStdString());
  fds_lines_.FieldByName("TOVAR_AMOUNT").SetAsInteger(1);
  fds_lines_.Post();
  const int amount = lines_.grid->ColumnIndex(QStringLiteral("TOVAR_AMOUNT"));
  if (amount >= 0) {
    lines_.grid->setFocus();
  }
}

// The length is checked after trimming, so spaces around a 13-character code do no harm. Every
// other length, longer ones included, goes through PadInternalCode.
void TfrmTovCredyt::TypedCode(const QString& text) {
  const QString code = text.trimmed().size() == kFullCodeLength
                           ? text.trimmed()
                           : QString::fromStdString(common::PadInternalCode(text.trimmed().toStdString()));
  ScanBarcode(code);
}

// The picker's code goes to ScanBarcode directly, without the padding TypedCode applies.
// Cancelling the dialog adds nothing.
void TfrmTovCredyt::PickGoods() {
  lines_.grid->setFocus();
  dialogs_.goods_picker->SetAllowEdits(true);
  if (run_modal_(*dialogs_.goods_picker)) {
    ScanBarcode(dialogs_.goods_picker->TovarCode());
  }
}

// Brings the grid in step after direct SQL, which the data set knows nothing about. The line's id
// is taken before the refresh, because the position is lost with it, and ShowSummary is called by
// hand since no after_post fires.
void TfrmTovCredyt::ReopenLines() {
  const TSqlWaitCursor wait;
  const int current = fds_lines_.IsEmpty() ? -1 : static_cast<int>(fds_lines_.FieldByName("ID").AsInteger());
  fds_lines_.FullRefresh();
  if (current > 0) {
    fds_lines_.Locate("ID", current);
  }
  ShowSummary();
}

// One statement sets every line to the same value: if the current line is marked 1, all become 0,
// otherwise all become 1. Mixed marks therefore even out instead of each being flipped. The lines
// are re-read only after the transaction has ended.
void TfrmTovCredyt::SelectAll() {
  const int cagent = CurrentCagent();
  if (cagent <= 0 || fds_lines_.IsEmpty()) {
    return;
  }
  const data::Field& mark = fds_lines_.FieldByName("MOVEOUT");
  if (mark.IsNull()) {
    return;
  }
  common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement update(transaction,
                         "update s_tovarcredyt set moveout = :MOVEOUT where cagent_id = :CAGENT");
    update.SetParam("MOVEOUT", mark.AsInteger() == 1 ? 0 : 1);
    update.SetParam("CAGENT", cagent);
    update.Execute();
  });
  ReopenLines();
}

// Without same_note the current line is edited and posted, and after_post refreshes the summary.
// With it, one statement covers all lines of the counterparty that carry the same note.
void TfrmTovCredyt::MarkLine(bool moveout, bool same_note) {
  if (fds_lines_.IsEmpty()) {
    return;
  }
  if (!same_note) {
    if (!fds_lines_.IsEditing()) {
      fds_lines_.Edit();
    }
    fds_lines_.FieldByName("MOVEOUT").SetAsInteger(moveout ? 1 : 0);
    fds_lines_.Post();
    return;
  }
  const data::Field& note = fds_lines_.FieldByName("NOTE");
  const int cagent = CurrentCagent();
  common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    // "is not distinct from" treats two nulls as equal, so a line without a note marks the other
    // lines without one. A plain "=" would match none of them.
    fb::Statement update(transaction,
                         "update s_tovarcredyt set moveout = :MOVEOUT where cagent_id = :CAGENT and "
                         "note is not distinct from :NOTE");
    update.SetParam("MOVEOUT", moveout ? 1 : 0);
    update.SetParam("CAGENT", cagent);
    update.SetParam("NOTE", note.IsNull() ? fb::Value() : fb::Value(note.AsString()));
    update.Execute();
  });
  // The pending edit is cancelled, not posted: posting would write the MOVEOUT value held in the
  // edit buffer over the mark just set. Other unsaved changes to that line are lost with it.
  if (fds_lines_.IsEditing()) {
    fds_lines_.Cancel();
  }
  ReopenLines();
}

// A pending line is posted first so that it is in the database before the dialog opens. The form
// is reloaded only if the dialog is accepted.
void TfrmTovCredyt::Convert() {
  const int cagent = CurrentCagent();
  if (cagent <= 0) {
    return;
  }
  if (fds_lines_.IsEditing()) {
    fds_lines_.Post();
  }
  dialogs_.pay_credyt->SetExtContragent(cagent);
  if (run_modal_(*dialogs_.pay_credyt)) {
    ReloadForm();
  }
}

// The summary is refreshed by hand because after_post covers posts, not deletions.
void TfrmTovCredyt::DeleteLine() {
  if (!fds_lines_.IsEmpty()) {
    fds_lines_.Delete();
    ShowSummary();
  }
}

void TfrmTovCredyt::AddCounterparty() {
  common::TdlgAddCAgent& card = *dialogs_.add_cagent;
  // The card object is reused between calls. Without this reset, an id left from the previous
  // addition would pass the check below.
  card.NewID = -1;
  card.SetCType(kNewClientType);
  if (!run_modal_(card) || card.NewID <= 0) {
    return;
  }
  // Settings are saved before the refresh and loaded after it, so column changes made by the user
  // survive the reload.
  SaveSettings();
  fds_cagents_.FullRefresh();
  fds_cagents_.Locate("ID", card.NewID);
  LoadSettings();
}

// Lines without a TOVAR_ID are skipped, since the history is looked up by that id and not by the
// code.
void TfrmTovCredyt::ShowGoodsHistory() {
  if (fds_lines_.IsEmpty() || fds_lines_.FieldByName("TOVAR_ID").IsNull()) {
    return;
  }
  dialogs_.goods_history->SetTovarID(static_cast<int>(fds_lines_.FieldByName("TOVAR_ID").AsInteger()));
  dialogs_.goods_history->SetTovarName(QString::fromStdString(fds_lines_.FieldByName("NAME").AsString()));
  run_modal_(*dialogs_.goods_history);
}

// The id is noted before the refresh so the same counterparty can be found again. The lines are
// refreshed explicitly too, because returning to the same master need not re-read them. Unlike
// ReopenLines, this does not restore the current line.
void TfrmTovCredyt::ReloadForm() {
  TfrmParentChild::ReloadForm();
  SaveSettings();
  const int cagent = CurrentCagent();
  fds_cagents_.FullRefresh();
  if (cagent > 0) {
    fds_cagents_.Locate("ID", cagent);
  }
  fds_lines_.FullRefresh();
  ShowSummary();
  LoadSettings();
}

}  // namespace warehouse
