/*
 * Runs the bar's touch screen: a plan of halls and tables on the left, and on the right the chosen
 * table's checks, the current check's dishes and the big buttons. SelectTable points the checks
 * query at a table; the check actions then write through orders_ or bar_orders_ and end in Reread,
 * which renews the grids, the plan's sums and the close button's caption. InitChild creates those
 * two objects, so no action may run before it. Dialogs and logins come through the callbacks in
 * services_, and an action whose callback is not set does nothing. ticked_ and ticked_check_ hold
 * the dishes marked for moving and the check they belong to.
 */
#include "bar/touch_bar_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "bar/bar_day.h"
#include "bar/order_tickets.h"
#include "bar/touch_plan.h"
#include "bar/window_classes.h"
#include "common/ui/host/main_host.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "gui/widgets/align_container.h"

namespace bar {
namespace {

constexpr int kInfoWidth = 560;
constexpr int kButtonHeight = 56;
// Has to agree with the 5 in kChecksSelect, which hides checks from that state on unless
// SHOWCLOSED is 1.
constexpr int kPaidState = 5;
constexpr int kRolledBackState = 2;

// Lists the checks of one table for the latest date in s_cash, not for the calendar day, so work
// past midnight keeps its checks until a newer date is entered there.
constexpr const char* kChecksSelect =
    "select o.ID, o.CAGENT_ID, o.CLIENT_ID, o.WAITER_ID, o.WAITER_NAME, o.TABLE_ID, o.HALL_ID, o.TABLE_NAME, "
    "o.ORDER_NUMBER, o.ORDER_TIME, o.ORDER_DONE, o.ORDER_PAYED, o.ORDER_NOTE, o.ORDER_STATE, o.OUT_SUMM, "
    "o.SLL_SUMM, "
    "o.VISITORS_NUMBER from VW_CBR_ORDER_HEAD o join CBR_PLACES p on p.id = o.hall_id "
    "where o.shift_date = (select p_date from s_cash order by p_date desc rows 1) and o.deleted = 0 "
    "and p.deleted = 0 and o.table_id = :TID and (o.order_state < 5 or :SHOWCLOSED = 1) order by "
    "o.order_time, o.id";
// MULTICHECK is a constant zero that only gives the grid a column to tick; the ticks themselves
// are in ticked_.
constexpr const char* kDishesSelect =
    "select b.ID, b.HEAD_ID, b.WAITER_ID, b.TOVAR_ID, b.TOVAR_NAME, b.TOVAR_CODE, b.TOVAR_AMOUNT, "
    "b.OUT_PRICE, "
    "b.SLL_PRICE, b.POS_STATE, b.PART_ID, b.OUT_SUMM, b.SLL_SUMM, cast(0 as smallint) as MULTICHECK "
    "from VW_CBR_ORDER_BODY b where b.head_id = :ID and b.deleted = 0 order by b.paper_pos, b.id";

constexpr common::TFieldLabel kCheckLabels[] = {
    {"ID", "Ідентифікатор", false},
    {"CAGENT_ID", "CAGENT_ID", false},
    {"CLIENT_ID", "ІД клієнта", false},
    {"WAITER_ID", "ІД офіціанта", false},
    {"WAITER_NAME", "Офіціант", true, 130},
    {"TABLE_ID", "ІД столика", false},
    {"HALL_ID", "ІД залу", false},
    {"TABLE_NAME", "Столик", false},
    {"ORDER_NUMBER", "Номер", true, 60},
    {"ORDER_TIME", "Замовлено", true, 120},
    {"ORDER_DONE", "Подано", false},
    {"ORDER_PAYED", "Оплачено", false},
    {"ORDER_NOTE", "Примітка", false},
    {"ORDER_STATE", "Стан", false},
    {"OUT_SUMM", "Сума", true, 80},
    {"SLL_SUMM", "До оплати", true, 80},
    {"VISITORS_NUMBER", "Відвідувачів", true, 80},
};
constexpr common::TFieldLabel kDishLabels[] = {
    {"ID", "ID", false},
    {"HEAD_ID", "HEAD_ID", false},
    {"WAITER_ID", "WAITER_ID", false},
    {"TOVAR_ID", "TOVAR_ID", false},
    {"TOVAR_NAME", "Страва", true, 220},
    {"TOVAR_CODE", "TOVAR_CODE", false},
    {"TOVAR_AMOUNT", "Кількість", true, 80},
    {"OUT_PRICE", "OUT_PRICE", false},
    {"SLL_PRICE", "Ціна", true, 70},
    {"POS_STATE", "POS_STATE", false},
    {"PART_ID", "PART_ID", false},
    {"OUT_SUMM", "OUT_SUMM", false},
    {"SLL_SUMM", "Сума", true, 80},
    {"MULTICHECK", "Вибрати", true, 60},
};

// The big buttons of the checks panel: name, caption, action; an empty action is no action of
// this program (disabled, with the hint saying so).
struct TTouchButton {
  const char* name;
  const char* caption;
  void (TfrmTouchBar::*run)();
};
// A null action is left unconnected by the loop in BuildInfoPanel. That method then wires
// btnPrintCheck and btnTakeMoney to services_ and disables the last three, while btnMoveCheck gets
// its menu in BuildControls.
constexpr TTouchButton kButtons[] = {
    {"btnNewCheck", "Новий чек", &TfrmTouchBar::NewCheck},
    {"btnAddDish", "Додати страву", &TfrmTouchBar::AddDish},
    {"btnRemoveDish", "Забрати страву", &TfrmTouchBar::RemoveDish},
    {"btnMoveDishes", "Перенести в інший чек", &TfrmTouchBar::MoveDishesToCheck},
    {"btnMoveCheck", "Пересісти за інший столик", nullptr},
    {"btnCloseCheck", "Закрити чек", &TfrmTouchBar::CloseOrRollbackCheck},
    {"btnDiscount", "Зробити знижку", &TfrmTouchBar::MakeDiscount},
    {"btnShowClosed", "Показати закриті чеки", &TfrmTouchBar::ToggleClosedChecks},
    {"btnStatistics", "Статистика за день", &TfrmTouchBar::ShowStatistics},
    {"btnPrintCheck", "Друкувати чек", nullptr},
    {"btnPrintOrder", "Друкувати замовлення", &TfrmTouchBar::PrintOrder},
    {"btnTakeMoney", "Внесення і видача готівки", nullptr},
    {"btnFiscalCheck", "Друкувати фіскальний чек", nullptr},
    {"btnXReport", "Друкувати X-звіт", nullptr},
    {"btnZReport", "Друкувати Z-звіт", nullptr},
};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Gives a default Currency when the dataset is closed or empty, or the field is missing or null,
// so callers can do sums without checking first.
base::Currency MoneyOf(const data::DataSet& dataset, const char* field) {
  const data::Field* f = dataset.Active() && !dataset.IsEmpty() ? dataset.FindField(field) : nullptr;
  return f == nullptr || f->IsNull() ? base::Currency() : f->AsCurrency();
}

}  // namespace

TfrmTouchBar::TfrmTouchBar(TTouchServices services, QWidget* parent)
    : common::TfrmHeadLines(QLatin1String(window_class::kTfrmTouchBar), QStringLiteral("frmTouchBar"),
                            parent),
      services_(std::move(services)) {
  // Without a host the print client stays as its default constructor made it.
  if (const common::TMainHost* main = Host()) {
    // Printer files live in the program's data folder.
    print_client_ = TdtmPrintClient(main->DataDir());
  }
  SetDefaultTitle(QStringLiteral("Замовлення"));
  // The grids start at the labels' widths, which keep the checks' and the dishes' columns within the
  // panel; the generated configuration keeps them so.
  SetFieldLabels(kCheckLabels, kDishLabels, TLabelDefaults::kFromTheGrids);
  fdsHeaders().SetSelectSql(kChecksSelect);
  // Rereads one check by its id, without the filters on table, day and state, so a check that has
  // just been paid can still be refreshed.
  fdsHeaders().SetRefreshSql(
      "select o.ID, o.CAGENT_ID, o.CLIENT_ID, o.WAITER_ID, o.WAITER_NAME, o.TABLE_ID, o.HALL_ID, "
      "o.TABLE_NAME, "
      "o.ORDER_NUMBER, o.ORDER_TIME, o.ORDER_DONE, o.ORDER_PAYED, o.ORDER_NOTE, o.ORDER_STATE, o.OUT_SUMM, "
      "o.SLL_SUMM, o.VISITORS_NUMBER from VW_CBR_ORDER_HEAD o where o.id = :ID");
  fdsContents().SetSelectSql(kDishesSelect);
  BuildControls();
  FormCreate();
}

TfrmTouchBar::~TfrmTouchBar() = default;

void TfrmTouchBar::BuildControls() {
  auto* split = new QSplitter(Qt::Horizontal);
  split->setObjectName(QStringLiteral("splPlot"));
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  plan_ = new TTouchPlan;
  scroll->setWidget(plan_);
  connect(plan_, &TTouchPlan::PlaceClicked, this, &TfrmTouchBar::SelectTable);
  connect(plan_, &TTouchPlan::MenuAsked, this, &TfrmTouchBar::OpenPlotMenu);
  split->addWidget(scroll);
  split->addWidget(BuildInfoPanel());
  split->setSizes({900, kInfoWidth});
  MainPanel()->AddChild(split, gui::Align::kClient);
  BuildPlotMenu();
  move_menu_ = new QMenu(this);
  move_menu_->setObjectName(QStringLiteral("pppMoveTable"));
  // ActionButton searches this window's children, so the splitter with the info panel has to be in
  // the window before this line; otherwise the result is null.
  ActionButton(QStringLiteral("btnMoveCheck"))->setMenu(move_menu_);
}

QWidget* TfrmTouchBar::BuildInfoPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlTableInfo"));
  auto* rows = new QVBoxLayout(panel);
  lbl_active_table_ = new QLabel(QStringLiteral("Виберіть столик"), panel);
  lbl_active_table_->setObjectName(QStringLiteral("lblActiveTable"));
  QFont big = lbl_active_table_->font();
  big.setPointSize(14);
  big.setBold(true);
  lbl_active_table_->setFont(big);
  rows->addWidget(lbl_active_table_);
  // A check is changed through the buttons and TapVisitors, not by typing in the grid.
  edbHeaders()->SetReadOnly(true);
  // Closed checks are drawn grey.
  edbHeaders()->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const fb::Value state = HeadValueAt(row, "ORDER_STATE");
    // A check without a state is drawn black, like an unpaid one.
    style.foreground =
        !state.IsNull() && state.AsInt64() == kPaidState ? QColor(Qt::gray) : QColor(Qt::black);
    return style;
  });
  rows->addWidget(edbHeaders(), 1);
  // Ticked dishes stand out, with their box ticked: they are the ones "Перенести в інший чек" moves.
  edbContents()->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    // A row outside the dataset keeps the plain style instead of being read.
    if (row >= 0 && row < fdsContents().RecordCount()) {
      const fb::Value id = fdsContents().ValueAt(row, fdsContents().FieldByName("ID").index());
      const bool ticked = !id.IsNull() && ticked_.count(static_cast<int>(id.AsInt64())) > 0;
      style.checked = ticked;
      if (ticked) {
        style.bold = true;
        style.background = QColor(255, 236, 150);
      }
    }
    return style;
  });
  rows->addWidget(edbContents(), 2);
  // The grid is read only, so a tap on the visitors column opens the calculator instead of an
  // editor; taps on other columns only select.
  connect(edbHeaders()->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (edbHeaders()->Column(index.column()).field_name == QStringLiteral("VISITORS_NUMBER")) {
      TapVisitors();
    }
  });
  connect(edbContents()->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    const QString field = edbContents()->Column(index.column()).field_name;
    if (field == QStringLiteral("TOVAR_AMOUNT")) {
      TapAmount();
    } else if (field == QStringLiteral("MULTICHECK")) {
      // A tap ticks a dish and a second tap unticks it.
      const int line = LineID();
      // Dish 17 is not in ticked_ at the first tap, so it is ticked; at the second it is there and
      // is unticked. Ticks left from another check do not count: the tap then ticks, and TickDish
      // clears the old set first.
      TickDish(line, ticked_.count(line) == 0 || ticked_check_ != CheckID());
      // The tick is not in the dataset, so no data change would redraw the grid.
      edbContents()->view()->viewport()->update();
    }
  });
  auto* buttons = new QGridLayout;
  int index = 0;
  for (const TTouchButton& entry : kButtons) {
    auto* button = new QPushButton(QString::fromUtf8(entry.caption), panel);
    button->setObjectName(QString::fromLatin1(entry.name));
    button->setMinimumHeight(kButtonHeight);
    QFont font = button->font();
    font.setPointSize(12);
    button->setFont(font);
    if (entry.run != nullptr) {
      connect(button, &QPushButton::clicked, this, entry.run);
    }
    // Three buttons a row: index 4 goes to row 1, column 1, and the fifteen entries fill five
    // rows. The order of kButtons is therefore the order on the screen.
    buttons->addWidget(button, index / 3, index % 3);
    ++index;
  }
  rows->addLayout(buttons);
  // These two are kept because their captions change later, in ShowCloseCaption and
  // ToggleClosedChecks.
  btn_close_ = panel->findChild<QPushButton*>(QStringLiteral("btnCloseCheck"));
  btn_closed_ = panel->findChild<QPushButton*>(QStringLiteral("btnShowClosed"));
  // Actions the program gives through its own dialogs.
  connect(panel->findChild<QPushButton*>(QStringLiteral("btnPrintCheck")), &QPushButton::clicked, this,
          [this] {
            // The callback is looked at on each click, not when the button is built.
            if (services_.print_check) {
              services_.print_check();
            }
          });
  connect(panel->findChild<QPushButton*>(QStringLiteral("btnTakeMoney")), &QPushButton::clicked, this,
          [this] {
            if (services_.take_money) {
              services_.take_money();
            }
          });
  // The bar has no fiscal register of its own.
  for (const char* name : {"btnFiscalCheck", "btnXReport", "btnZReport"}) {
    QPushButton* button = panel->findChild<QPushButton*>(QString::fromLatin1(name));
    button->setEnabled(false);
    button->setToolTip(QStringLiteral("Ця дія в програмі недоступна"));
  }
  return panel;
}

QPushButton* TfrmTouchBar::ActionButton(const QString& name) const {
  return findChild<QPushButton*>(name);
}

// The base class's part comes first, then the order objects, then the queries and the grids.
// LoadSettings has to come after orders_ is set, or it returns before building the plan.
void TfrmTouchBar::InitChild() {
  DocumentName = "Чек-замовлення";
  DocumentType = kDocumentType;
  TfrmHeadLines::InitChild();
  common::TMainHost* main = Host();
  const TBarDesk desk{main->CachedeskID(), main->StorageID(), main->ContractorID()};
  orders_ = std::make_unique<TTouchOrders>(main->fdbMain(), desk);
  bar_orders_ = std::make_unique<TBarOrders>(main->fdbMain(), desk);
  // No table chosen: no checks.
  fdsHeaders().SetParam("TID", -1);
  fdsHeaders().SetParam("SHOWCLOSED", 0);
  fdsHeaders().Open();
  ApplyFieldLabels();
  // A time field that the dataset does not have is passed over.
  for (const char* time : kOrderTimeFields) {
    if (data::Field* field = fdsHeaders().FindField(time)) {
      field->set_display_format(kOrderTimeFormat);
    }
  }
  AttachModels();
  EditableLineFields({"MULTICHECK"});
  // Catches a value entered in the tick column and turns it into a tick. The line id is taken
  // first, then Cancel drops the edit so that nothing is posted to the dataset. A text of 1 or
  // true ticks; any other text works as a switch, ticking an unticked dish and unticking a ticked
  // one.
  fdsContents().FieldByName("MULTICHECK").on_set_text = [this](data::Field&, const std::string& text) {
    const int line = LineID();
    fdsContents().Cancel();
    TickDish(line, text == "1" || text == "true" || ticked_.count(line) == 0);
    edbContents()->view()->viewport()->update();
  };
  // The tick is a box; a tap on the cell ticks it (the window keeps the ticks, not the value).
  if (const int tick = edbContents()->ColumnIndex(QStringLiteral("MULTICHECK")); tick >= 0) {
    edbContents()->UpdateColumn(tick, [](gui::GridColumn& c) {
      c.check_box = true;
      c.read_only = true;
    });
  }
  ListenToHeads();
  LoadSettings();
  RefreshTableCaptions();
  // The plan starts locked, with the menu's editing entries greyed until a login with enough
  // rights unlocks it.
  SetEditPlotAllowed(false);
  HeadsScrolled();
}

// --- settings and the plan -------------------------------------------------------------------

void TfrmTouchBar::LoadSettings() {
  TfrmHeadLines::LoadSettings();
  // Without orders_ there are no places to build a plan from, so only the base class's settings
  // are loaded.
  if (orders_ == nullptr) {
    return;
  }
  TPlanLayout layout;
  const common::TSettingsNode plan = FormSettings().Node("Plan");
  // Pieces are matched to the plan by name. One saved without a size gets 64 by 64, and when Plan
  // is no sequence the layout stays empty.
  for (int i = 0; plan.IsSequence() && i < plan.Count(); ++i) {
    const common::TSettingsNode piece = plan.NodeAt(i);
    const QString name = Q(piece.GetStr("Name"));
    layout.geometry.insert(name, QRect(piece.GetInt("Left"), piece.GetInt("Top"), piece.GetInt("Width", 64),
                                       piece.GetInt("Height", 64)));
    // A colour is present only for pieces that had one when saved; the others get no entry in the
    // layout.
    if (const std::string colour = piece.GetStr("Color"); !colour.empty()) {
      layout.colours.insert(name, QColor(Q(colour)));
    }
  }
  plan_->Build(orders_->PlanPlaces(), layout);
  BuildMoveTableMenu();
}

void TfrmTouchBar::SaveSettings() {
  TfrmHeadLines::SaveSettings();
  const common::TSettingsNode form = FormSettings();
  // A form whose settings are marked Readonly keeps its stored plan, whatever was moved on the
  // screen.
  if (form.IsNil() || form.GetBool("Readonly", false)) {
    return;
  }
  const common::TSettingsNode plan = form.AddOrSetSequence("Plan");
  // The list is written anew each time, so pieces no longer on the plan drop out and none is
  // stored twice.
  plan.Clear();
  const TPlanLayout layout = plan_->Layout();
  for (auto it = layout.geometry.begin(); it != layout.geometry.end(); ++it) {
    const common::TSettingsNode piece = plan.AddMapping();
    piece.SetValue("Name", it.key().toStdString());
    piece.SetValue("Left", it->left());
    piece.SetValue("Top", it->top());
    piece.SetValue("Width", it->width());
    piece.SetValue("Height", it->height());
    if (layout.colours.contains(it.key())) {
      piece.SetValue("Color", layout.colours.value(it.key()).name().toStdString());
    }
  }
}

// SaveSettings only fills the settings tree, so the host is asked to save right after it.
void TfrmTouchBar::SavePlan() {
  SaveSettings();
  Host()->SaveUserSettings();
}

void TfrmTouchBar::RefreshTableCaptions() {
  if (orders_ != nullptr) {
    plan_->ShowSums(orders_->PlanPlaces());
  }
}

// Fills the menu of btnMoveCheck with a submenu for each hall. The places have to come grouped by
// hall: halls 1, 1, 2 give two submenus, but 1, 2, 1 would give three. It is rebuilt after a table
// is added, deleted or renamed.
void TfrmTouchBar::BuildMoveTableMenu() {
  move_menu_->clear();
  QMenu* hall = nullptr;
  int hall_id = -1;
  for (const TPlanPlace& place : orders_->PlanPlaces()) {
    if (place.bar) {
      continue;
    }
    // The null test starts the first submenu whatever the first hall's id is, even if it equals
    // the starting -1.
    if (hall == nullptr || place.hall_id != hall_id) {
      hall_id = place.hall_id;
      hall = move_menu_->addMenu(Q(place.hall_name));
      hall->menuAction()->setProperty("tag", hall_id);
    }
    QAction* table = hall->addAction(Q(place.name));
    table->setProperty("tag", place.id);
    // The id is copied into the handler, because the loop's place is gone by the time someone taps
    // the entry.
    connect(table, &QAction::triggered, this, [this, id = place.id] { MoveCheckToTable(id); });
  }
}

void TfrmTouchBar::BuildPlotMenu() {
  ppp_plot_ = new QMenu(this);
  ppp_plot_->setObjectName(QStringLiteral("pppPlot"));
  ppp_plot_->setToolTipsVisible(true);
  act_edit_plot_ = ppp_plot_->addAction(QStringLiteral("Редагувати план закладу"));
  act_edit_plot_->setObjectName(QStringLiteral("actEditPlot"));
  act_edit_plot_->setCheckable(true);
  // Qt flips the check mark before this runs, so the new state is taken from the plan, and
  // SetEditPlotAllowed then puts the mark right, also when the login is refused.
  connect(act_edit_plot_, &QAction::triggered, this, [this] { SetEditPlotAllowed(!EditPlotAllowed()); });
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    QAction* action = ppp_plot_->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    if (run) {
      connect(action, &QAction::triggered, this, std::move(run));
    } else {
      // SetEditPlotAllowed looks at this property and keeps such an entry disabled even while
      // editing is on.
      action->setProperty("noAction", true);
      action->setToolTip(QStringLiteral("Ця дія в програмі недоступна"));
    }
  };
  // The handlers read menu_target_ when the entry is chosen, so they act on the widget that
  // OpenPlotMenu stored last.
  add("actAddTable", "Додати столик", [this] { AddTable(menu_target_); });
  add("actDeleteTable", "Видалити столик", [this] { DeleteTable(menu_target_); });
  add("actRenameTable", "Перейменувати столик", [this] { RenameTable(menu_target_); });
  add("actHallColour", "Змінити фон залу", [this] { ChangeHallColour(menu_target_); });
  add("actAddHall", "Додати зал", nullptr);
  add("actTablesColour", "Змінити колір столиків", nullptr);
  add("actBarColour", "Змінити колір бару", nullptr);
  add("actSavePlan", "Зберегти налаштування", [this] { SavePlan(); });
}

void TfrmTouchBar::OpenPlotMenu(QWidget* target, const QPoint& global) {
  // Stored before the menu opens: popup returns at once, and the choice comes later.
  menu_target_ = target;
  ppp_plot_->popup(global);
}

bool TfrmTouchBar::EditPlotAllowed() const {
  return plan_->EditAllowed();
}

// Turning editing on asks for a login and needs a real user id and rights of 3 or more; turning it
// off asks nothing. A refusal is handled as a request to turn it off, so the plan, the check mark
// and the menu entries agree afterwards.
void TfrmTouchBar::SetEditPlotAllowed(bool allowed) {
  if (allowed) {
    const std::optional<TBarLogin> login = services_.login ? services_.login() : std::nullopt;
    if (!login || login->user_id < 1 || login->rights < 3) {
      allowed = false;
    }
  }
  plan_->SetEditAllowed(allowed);
  act_edit_plot_->setChecked(allowed);
  for (QAction* action : ppp_plot_->actions()) {
    if (action != act_edit_plot_) {
      action->setEnabled(allowed && !action->property("noAction").toBool());
    }
  }
}

void TfrmTouchBar::AddTable(QWidget* hall) {
  gui::Prompter& prompter = gui::CurrentPrompter();
  // What was pressed is told by the start of its object name, and its tag property holds the
  // database id.
  if (hall == nullptr || !hall->objectName().startsWith(QStringLiteral("Hall"))) {
    prompter.Inform(QStringLiteral("Виберіть зал куди слід додавати столик"));
    return;
  }
  const std::optional<QString> name =
      prompter.Input(QStringLiteral("Новий столик"), QStringLiteral("Вкажіть назву столика"), QString());
  // A cancelled prompt ends quietly, while a blank name gets a message.
  if (!name) {
    return;
  }
  if (name->trimmed().isEmpty()) {
    prompter.Inform(QStringLiteral("Необхідно вказати назву столика"));
    return;
  }
  // The database goes first, because the new button needs the id it returns.
  const int table = orders_->AddTable(hall->property("tag").toInt(), name->trimmed().toStdString());
  plan_->AddTableButton(*hall, table, name->trimmed());
  BuildMoveTableMenu();
}

void TfrmTouchBar::DeleteTable(QWidget* table) {
  gui::Prompter& prompter = gui::CurrentPrompter();
  if (table == nullptr || !table->objectName().startsWith(QStringLiteral("Table"))) {
    prompter.Inform(QStringLiteral("Виберіть який саме столик потрібно видалити."));
    return;
  }
  // The button goes only after the database has accepted the deletion; on an error it stays on the
  // plan and the reason goes to the log.
  try {
    orders_->DeleteTable(table->property("tag").toInt());
  } catch (const std::exception& error) {
    WriteToLog(std::string("Deleting a table failed: ") + error.what(), common::LogLevel::kNormal);
    prompter.ShowError(QStringLiteral("Не вдалось видалити столик"));
    return;
  }
  // Deletion waits for the event loop, so events still being handled for the button can finish.
  table->deleteLater();
  BuildMoveTableMenu();
}

void TfrmTouchBar::RenameTable(QWidget* table) {
  gui::Prompter& prompter = gui::CurrentPrompter();
  if (table == nullptr || !table->objectName().startsWith(QStringLiteral("Table"))) {
    prompter.Inform(QStringLiteral("Виберіть який саме столик потрібно перейменовувати."));
    return;
  }
  const std::optional<QString> name =
      prompter.Input(QStringLiteral("Перейменувати столик"), QStringLiteral("Вкажіть назву столика"),
                     table->property("placeName").toString());
  // Unlike in AddTable, a blank name here counts as a cancel and gives no message.
  if (!name || name->trimmed().isEmpty()) {
    return;
  }
  try {
    orders_->RenameTable(table->property("tag").toInt(), name->trimmed().toStdString());
  } catch (const std::exception& error) {
    WriteToLog(std::string("Renaming a table failed: ") + error.what(), common::LogLevel::kNormal);
    prompter.ShowError(QStringLiteral("Не вдалось перейменувати столик"));
    return;
  }
  RefreshTableCaptions();
  BuildMoveTableMenu();
}

// Only the widget's palette changes here; nothing reaches the settings until SaveSettings runs.
void TfrmTouchBar::ChangeHallColour(QWidget* hall) {
  if (hall == nullptr || !hall->objectName().startsWith(QStringLiteral("Hall"))) {
    return;
  }
  if (const std::optional<QColor> colour =
          gui::CurrentPrompter().ChooseColor(hall->palette().color(QPalette::Window))) {
    QPalette palette = hall->palette();
    palette.setColor(QPalette::Window, *colour);
    hall->setPalette(palette);
  }
}

// --- checks ----------------------------------------------------------------------------------

std::optional<TBarLogin> TfrmTouchBar::Login(int least_rights) {
  const std::optional<TBarLogin> login = services_.login ? services_.login() : std::nullopt;
  // A cancelled login and one with too few rights look the same to the caller, and no message is
  // shown for either.
  if (!login || login->rights < least_rights) {
    return std::nullopt;
  }
  return login;
}

// The rules are read afresh on each call, so a changed setting applies to the next ticket. Without
// settings an empty node is read instead.
TBarRules TfrmTouchBar::Rules() const {
  const common::TAppSettings* settings = Host()->CurrentSettings();
  return ReadBarRules(settings != nullptr ? settings->BehaviourNode() : common::TSettingsNode());
}

// The heads are closed and reopened so that the query runs with the new table. show_closed_ is
// passed along, so the choice to see closed checks outlasts a change of table.
void TfrmTouchBar::SelectTable(int table_id, const QString& caption) {
  active_table_ = table_id;
  lbl_active_table_->setText(QStringLiteral("Вибраний столик: ") + caption);
  plan_->MarkSelected(table_id);
  fdsHeaders().Close();
  fdsHeaders().SetParam("TID", table_id);
  fdsHeaders().SetParam("SHOWCLOSED", show_closed_ ? 1 : 0);
  fdsHeaders().Open();
  // The current check is a different one now, so old ticks are dropped and the close button's
  // caption is set again.
  HeadsScrolled();
}

// The usual end of an action that changed a check; callers that want a certain check current call
// Locate after it.
void TfrmTouchBar::Reread() {
  RereadHeadsAndLines();
  RefreshTableCaptions();
  ShowCloseCaption();
}

void TfrmTouchBar::NewCheck() {
  // Zero means that no table has been chosen yet.
  if (active_table_ == 0) {
    gui::CurrentPrompter().Inform(QStringLiteral("Виберіть столик перш ніж створювати замовлення"));
    return;
  }
  const std::optional<TBarLogin> login = Login(1);
  if (!login) {
    return;
  }
  const int check = orders_->NewCheck(active_table_, login->user_id);
  Reread();
  fdsHeaders().Locate("ID", check);
}

void TfrmTouchBar::AddDish() {
  if (active_table_ == 0) {
    gui::CurrentPrompter().Inform(QStringLiteral("Виберіть столик перш ніж створювати замовлення"));
    return;
  }
  const std::optional<TBarLogin> login = Login(1);
  if (!login || !services_.pick_dishes) {
    return;
  }
  const std::optional<std::vector<std::pair<int, double>>> dishes = services_.pick_dishes();
  // The check is created only after dishes were picked, so a cancelled choice leaves no empty
  // check behind.
  if (!dishes || dishes->empty()) {
    return;
  }
  int check = CheckID();
  // Dishes are not added to a paid check: with a paid check current, or none at all, a new one is
  // opened on the table for them.
  if (check == 0 || CheckState() == kPaidState) {
    check = orders_->NewCheck(active_table_, login->user_id);
  }
  orders_->AddDishes(check, *dishes, login->user_id);
  Reread();
  fdsHeaders().Locate("ID", check);
}

void TfrmTouchBar::RemoveDish() {
  const int line = LineID();
  if (line == 0) {
    return;
  }
  const std::optional<TBarLogin> login = Login(1);
  if (!login) {
    return;
  }
  const fb::Value waiter = orders_->LineWaiter(line);
  // A line without a waiter belongs to nobody, so removing it takes rights of 3, as with another
  // waiter's line. With rights of 1 or 2 a user can remove only their own.
  const bool own = !waiter.IsNull() && waiter.AsInt64() == login->user_id;
  if (!own && login->rights < 3) {
    gui::CurrentPrompter().Inform(QStringLiteral("Ви не можете видаляти чужі позиції"));
    return;
  }
  bar_orders_->DeleteLine(line);
  // Otherwise the deleted line's id could still be handed to MoveDishes.
  ticked_.erase(line);
  Reread();
}

// Moves the ticked dishes to another check of the same table. It needs a current check, a second
// check to move to, ticks that belong to the current check, and then a login; each is tested
// before the choice is offered.
void TfrmTouchBar::MoveDishesToCheck() {
  if (CheckID() == 0) {
    return;
  }
  const std::vector<TTableCheck> checks = orders_->TableChecks(active_table_);
  if (checks.size() <= 1) {
    gui::CurrentPrompter().Inform(
        QStringLiteral("Страви можна переносити лише у межах одного столика. \r\nСтворіть новий чек на цьому "
                       "столику якщо потрібно."));
    return;
  }
  if (ticked_.empty() || ticked_check_ != CheckID()) {
    gui::CurrentPrompter().Inform(
        QStringLiteral("Позначте страви, які потрібно перенести, у колонці «Вибрати», а тоді натисніть "
                       "«Перенести в інший чек»."));
    return;
  }
  if (!Login(1) || !services_.choose_option) {
    return;
  }
  // Kept so that the same check can be made current again after the reread.
  const int current = CheckID();
  QStringList numbers;
  int own = -1;
  for (const TTableCheck& check : checks) {
    if (check.id == current) {
      own = static_cast<int>(numbers.size());
    }
    // The captions are added in the order of checks, so the chosen index serves for both lists.
    numbers << Q(check.number);
  }
  // The dishes' own check is no place to move them to: the next one is offered.
  const int next = own < 0 ? -1 : (own + 1) % static_cast<int>(numbers.size());
  const std::optional<int> chosen =
      services_.choose_option(QStringLiteral("У який чек перенести страви?"), numbers, next);
  // The ticks are tested again because they can be cleared while the dialogs are open, for
  // instance when the current check changes.
  if (chosen && *chosen >= 0 && *chosen < static_cast<int>(checks.size()) && !ticked_.empty()) {
    orders_->MoveDishes(std::vector<int>(ticked_.begin(), ticked_.end()),
                        checks[static_cast<std::size_t>(*chosen)].id);
    // Cleared only after a move; a cancelled choice keeps the ticks for another try.
    ticked_.clear();
  }
  Reread();
  fdsHeaders().Locate("ID", current);
}

void TfrmTouchBar::MoveCheckToTable(int table_id) {
  const int check = CheckID();
  if (check == 0) {
    gui::CurrentPrompter().Inform(QStringLiteral("У вас немає чеку щоб перенести його за інший столик."));
    return;
  }
  if (!Login(1)) {
    return;
  }
  // The check keeps its cash desk: the reports find its takings there.
  orders_->MoveCheck(check, table_id);
  // active_table_ stays as it was, so the screen goes on showing the table the check has left.
  Reread();
}

// One button does both jobs, chosen by the check's state. Reopening a paid check needs rights
// above 2. Closing needs the login returned by the closing dialog to be the check's own waiter or
// to have rights above 2.
void TfrmTouchBar::CloseOrRollbackCheck() {
  const int check = CheckID();
  if (check == 0) {
    return;
  }
  if (CheckState() == kPaidState) {
    const std::optional<TBarLogin> login = services_.login ? services_.login() : std::nullopt;
    if (!login) {
      return;
    }
    if (login->rights > 2) {
      orders_->ReopenCheck(check);
    } else {
      gui::CurrentPrompter().Inform(QStringLiteral("Ви не можете відкочувати проведені чеки"));
    }
    Reread();
    return;
  }
  if (!services_.close_check) {
    return;
  }
  // The dialog is given the sum to pay and returns the login with its answer, so Login is not
  // called on this path.
  const std::optional<TCloseCheck> closed = services_.close_check(MoneyOf(fdsHeaders(), "SLL_SUMM"));
  if (!closed || closed->login.rights <= 0) {
    return;
  }
  const fb::Value waiter = fdsHeaders().FieldByName("WAITER_ID").Value();
  // User 7 with rights of 2 can close a check whose WAITER_ID is 7, but not one with 8 or with
  // none.
  if ((!waiter.IsNull() && waiter.AsInt64() == closed->login.user_id) || closed->login.rights > 2) {
    orders_->CloseCheck(check);
  } else {
    gui::CurrentPrompter().Inform(QStringLiteral("Ви не можете закривати чужі чеки"));
  }
  Reread();
}

void TfrmTouchBar::MakeDiscount() {
  const int check = CheckID();
  if (check == 0 || !services_.make_discount) {
    return;
  }
  // The discount already given is the difference of the two sums: 250.00 before and 225.00 to pay
  // pass 25.00 to the dialog.
  const base::Currency sum = MoneyOf(fdsHeaders(), "OUT_SUMM");
  const std::optional<TCheckDiscount> discount =
      services_.make_discount(sum, sum - MoneyOf(fdsHeaders(), "SLL_SUMM"));
  if (!discount || discount->login.rights <= 0) {
    return;
  }
  gui::Prompter& prompter = gui::CurrentPrompter();
  // With a card, rights of 1 are enough; a discount entered by hand needs 3.
  if (discount->card.isEmpty() && discount->login.rights < 3) {
    prompter.Inform(QStringLiteral("Ви не можете робити ручну знижку."));
    return;
  }
  common::TMainHost* main = Host();
  try {
    TBarDay(main->fdbMain(), {main->CachedeskID(), main->StorageID(), main->ContractorID()})
        .SetDiscount(check, discount->sum);
  } catch (const std::exception& error) {
    WriteToLog(std::string("A discount failed: ") + error.what(), common::LogLevel::kNormal);
    prompter.ShowError(QStringLiteral("Не вдалось зробити знижку. Звяжіться з програмістом."));
    return;
  }
  Reread();
}

void TfrmTouchBar::ToggleClosedChecks() {
  // Flipped before the query, as the caption and SHOWCLOSED both follow the new value.
  show_closed_ = !show_closed_;
  btn_closed_->setText(show_closed_ ? QStringLiteral("Заховати закриті чеки")
                                    : QStringLiteral("Показати закриті чеки"));
  fdsHeaders().Close();
  fdsHeaders().SetParam("SHOWCLOSED", show_closed_ ? 1 : 0);
  fdsHeaders().Open();
  // Reopening can make another check current, or leave none when a paid one has just been hidden.
  HeadsScrolled();
}

void TfrmTouchBar::ShowStatistics() {
  common::TMainHost* main = Host();
  QString text;
  for (const auto& [name, value] :
       TBarDay(main->fdbMain(), {main->CachedeskID(), main->StorageID(), main->ContractorID()})
           .ShortStatistics()) {
    text += Q(name) + QStringLiteral("        ") + Q(value) + QStringLiteral("\r\n");
  }
  gui::CurrentPrompter().Inform(text);
}

void TfrmTouchBar::PrintOrder() {
  const int check = CheckID();
  if (check == 0) {
    return;
  }
  const TBarRules rules = Rules();
  gui::Prompter& prompter = gui::CurrentPrompter();
  // One printer is enough to go on; printing is refused only when neither is set.
  if (rules.kitchen_printer.empty() && rules.bar_printer.empty()) {
    prompter.Inform(QStringLiteral("Принтер замовлень у налаштуваннях не вказано."));
    return;
  }
  const TOrderTickets::TOutcome outcome =
      TOrderTickets(Host()->fdbMain(), print_client_).SendToKitchen(check, rules);
  // Each error goes to the log, but the message further down quotes only the first.
  for (const std::string& error : outcome.errors) {
    WriteToLog("A ticket did not print: " + error, common::LogLevel::kError);
  }
  // Done before the messages, and after a failure too, since some tickets may have printed.
  Reread();
  if (outcome.errors.empty()) {
    prompter.Inform(Q(PrintedTicketsText(outcome)));
    return;
  }
  // What did print is said beside what did not.
  QString text = QStringLiteral("Не вдалось надрукувати замовлення: ") + Q(outcome.errors.front());
  if (!outcome.printed.empty()) {
    text += QStringLiteral("\r\n") + Q(PrintedTicketsText(outcome));
  }
  prompter.ShowError(text);
}

// The one place where dishes are ticked. The set belongs to a single check: with ticks from check
// 5 and check 6 current, the old ticks are cleared before the new one is stored. A line id of 0
// means no dish and is ignored.
void TfrmTouchBar::TickDish(int line_id, bool ticked) {
  if (line_id == 0) {
    return;
  }
  if (CheckID() != ticked_check_) {
    ticked_.clear();
    ticked_check_ = CheckID();
  }
  if (ticked) {
    ticked_.insert(line_id);
  } else {
    ticked_.erase(line_id);
  }
}

void TfrmTouchBar::TapVisitors() {
  const int check = CheckID();
  if (check == 0 || !services_.calculate) {
    return;
  }
  if (const std::optional<double> visitors = services_.calculate(*edbHeaders())) {
    // The fraction is cut off, not rounded: 3.7 becomes 3. A cancelled calculator changes nothing.
    orders_->SetVisitors(check, static_cast<int>(*visitors));
    Reread();
  }
}

void TfrmTouchBar::TapAmount() {
  const int line = LineID();
  if (line == 0 || !services_.calculate) {
    return;
  }
  if (const std::optional<double> amount = services_.calculate(*edbContents())) {
    // Unlike the number of visitors, the amount keeps its fraction.
    bar_orders_->SetLineAmount(line, *amount);
    Reread();
  }
}

void TfrmTouchBar::HeadsScrolled() {
  // A refresh from another workstation's change comes back to the same check: its ticks stay.
  if (CheckID() != ticked_check_) {
    ticked_.clear();
    ticked_check_ = CheckID();
  }
  ShowCloseCaption();
}

// Has to test the same state as CloseOrRollbackCheck, so that the caption names what a press will
// do.
void TfrmTouchBar::ShowCloseCaption() {
  btn_close_->setText(CheckState() == kPaidState ? QStringLiteral("Відкотити чек")
                                                 : QStringLiteral("Закрити чек"));
}

// --- scans and refresh -----------------------------------------------------------------------

void TfrmTouchBar::OpenScannedDocument(int doc_type, int doc_id) {
  // Only a counterparty's card means something here, and only with a check to attach it to; other
  // scans are ignored without a message.
  if (doc_type != common::CodeOf(common::DocType::kCounterparty) || CheckID() == 0) {
    return;
  }
  // A false result is reported as an unknown client, and the grids are not reread.
  if (!orders_->SetClient(CheckID(), doc_id)) {
    gui::CurrentPrompter().Inform(QStringLiteral("У базі даних немає клієнта з кодом картки ") +
                                  QString::number(doc_id));
    return;
  }
  Reread();
}

void TfrmTouchBar::ReloadForm() {
  TfrmHeadLines::ReloadForm();
  Reread();
}

// The event's name and count serve only the log; one reread covers them however many times the
// event came.
void TfrmTouchBar::ProcessEvent(const QString& event_name, int event_count) {
  WriteToLog(QStringLiteral("Event %1 received %2 times.").arg(event_name).arg(event_count).toStdString(),
             common::LogLevel::kNormal);
  Reread();
}

}  // namespace bar
