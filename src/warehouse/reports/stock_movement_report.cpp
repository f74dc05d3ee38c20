/*
 * Shows how the stock of a goods group moved over the working period and turns shortages into
 * supplier orders. The period, own counterparty, storage, supplier and show mode are parameters of
 * one data set, and a change to one of them reopens it. Order buttons stand for the unfinished
 * orders of the period; pressing one opens the order dialog, whose result code decides whether the
 * buttons are rebuilt and which supplier filters the report. The ordering methods read the current
 * row, so they move the data set's cursor as they go through the goods.
 */
#include "warehouse/reports/stock_movement_report.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "common/core/shop/field_labels.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_view.h"
#include "gui/keys/hot_keys.h"
#include "gui/widgets/align_container.h"
#include "warehouse/documents/goods_move_dialog.h"
#include "warehouse/documents/goods_write_off_dialog.h"
#include "warehouse/documents/price_history_dialog.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// The document type of a supplier order, passed both to getinfo_for_doc for the dialog's heading
// and to ShowDocument when an order is opened.
constexpr int kSupplierOrder = 6;
constexpr int kOrderButtonWidth = 100;
constexpr int kOrderButtonHeight = 32;

common::TMainHost& Main() {
  return common::MainHost();
}

// The names must match the columns of getinfo_by_moves. T_ID, T_EAN13, T_NAME, T_MINAMOUNT,
// T_OPTAMOUNT and FIN_AMOUNT are also read by name further down, so renaming one in the procedure
// breaks more than its heading.
constexpr common::TFieldLabel kMoveLabels[] = {
    {"T_ID", "ІД товару", false, 60},
    {"T_EAN13", "Код товару", false, 110},
    {"T_NAME", "Назва товару", true, 240},
    {"T_MINAMOUNT", "Мін. кількість", false},
    {"T_OPTAMOUNT", "Опт. кількість", false},
    {"START_AMOUNT", "Початок|Кількість", true, 70},
    {"START_INCSUMM", "Початок|Собівартість", true, 110},
    {"START_SLLSUMM", "Початок|Сума", true, 110},
    {"INC_AMOUNT", "Прихід|Кількість", true, 70},
    {"INC_INCSUMM", "Прихід|Собівартість", true, 110},
    {"INC_SLLSUMM", "Прихід|Сума", true, 110},
    {"OUT_AMOUNT", "Розхід|Кількість", true, 70},
    {"OUT_INCSUMM", "Розхід|Собівартість", true, 110},
    {"OUT_SLLSUMM", "Розхід|Сума", true, 110},
    {"OUT_RDCSUMM", "Розхід|Знижки", true, 110},
    {"FIN_AMOUNT", "Кінець|Кількість", true, 70},
    {"FIN_INCSUMM", "Кінець|Собівартість", true, 110},
    {"FIN_SLLSUMM", "Кінець|Сума", true, 110},
};

constexpr common::TFieldLabel kOrderLineLabels[] = {
    {"ID", "Ідентифікатор", false, 60},
    {"ORDER_ID", "ІД замовлення", false, 60},
    {"TOVAR_ID", "ІД товару", false, 60},
    {"NAME", "Назва товару", true, 260},
    {"PRICE", "Вартість", true},
    {"AMOUNT", "Кількість", true},
    {"SUMM", "Сума", true},
};

// Picks the four stock quantities that the cell styler paints blue. The minimum and optimum
// amounts are not among them.
bool QuantityColumn(const QString& field) {
  return field == QLatin1String("START_AMOUNT") || field == QLatin1String("INC_AMOUNT") ||
         field == QLatin1String("OUT_AMOUNT") || field == QLatin1String("FIN_AMOUNT");
}

// An amount typed with "," or "." as the decimal separator.
std::optional<double> TypedAmount(QString text) {
  bool ok = false;
  const double value = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

// Stores an order head without lines and returns the id the database gave it. The supplier may be
// a null value, for an order not tied to one, and an invalid day is written as a null date.
int InsertOrder(const fb::Value& supplier, int int_cagent, const QDate& day) {
  return common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement insert(transaction,
                         "insert into out_order (int_contragent, ext_contragent, doc_date, operator) "
                         "values (:INT_CA, :EXT_CA, :DOC_DATE, :USER_ID) returning id");
    insert.SetParam("INT_CA", int_cagent);
    insert.SetParam("EXT_CA", supplier);
    insert.SetParam("DOC_DATE", day.isValid() ? DateParam(day) : fb::Value());
    insert.SetParam("USER_ID", Main().UserID());
    insert.Execute();
    return static_cast<int>(insert.Get(0).AsInt64());
  });
}

// Runs in a transaction of its own for each line, apart from the one that stored the order head,
// so an order and its lines are not written as one unit. The price is not set here.
void InsertOrderLine(int order_id, int tovar_id, double amount, const fb::Value& note) {
  common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement insert(transaction,
                         "insert into out_orderbody (order_id, tovar_id, amount, note) values (:ORDER_ID, "
                         ":TOVAR_ID, :AMOUNT, :NOTE)");
    insert.SetParam("ORDER_ID", order_id);
    insert.SetParam("TOVAR_ID", tovar_id);
    insert.SetParam("AMOUNT", amount);
    insert.SetParam("NOTE", note);
    insert.Execute();
  });
}

// What the current row of a goods item below its minimum stock orders: up to its optimum, or up to the
// minimum when no optimum is set; nothing when that is not above the stock.
std::optional<double> MissingAmount(const data::DataSet& rows) {
  // A null amount counts as zero, so goods without a minimum are still reported when their stock
  // is negative.
  const auto number = [&rows](const char* name) {
    const data::Field& field = rows.FieldByName(name);
    return field.Value().IsNull() ? 0.0 : field.AsFloat();
  };
  const double fin = number("FIN_AMOUNT");
  const double minimum = number("T_MINAMOUNT");
  if (fin >= minimum) {
    return std::nullopt;
  }
  const double optimum = number("T_OPTAMOUNT");
  // With a stock of 3, a minimum of 5 and an optimum of 10 this orders 7; without an optimum it
  // orders 2. An optimum of 2 would give -1, and the check below turns that into nothing. A stock
  // of -2 with neither limit set orders 2, which brings it back to zero.
  const double amount = (optimum > 0 ? optimum : minimum) - fin;
  return amount > 0 ? std::optional<double>(amount) : std::nullopt;
}

}  // namespace

// --- the order dialog ---------------------------------------------------------------------------------

TdlgExtOrderInfo::TdlgExtOrderInfo(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgExtOrderInfo), QStringLiteral("dlgExtOrderInfo"),
                    parent),
      model_(std::make_unique<gui::DataSetModel>(fds_lines_)),
      grid_(std::make_unique<gui::DataGrid>()),
      lbl_head_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Інформація про замовлення"));
  // The amounts are multiplied in the query, so summ is null for a line whose price is null. The
  // left join keeps lines whose goods item is not found, with an empty name.
  fds_lines_.SetSelectSql(
      "select b.id, b.order_id, b.tovar_id, t.name, b.price, b.amount, b.price * b.amount as summ "
      "from out_orderbody b left join r_tovar t on t.id = b.tovar_id where b.order_id = :ORDER_ID "
      "and b.deleted = 0 order by b.paper_pos, b.id");
  // OLD_ID stands for the id of the row being deleted. The grid is read-only, so the button for
  // deleting a line is the one way to change lines from this grid.
  fds_lines_.SetDeleteSql("delete from out_orderbody where id = :OLD_ID");
  fds_lines_.set_auto_commit(true);
  RegisterDataSet(fds_lines_);
  grid_->setObjectName(QStringLiteral("egrOrderLines"));
  grid_->SetReadOnly(true);
  lbl_head_->setObjectName(QStringLiteral("lblHead"));
  ContentLayout()->addWidget(lbl_head_);
  ContentLayout()->addWidget(grid_.get(), 1);
  ContentLayout()->addWidget(NewButtonRow({
      {"btnFinish", QStringLiteral("Закінчити замовлення"), [this] { FinishOrder(); }},
      {"btnClear", QStringLiteral("Очистити замовлення"), [this] { ClearOrder(); }},
      {"btnDelete", QStringLiteral("Видалити замовлення"), [this] { DeleteOrder(); }},
      {"btnDeleteLine", QStringLiteral("Видалити позицію"),
       [this] {
         if (fds_lines_.Active() && !fds_lines_.IsEmpty()) {
           fds_lines_.Delete();
         }
       }},
  }));
  FormCreate();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    resize(screen->availableGeometry().size() * 0.8);
  }
}

TdlgExtOrderInfo::~TdlgExtOrderInfo() = default;

// Loads an order into the dialog and must run before exec, because the buttons act on the order id
// kept here. It can be called again for another order on the same dialog instance.
void TdlgExtOrderInfo::SetOrderID(int id) {
  // The procedure is executed as a call that returns a single row, so its columns are read
  // straight after Execute without a Fetch.
  fb::Statement info(Main().ftrRead(), "execute procedure getinfo_for_doc(:DOC_ID, :DOC_TYPE)");
  info.SetParam("DOC_ID", id);
  info.SetParam("DOC_TYPE", kSupplierOrder);
  info.Execute();
  const auto text = [&](const char* column) {
    const std::size_t at = info.ColumnIndex(column);
    return info.IsNull(at) ? QString() : QString::fromStdString(info.Get(at).AsString());
  };
  lbl_head_->setText(QStringLiteral("Замовлення №\t") + text("DOC_NUMBER") + QStringLiteral("\nЗамовник:\t") +
                     text("ICA_NAME") + QStringLiteral("\nПостачальник:\t") + text("ECA_NAME"));
  // On a repeated call the grid settings are saved while the previous order's lines are still
  // open; the parameter is then changed on a closed data set.
  if (fds_lines_.Active()) {
    SaveSettings();
    fds_lines_.Close();
  }
  fds_lines_.SetParam("ORDER_ID", id);
  fds_lines_.Open();
  // The model is attached once, after the first opening, and later calls reuse it. The labels are
  // applied before LoadSettings, so the stored settings are read onto columns that are already
  // labelled.
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  common::ApplyFieldLabels(fds_lines_, kOrderLineLabels);
  LoadSettings();
  // Set last: if reading the heading or the lines throws, the dialog keeps the id it had before.
  order_id_ = id;
}

// Shared by the three order buttons. The statement must have a single parameter, ID, which gets
// the id from SetOrderID. A failure is caught and shown in the status line, and the return value
// tells the caller whether the statement ran.
bool TdlgExtOrderInfo::RunOnOrder(const char* sql, const QString& failure, int outcome) {
  bool done_well = true;
  try {
    common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement statement(transaction, sql);
      statement.SetParam("ID", order_id_);
      statement.Execute();
    });
  } catch (const std::exception&) {
    Main().DrawStatusMessage(failure);
    done_well = false;
  }
  // The dialog closes with the given outcome even when the statement failed. OpenOrderInfo
  // therefore cannot take the outcome as proof of success, and it reads the open orders from the
  // database again.
  done(outcome);
  return done_well;
}

// Sets the finished flag after a yes/no question. BuildOrderButtons selects only orders with
// finished = 0, so the order then loses its button in the report.
void TdlgExtOrderInfo::FinishOrder() {
  gui::Question question;
  question.buttons = gui::Buttons::kYesNo;
  question.text = QStringLiteral("Ви справді хочете завершити формування замовлення?");
  if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
    return;
  }
  if (RunOnOrder(
          "update out_order set finished = 1 where id = :ID",
          QStringLiteral("Не вдалось закрити замовлення. Перевірте наявність зв'язку з сервером бази даних"),
          kFinished)) {
    Main().DrawStatusMessage(QStringLiteral("Замовлення завершено."));
  }
}

// Removes the lines but keeps the order itself. Its outcome has no branch in OpenOrderInfo, so the
// button and the supplier filter stay as they are.
void TdlgExtOrderInfo::ClearOrder() {
  RunOnOrder(
      "delete from out_orderbody where order_id = :ID",
      QStringLiteral("Не вдалось очистити замовлення. Перевірте наявність зв'язку з сервером бази даних"),
      kCleared);
}

void TdlgExtOrderInfo::DeleteOrder() {
  RunOnOrder(
      "delete from out_order where id = :ID",
      QStringLiteral("Не вдалось видалити замовлення. Перевірте наявність зв'язку з сервером бази даних"),
      kDeleted);
}

// --- the report ---------------------------------------------------------------------------------------

TfrmRpRestTovar::TfrmRpRestTovar(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmRpRestTovar, QStringLiteral("Рух і залишок товару"), parent) {
  fds_moves_ =
      &NewDataSet("fdsMoves",
                  "select * from getinfo_by_moves(:OID, :CAGENT_ID, :EXTCAGENT, :DATE_START, :DATE_STOP, "
                  ":SHOWALL, :STORAGE) order by t_name");
  moves_ = &NewGrid(*fds_moves_, "egrMoves", kMoveLabels);
  QWidget* bar = NewBar({
      {"btnFirst", QStringLiteral("Перший запис"), [this] { fds_moves_->First(); }},
      {"btnLast", QStringLiteral("Останній запис"), [this] { fds_moves_->Last(); }},
      {"btnHistory", QStringLiteral("Історія документів"), [this] { ShowGoodsHistory(); }},
      {"btnPriceHistory", QStringLiteral("Історія зміни цін"), [this] { ShowPriceHistory(); }},
      {"btnSelectSupplier", QStringLiteral("Вибрати постачальника"), [this] { SelectSupplier(); }},
  });
  cmb_storage_ = AddChoice(bar, "cmbStorage", QStringLiteral("Склад"), 160);
  connect(cmb_storage_, &QComboBox::activated, this, [this](int index) { ChooseStorage(index); });
  auto* show_layout = static_cast<QHBoxLayout*>(bar->layout());
  show_group_ = new QButtonGroup(bar);
  // The button ids 1 to 3 are passed on as SHOWALL, so the order of the captions matters. Mode 2
  // starts checked to match the SHOWALL value that InitChild sets.
  int mode = 1;
  for (const QString& text : {QStringLiteral("Показати всі товари"), QStringLiteral("Показати наявні товари"),
                              QStringLiteral("Показати задіяні товари")}) {
    auto* button = new QPushButton(text, bar);
    button->setObjectName(QStringLiteral("btnShow%1").arg(mode));
    button->setCheckable(true);
    button->setChecked(mode == 2);
    show_group_->addButton(button, mode);
    // Inserting before the last layout item keeps that item at the end of the bar and the three
    // buttons in their order.
    show_layout->insertWidget(show_layout->count() - 1, button);
    ++mode;
  }
  // idClicked comes from clicks and not from setChecked, so ShowGoods can check a button itself
  // without being called again. The same holds for the storage box: activated is not emitted by
  // setCurrentIndex.
  connect(show_group_, &QButtonGroup::idClicked, this, [this](int id) { ShowGoods(id); });

  QWidget* orders = NewBar({
      {"btnOrderSelected", QStringLiteral("Замовити вибраний товар"), [this] { OrderSelectedGoods(); }},
      {"btnOrderSupplier", QStringLiteral("Замовити товари, що привозить обраний постачальник"),
       [this] { OrderSupplierGoods(); }},
      {"btnOrderMissing", QStringLiteral("Замовити всі невистачаючі товари"),
       [this] { OrderMissingGoods(); }},
  });
  order_bar_ = new QWidget(orders);
  order_bar_->setObjectName(QStringLiteral("pnlOrders"));
  auto* order_layout = new QHBoxLayout(order_bar_);
  order_layout->setContentsMargins(3, 0, 0, 0);
  order_layout->setSpacing(0);
  // The stretch stays the last item of this layout; AddOrderButton inserts in front of it, which
  // keeps the buttons packed to the left.
  order_layout->addStretch(1);
  static_cast<QHBoxLayout*>(orders->layout())->insertWidget(0, order_bar_, 1);
  order_group_ = new QButtonGroup(order_bar_);
  order_group_->setExclusive(true);

  // The quick actions on the current goods item.
  gui::DataGrid* grid = moves_->grid.get();
  grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (const auto& [text, action] : std::initializer_list<std::pair<QString, std::function<void()>>>{
           {QStringLiteral("Списати"), [this] { WriteOff(); }},
           {QStringLiteral("Передати"), [this] { Move(); }},
           {QStringLiteral("Замовити"), [this] { Order(); }}}) {
    auto* item = new QAction(text, grid->view());
    connect(item, &QAction::triggered, this, action);
    grid->view()->addAction(item);
  }
  // Colours are worked out per cell in order of weight: blue for quantities, white instead on the
  // current row, and red over both for goods below their minimum. With a minimum of 5 and a
  // closing stock of 3 the whole row is red; at exactly 5 it is not.
  grid->SetCellStyler([this](int row, int column) {
    gui::CellStyle style;
    const data::SqlDataSet& rows = *fds_moves_;
    if (row < 0 || row >= rows.RecordCount()) {
      return style;
    }
    const auto number = [&](const char* name) {
      // Reads the painted row by its index instead of through the current record, so drawing the
      // grid does not move the cursor.
      const fb::Value& value = rows.ValueAt(row, rows.FieldByName(name).index());
      return value.IsNull() ? 0.0 : value.AsDouble();
    };
    const QString field = moves_->grid->Column(column).field_name;
    if (QuantityColumn(field)) {
      style.foreground = moves_->grid->CurrentRow() == row ? QColor(Qt::white) : QColor(0, 0, 255);
    }
    if (number("T_MINAMOUNT") > number("FIN_AMOUNT")) {
      style.foreground = QColor(255, 0, 0);
    }
    // Rows without a goods id are set in bold. The ordering methods and quick actions treat the
    // same zero id as no goods item and skip it.
    style.bold = number("T_ID") == 0;
    return style;
  });
  HotKeys().Bind(Qt::CTRL | Qt::Key_H, [this] { ShowGoodsHistory(); });
  HotKeys().Bind(Qt::CTRL | Qt::Key_E, [this] { EditGoods(); });

  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(orders, gui::Align::kBottom, 40);
  MainPanel()->AddChild(grid, gui::Align::kClient);
  // The group tree is the master of the moves. They are not opened along with it, as the first
  // opening is left to InitChild, once the other parameters have values.
  fds_moves_->SetMaster(&mteGroupTree(), {.open_with_master = false});
  FormCreate();
}

TfrmRpRestTovar::~TfrmRpRestTovar() = default;

gui::DataGrid* TfrmRpRestTovar::edbMoves() const {
  return moves_->grid.get();
}

TdlgExtOrderInfo& TfrmRpRestTovar::OrderInfo() {
  return common::SharedDialog<TdlgExtOrderInfo>(this);
}

// Gives the parameters starting values before the base class is initialised, then fills the
// storage list and reopens the report with the storage really chosen. The workplace's own storage
// is preferred, with the first entry as the fallback. The order buttons come last, as they need
// the period and the own counterparty.
void TfrmRpRestTovar::InitChild() {
  DocumentType = kDocumentType;
  fds_moves_->SetParam("CAGENT_ID", IntCagent());
  fds_moves_->SetParam("EXTCAGENT", fb::Value());
  fds_moves_->SetParam("SHOWALL", 2);
  fds_moves_->SetParam("STORAGE", 0);
  SetPeriodParams(*fds_moves_, "DATE_START", "DATE_STOP");
  TfrmReportBase::InitChild();
  PrintingDS = fds_moves_;
  FillStorageChoice(*cmb_storage_, QStringLiteral("Всі склади"), true, true);
  if (!ChooseId(*cmb_storage_, Main().StorageID())) {
    cmb_storage_->setCurrentIndex(0);
  }
  Reopen(*fds_moves_, [this] {
    fds_moves_->SetParam("CAGENT_ID", IntCagent());
    fds_moves_->SetParam("STORAGE", ChosenId(*cmb_storage_));
    SetPeriodParams(*fds_moves_, "DATE_START", "DATE_STOP");
  });
  BuildOrderButtons();
}

void TfrmRpRestTovar::PeriodChanged() {
  // A period change before the first opening is ignored; InitChild sets the period itself.
  if (!fds_moves_->Active()) {
    return;
  }
  TfrmReportBase::PeriodChanged();
  Reopen(*fds_moves_, [this] { SetPeriodParams(*fds_moves_, "DATE_START", "DATE_STOP"); });
}

void TfrmRpRestTovar::IntCagentChanged() {
  if (fds_moves_->Active()) {
    Reopen(*fds_moves_, [this] { fds_moves_->SetParam("CAGENT_ID", IntCagent()); });
  }
}

void TfrmRpRestTovar::ChooseStorage(int index) {
  cmb_storage_->setCurrentIndex(index);
  Reopen(*fds_moves_, [this] { fds_moves_->SetParam("STORAGE", ChosenId(*cmb_storage_)); });
}

void TfrmRpRestTovar::ShowGoods(int show_all) {
  if (QAbstractButton* button = show_group_->button(show_all)) {
    button->setChecked(true);
  }
  Reopen(*fds_moves_, [&] { fds_moves_->SetParam("SHOWALL", show_all); });
}

// A null supplier takes the filter off. This leaves picked_supplier_ alone, so a filter set from
// an opened order does not change which supplier OrderSupplierGoods orders from.
void TfrmRpRestTovar::SetSupplier(const fb::Value& supplier) {
  Reopen(*fds_moves_, [&] { fds_moves_->SetParam("EXTCAGENT", supplier); });
}

void TfrmRpRestTovar::SelectSupplier() {
  auto& picker = common::SharedDialog<common::TdlgSelCAgent>(this);
  if (picker.exec() != QDialog::Accepted) {
    return;
  }
  picked_supplier_ = picker.CID();
  picked_alias_ = picker.CAlias();
  SetSupplier(fb::Value(picked_supplier_));
}

void TfrmRpRestTovar::ScanBarcode(const QString& code) {
  TfrmReportBase::ScanBarcode(code);
  bool ok = false;
  // The code is compared as a whole number, so leading zeros do not matter: "0482" looks for 482.
  // A code with other characters leaves the cursor where it is.
  const qlonglong number = code.toLongLong(&ok);
  if (ok) {
    fds_moves_->Locate("T_EAN13", fb::Value(fb::Numeric{number, 0}));
  }
}

// Returns 0 for a closed or empty report and for a null field, so callers need just one check
// before they use the row.
int TfrmRpRestTovar::CurrentId(const char* field) const {
  const data::SqlDataSet& rows = *fds_moves_;
  if (!rows.Active() || rows.IsEmpty()) {
    return 0;
  }
  const data::Field& value = rows.FieldByName(field);
  return value.IsNull() ? 0 : static_cast<int>(value.AsInteger());
}

// --- the orders ---------------------------------------------------------------------------------------

QToolButton* TfrmRpRestTovar::AddOrderButton(int order_id, const QString& caption) {
  auto* button = new QToolButton(order_bar_);
  button->setText(caption);
  button->setToolTip(caption);
  button->setCheckable(true);
  button->setFixedSize(kOrderButtonWidth, kOrderButtonHeight);
  button->setProperty("order_id", order_id);
  auto* layout = static_cast<QHBoxLayout*>(order_bar_->layout());
  layout->insertWidget(layout->count() - 1, button);
  order_group_->addButton(button);
  order_buttons_.push_back(button);
  // The button carries its order id twice: captured here for the click, and as a property that
  // ChosenOrder reads.
  connect(button, &QToolButton::clicked, this, [this, order_id] { OpenOrderInfo(order_id); });
  return button;
}

// Rebuilds the row from the database: unfinished, undeleted orders of the own counterparty dated
// within the period. They are sorted by id, so the last button belongs to the newest of them. No
// button is checked after a rebuild.
void TfrmRpRestTovar::BuildOrderButtons() {
  for (QToolButton* button : order_buttons_) {
    order_group_->removeButton(button);
    delete button;
  }
  order_buttons_.clear();
  fb::Statement orders(
      Main().ftrRead(),
      "select o.id, c.alias from out_order o left join r_contragents c on c.id = o.ext_contragent "
      "where cast(o.doc_date as date) between :START_DATE and :STOP_DATE and o.int_contragent = "
      ":INT_CA and o.finished = 0 and o.deleted = 0 order by o.id");
  orders.SetParam("START_DATE", DateParam(StartDate()));
  orders.SetParam("STOP_DATE", DateParam(StopDate()));
  orders.SetParam("INT_CA", IntCagent());
  orders.Execute();
  while (orders.Fetch()) {
    AddOrderButton(static_cast<int>(orders.Get(0).AsInt64()),
                   orders.IsNull(1) ? QString() : QString::fromStdString(orders.Get(1).AsString()));
  }
}

// Accepting the dialog filters the report by the order's supplier, or lifts the filter if the
// order has none. After finishing or deleting, the buttons are rebuilt and the filter is lifted.
// With other outcomes, such as cancelling or clearing, the report stays unchanged.
void TfrmRpRestTovar::OpenOrderInfo(int order_id) {
  TdlgExtOrderInfo& info = OrderInfo();
  info.SetOrderID(order_id);
  const int outcome = info.exec();
  if (outcome == QDialog::Accepted) {
    fb::Statement supplier(Main().ftrRead(), "select ext_contragent from out_order where id = :ID");
    supplier.SetParam("ID", order_id);
    supplier.Execute();
    SetSupplier(supplier.Fetch() ? supplier.Get(0) : fb::Value());
  } else if (outcome == TdlgExtOrderInfo::kFinished || outcome == TdlgExtOrderInfo::kDeleted) {
    BuildOrderButtons();
    SetSupplier(fb::Value());
  }
}

// The pressed button wins, otherwise the last one in the row: with buttons for orders 11 and 14
// and none pressed, the answer is 14. Zero means there is no open order to add to.
int TfrmRpRestTovar::ChosenOrder() const {
  if (order_buttons_.empty()) {
    return 0;
  }
  const QAbstractButton* pressed = order_group_->checkedButton();
  return (pressed != nullptr ? pressed : order_buttons_.back())->property("order_id").toInt();
}

// Puts the goods below their minimum into a new order without a supplier, dated with the start of
// the period, and opens it as a document. The supplier filter is lifted first, but the chosen
// group, storage and show mode still limit which goods are looked at.
int TfrmRpRestTovar::OrderMissingGoods() {
  const int order_id = InsertOrder(fb::Value(), IntCagent(), StartDate());
  if (!fds_moves_->Param("EXTCAGENT").IsNull()) {
    SetSupplier(fb::Value());
  }
  data::SqlDataSet& rows = *fds_moves_;
  for (int row = 0; row < rows.RecordCount(); ++row) {
    // CurrentId and MissingAmount read the current record, so the cursor has to be moved to each
    // row first. It stays on the last row afterwards.
    rows.SetRecNo(row);
    const int tovar = CurrentId("T_ID");
    const std::optional<double> amount = MissingAmount(rows);
    if (tovar == 0 || !amount) {
      continue;
    }
    // The note records the closing stock at the time of ordering, for example "Залишилось 3 од."
    // for a stock of 3.
    InsertOrderLine(order_id, tovar, *amount,
                    fb::Value("Залишилось " + rows.FieldByName("FIN_AMOUNT").AsString() + " од."));
  }
  Main().ShowDocument(order_id, kSupplierOrder, 0, 0, -1);
  return order_id;
}

// Needs a supplier picked through SelectSupplier. The new order gets a checked button, so goods
// ordered singly afterwards go into it too.
int TfrmRpRestTovar::OrderSupplierGoods() {
  if (picked_supplier_ <= 0) {
    RefuseReport(QStringLiteral("Виберіть постачальника."));
  }
  const int order_id = InsertOrder(fb::Value(picked_supplier_), IntCagent(), QDate());
  AddOrderButton(order_id, picked_alias_)->setChecked(true);
  if (QAbstractButton* all = show_group_->button(1)) {
    all->setChecked(true);
  }
  // The report is switched to mode 1 and to this supplier in one reopening, before the loop,
  // because the loop orders only from the rows the report holds.
  Reopen(*fds_moves_, [this] {
    fds_moves_->SetParam("SHOWALL", 1);
    fds_moves_->SetParam("EXTCAGENT", picked_supplier_);
  });
  data::SqlDataSet& rows = *fds_moves_;
  for (int row = 0; row < rows.RecordCount(); ++row) {
    rows.SetRecNo(row);
    const int tovar = CurrentId("T_ID");
    if (const std::optional<double> amount = MissingAmount(rows); tovar != 0 && amount) {
      InsertOrderLine(order_id, tovar, *amount, fb::Value());
    }
  }
  return order_id;
}

// Adds the current goods item to the chosen order, or to a new one without a supplier if no order
// is open. Returns 0 when there is no goods item on the row, otherwise the order's id.
int TfrmRpRestTovar::OrderSelectedGoods() {
  const int tovar = CurrentId("T_ID");
  if (tovar == 0) {
    return 0;
  }
  int order_id = ChosenOrder();
  if (order_id == 0) {
    order_id = InsertOrder(fb::Value(), IntCagent(), QDate());
    AddOrderButton(order_id, QString())->setChecked(true);
  }
  const std::optional<QString> typed = gui::CurrentPrompter().Input(
      QStringLiteral("Замовлення"), QStringLiteral("Введіть кількість товару"), QStringLiteral("1"));
  // The order is already chosen or created by now, so cancelling the amount still returns its id,
  // just without a new line.
  if (!typed) {
    return order_id;
  }
  const std::optional<double> amount = TypedAmount(*typed);
  if (!amount) {
    // RefuseReport must not return here, since the amount is read right after this check.
    RefuseReport(QStringLiteral("Кількість товару вказана невірно: ") + *typed);
  }
  InsertOrderLine(order_id, tovar, *amount, fb::Value());
  return order_id;
}

// --- the quick actions --------------------------------------------------------------------------------

void TfrmRpRestTovar::ShowGoodsHistory() {
  if (CurrentId("T_ID") == 0) {
    return;
  }
  auto& history = common::SharedDialog<common::TdlgTovarHistory>(this);
  history.SetTovarName(QString::fromStdString(fds_moves_->FieldByName("T_NAME").AsString()));
  history.SetTovarID(CurrentId("T_ID"));
  history.exec();
  moves_->grid->setFocus();
}

void TfrmRpRestTovar::ShowPriceHistory() {
  if (CurrentId("T_ID") == 0) {
    return;
  }
  auto& prices = common::SharedDialog<TdlgPriceHistory>(this);
  prices.SetTovarName(QString::fromStdString(fds_moves_->FieldByName("T_NAME").AsString()));
  prices.SetTovarID(CurrentId("T_ID"));
  prices.exec();
  moves_->grid->setFocus();
}

void TfrmRpRestTovar::EditGoods() {
  if (CurrentId("T_ID") == 0) {
    return;
  }
  auto& card = common::SharedDialog<common::TdlgAddTovar>(this);
  card.SetTovarID(CurrentId("T_ID"));
  card.exec();
}

void TfrmRpRestTovar::WriteOff() {
  if (CurrentId("T_ID") == 0) {
    return;
  }
  auto& off = common::SharedDialog<TdlgOffTovar>(this);
  off.SetTovarID(CurrentId("T_ID"));
  // The closing stock is offered as the amount to write off, so the dialog starts from everything
  // that is left.
  off.SetAmount(fds_moves_->FieldByName("FIN_AMOUNT").AsFloat());
  off.exec();
}

void TfrmRpRestTovar::Move() {
  if (CurrentId("T_ID") == 0) {
    return;
  }
  auto& move = common::SharedDialog<TdlgMoveTovar>(this);
  // The sender is the report's own counterparty and the storage chosen above the grid. Unlike the
  // other quick actions, this one hands over the goods item by its code, not by its id.
  move.SetSndCAgent(IntCagent());
  move.SetSndStorage(ChosenId(*cmb_storage_));
  move.SetTovarCode(QString::fromStdString(fds_moves_->FieldByName("T_EAN13").AsString()));
  move.SetAmount(fds_moves_->FieldByName("FIN_AMOUNT").AsFloat());
  move.exec();
}

void TfrmRpRestTovar::Order() {
  OrderSelectedGoods();
}

}  // namespace warehouse
