/*
 * Maintains the queue table of goods to revalue and starts the database procedure that changes
 * their prices. Single goods and scanned codes go in through the data set, by Append; suppliers'
 * goods and whole groups are inserted by SQL in a separate transaction, by Execute. The grid does
 * not learn of the second kind by itself, so Reread has to follow. Both ways of revaluing end in
 * Revalue and differ only in whether a per cent and a rounding are passed or nulls.
 */
#include "warehouse/reports/mass_revaluation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/goods/group_list_dialog.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

common::TMainHost& Main() {
  return common::MainHost();
}

constexpr common::TFieldLabel kQueueLabels[] = {
    {"ID", "ІД", false, 50},
    {"TOVAR_ID", "ІД товару", true, 60},
    {"NAME", "Назва товару", true, 260},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"INC_PRICE", "Закуп.ціна", true},
    {"SLL_PRICE", "Відпуск.ціна", true},
    {"NEW_SELL_PRICE", "Нова ціна", true},
    {"INC_DATE", "Останній прихід", true, 120},
};

// Shared by the full select and the one-row refresh, so both return the same fields; the trailing
// space lets a clause be appended. The left joins keep a queue row in the list even when its item
// id is null or its code is not found, with the joined columns empty.
constexpr const char* kQueueColumns =
    "select q.id, q.tovar_id, t.name, q.tovar_code, c.inc_price, c.sll_price, q.new_sell_price, c.inc_date "
    "from s_massrevaluate q left join r_tovar t on t.id = q.tovar_id "
    "left join c_aggrtovar c on c.tovar_code = q.tovar_code ";

// Runs one statement in a transaction apart from the one of the data set. Values travel as named
// parameters and are not pasted into the SQL.
void Execute(const std::string& sql, const std::vector<std::pair<const char*, fb::Value>>& params) {
  common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement statement(transaction, sql);
    for (const auto& [name, value] : params) {
      statement.SetParam(name, value);
    }
    statement.Execute();
  });
}

bool Confirmed(const QString& text) {
  gui::Question question;
  question.buttons = gui::Buttons::kYesNo;
  question.text = text;
  return gui::CurrentPrompter().Ask(question) == gui::Answer::kYes;
}

}  // namespace

TfrmMassRevaluate::TfrmMassRevaluate(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmMassRevaluate, QStringLiteral("Масова переоцінка товару"), parent) {
  fds_queue_ = &NewDataSet("fdsQueue", std::string(kQueueColumns) + "order by q.id");
  // Brings in the name, purchase price and current price of a single row, which the insert and
  // update statements do not write.
  fds_queue_->SetRefreshSql(std::string(kQueueColumns) + "where q.id = :ID");
  fds_queue_->SetInsertSql(
      "insert into s_massrevaluate (id, tovar_id, tovar_code, new_sell_price) values (:ID, :TOVAR_ID, "
      ":TOVAR_CODE, "
      ":NEW_SELL_PRICE)");
  // The row is found by OLD_ID, its key as it was before the edit.
  fds_queue_->SetUpdateSql(
      "update s_massrevaluate set tovar_id = :TOVAR_ID, tovar_code = :TOVAR_CODE, new_sell_price = "
      ":NEW_SELL_PRICE "
      "where id = :OLD_ID");
  fds_queue_->SetDeleteSql("delete from s_massrevaluate where id = :OLD_ID");
  // Rows posted through the data set get their id here; the bulk inserts below name no id and
  // leave it to the database.
  fds_queue_->SetGenerator("ID", "GEN_S_MASSREVALUATE_ID", data::GeneratorApply::kOnPost);
  fds_queue_->set_auto_commit(true);
  queue_ = &NewGrid(*fds_queue_, "egrQueue", kQueueLabels);
  // Editing is needed for typing new prices, and Reread locks the other columns again; multiple
  // selection serves DeleteGoods.
  queue_->grid->SetReadOnly(false);
  queue_->grid->SetMultiSelect(true);
  QWidget* bar = NewBar({
      {"btnFirst", QStringLiteral("Перший запис"), [this] { fds_queue_->First(); }},
      {"btnLast", QStringLiteral("Останній запис"), [this] { fds_queue_->Last(); }},
      {"btnAddGoods", QStringLiteral("Додати товар"), [this] { AddGoods(); }},
      {"btnAddSupplier", QStringLiteral("Додати товари від постачальника"), [this] { AddSupplierGoods(); }},
      {"btnAddGroup", QStringLiteral("Додати групу товарів"), [this] { AddGroupGoods(); }},
      {"btnDelete", QStringLiteral("Видалити товар"), [this] { DeleteGoods(); }},
      {"btnClear", QStringLiteral("Очистити список товару"), [this] { ClearQueue(); }},
  });
  QWidget* actions = NewBar({
      {"btnRevalue", QStringLiteral("Запустити переоцінку"), [this] { RevalueByPercent(); }},
      {"btnRevalueTyped", QStringLiteral("Переоцінити згідно вказаних цін"),
       [this] { RevalueByTypedPrices(); }},
      {"btnLabels", QStringLiteral("Додати переоцінені коди в чергу друку"), [this] { QueueLabels(); }},
  });
  // The cast is unchecked and holds only as long as NewBar lays its buttons out in a QHBoxLayout.
  auto* layout = static_cast<QHBoxLayout*>(actions->layout());
  edt_percent_ = new QLineEdit(QStringLiteral("1"), actions);
  edt_percent_->setObjectName(QStringLiteral("edtPercent"));
  edt_percent_->setFixedWidth(70);
  layout->insertWidget(0, edt_percent_);
  // Also inserted at position 0, so it pushes the field to the right and ends up in front of it.
  layout->insertWidget(0, new QLabel(QStringLiteral("Вказати відсоток дооцінки"), actions));
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(actions, gui::Align::kBottom, 36);
  MainPanel()->AddChild(queue_->grid.get(), gui::Align::kClient);
  FormCreate();
}

TfrmMassRevaluate::~TfrmMassRevaluate() = default;

void TfrmMassRevaluate::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_queue_;
  Reread();
}

void TfrmMassRevaluate::Reread() {
  // The query has no parameters, so there is nothing to set before the set opens.
  Reopen(*fds_queue_, [] {});
  // Only the new price is typed; the rest comes from the goods.
  for (int column = 0; column < queue_->grid->ColumnCount(); ++column) {
    const bool typed = queue_->grid->Column(column).field_name == QLatin1String("NEW_SELL_PRICE");
    queue_->grid->UpdateColumn(column, [typed](gui::GridColumn& c) { c.read_only = !typed; });
  }
}

void TfrmMassRevaluate::Append(const fb::Value& tovar_id, const QString& code) {
  data::SqlDataSet& queue = *fds_queue_;
  // Finishes an edit still going on in another row before a new one is started.
  queue.CheckBrowseMode();
  queue.Append();
  queue.FieldByName("TOVAR_ID").SetValue(tovar_id);
  // An empty code is stored as null, and QueueLabels leaves out rows by that null. The new price
  // is not set here and waits for the user.
  queue.FieldByName("TOVAR_CODE").SetValue(code.isEmpty() ? fb::Value() : fb::Value(code.toStdString()));
  queue.Post();
}

void TfrmMassRevaluate::AddGoods() {
  auto& picker = common::SharedDialog<common::TdlgSelTovar>(this);
  // An accepted picker may still hold no item, which shows as an id of 0 or below.
  if (picker.exec() != QDialog::Accepted || picker.TovarID() <= 0) {
    return;
  }
  Append(fb::Value(picker.TovarID()), picker.TovarCode());
}

void TfrmMassRevaluate::ScanBarcode(const QString& code) {
  TfrmReportBase::ScanBarcode(code);
  // A scan supplies only the code, so the item id goes in as null.
  Append(fb::Value(), code);
  // Append leaves the cursor on the new row, so the name is read from that row.
  Main().DrawStatusRest(code.toStdString(), fds_queue_->FieldByName("NAME").AsString());
}

void TfrmMassRevaluate::AddSupplierGoods() {
  auto& picker = common::SharedDialog<common::TdlgSelCAgent>(this);
  if (picker.exec() != QDialog::Accepted) {
    return;
  }
  // Takes the lines of this supplier's committed deliveries, without the lines marked as deleted.
  Execute(
      "insert into s_massrevaluate (tovar_id, tovar_code) select b.tovar_id, b.int_ean13 from "
      "inc_deliverybody b "
      "join inc_delivery d on d.id = b.doc_id where d.ext_cagent = :CID and d.commited = 1 and b.deleted = 0",
      {{"CID", fb::Value(picker.CID())}});
  Reread();
}

void TfrmMassRevaluate::AddGroupGoods() {
  auto& groups = common::SharedDialog<common::TdlgGroupList>(this);
  if (groups.exec() != QDialog::Accepted) {
    return;
  }
  for (const int group : groups.GroupList()) {
    // Each group is inserted in a transaction of its own, so a failure in a later group does not
    // undo the earlier ones. The distinct applies within one group only.
    Execute(
        "insert into s_massrevaluate (tovar_id, tovar_code) select distinct tovar_id, "
        "cast(tovar_code as varchar(18)) from generate_grouptovar(:GROUP_ID, null, 0)",
        {{"GROUP_ID", fb::Value(group)}});
  }
  Reread();
}

void TfrmMassRevaluate::DeleteGoods() {
  data::SqlDataSet& queue = *fds_queue_;
  if (!queue.Active() || queue.IsEmpty()) {
    return;
  }
  std::vector<int> rows = queue_->grid->SelectedRows();
  // With one row selected or none, the row at the cursor is deleted.
  if (rows.size() <= 1) {
    queue.Delete();
    return;
  }
  std::vector<fb::Value> ids;
  // Ids are collected before anything is deleted, because deleting shifts the row numbers: with
  // rows 2 and 5 selected, removing row 2 turns the old row 5 into row 4.
  for (const int row : rows) {
    ids.push_back(queue.ValueAt(row, queue.FieldByName("ID").index()));
  }
  for (const fb::Value& id : ids) {
    // A row that can no longer be found is passed over.
    if (queue.Locate("ID", id)) {
      queue.Delete();
    }
  }
}

void TfrmMassRevaluate::ClearQueue() {
  if (!Confirmed(QStringLiteral("Ви справді хочете видалити всі товари з черги масової переоцінки?"))) {
    return;
  }
  // Empties the whole table, including rows that were added elsewhere and are not yet shown in
  // this grid.
  Execute("delete from s_massrevaluate", {});
  Reread();
}

void TfrmMassRevaluate::Revalue(const fb::Value& percent, const fb::Value& round_up) {
  // Counted before the procedure runs, so the message speaks of the queue as the user saw it,
  // whatever the procedure leaves in the table.
  const int rows = fds_queue_->RecordCount();
  Execute("execute procedure revaluate_by_hands(:PERC, :USER_ID, :ROUNDUP)",
          {{"PERC", percent}, {"USER_ID", fb::Value(Main().UserID())}, {"ROUNDUP", round_up}});
  gui::CurrentPrompter().Inform(QStringLiteral("Ціну для ") + QString::number(rows) +
                                QStringLiteral(" товарів змінено"));
  Reread();
}

bool TfrmMassRevaluate::RevalueByPercent() {
  bool ok = false;
  const double percent =
      edt_percent_->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok) {
    RefuseReport(QStringLiteral("Відсоток дооцінки вказано невірно: ") + edt_percent_->text());
  }
  auto& options = common::SharedDialog<common::TdlgSelOptions>(this);
  options.SetOptionsTitle(QStringLiteral("Уточніть заокруглення при дооцінці"));
  // The position in this list is passed on as the rounding mode: 0 keeps the price, 1 rounds up to
  // 10 kopecks, 2 up to 1 hryvnia. The order therefore has to agree with what the procedure
  // expects.
  options.SetOptionsItems(
      QStringLiteral("\"не заокруглювати ціну\",\"заокруглювати ціну до 10 коп вгору\",\"заокруглювати ціну "
                     "до 1 грн вгору\""));
  options.SetSelectedOption(0);
  if (options.exec() != QDialog::Accepted || options.SelectedOption() < 0) {
    return false;
  }
  // The procedure gets a whole per cent, halves rounded away from zero: 7.5 goes in as 8 and 2.4
  // as 2.
  Revalue(fb::Value(static_cast<int>(std::lround(percent))), fb::Value(options.SelectedOption()));
  return true;
}

bool TfrmMassRevaluate::RevalueByTypedPrices() {
  // A price still being typed has to reach the table first, because the procedure works there and
  // not on the grid.
  fds_queue_->CheckBrowseMode();
  if (!Confirmed(QStringLiteral("Ви справді хочете провести масову заміну цін?"))) {
    return false;
  }
  // Null for both the per cent and the rounding is what sets this call apart from a revaluation by
  // per cent.
  Revalue(fb::Value(), fb::Value());
  return true;
}

void TfrmMassRevaluate::QueueLabels() {
  // Asks for one label per queued row that has a code. The price is the current one of the code,
  // not the one typed into the queue, so new prices get onto labels only after the revaluation has
  // run. Where a code has several price rows, the one with the lowest id counts.
  Execute(
      "insert into s_printing (tovar_code, print_id, amount, price) select q.tovar_code, 1, 1, "
      "(select first 1 c.sll_price from c_aggrtovar c where c.tovar_code = q.tovar_code order by c.id) "
      "from s_massrevaluate q where q.tovar_code is not null",
      {});
}

}  // namespace warehouse
