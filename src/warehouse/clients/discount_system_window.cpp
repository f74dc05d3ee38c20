/*
 * The window of the discount system: three tabs edit goods, personal and cumulative rules right in
 * their grids, and the fourth lists all rules above an editor form. Additions and the form's
 * changes go through ChangeAndShow, which posts open edits, runs the change in its own
 * transaction, rereads the list and returns to the rule. In the fourth tab the list's cursor
 * drives the form through ShowRule, and the ids picked there wait in kept_ until the Apply button
 * stores them. The datasets are set up before the widgets and opened in InitChild, so the cursor
 * handler finds the form ready.
 */
#include "warehouse/clients/discount_system_window.h"

#include <stdexcept>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "base/numbers/format_float.h"
#include "common/core/shop/field_labels.h"
#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/goods/group_list_dialog.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/input_error.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_view.h"
#include "gui/widgets/align_container.h"
#include "warehouse/clients/discount_dialogs.h"
#include "warehouse/clients/discount_system.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// Each entry gives the query's column name, its caption, whether it is shown, and the width. The
// names must match the columns of kGoodsRulesSql; the hidden ones are data for the code, not for
// the user.
constexpr common::TFieldLabel kGoodsLabels[] = {
    {"ID", "ІД", false, 50},
    {"FORWHAT_NAME", "Назва товару (групи)", true, 300},
    {"PERCENT_VALUE", "% знижки", true, 100},
    {"NOTE", "Примітка", true, 220},
    {"ACTION_NAME", "Дія після знижки", true, 200},
    {"REDUCE_ACTION_TYPE", "Тип дії", false},
    {"REDUCE_ACTION_PARAM", "Параметр дії", false},
    {"TOVAR_ID", "ІД товару", false},
    {"GROUP_ID", "ІД групи", false},
};

constexpr common::TFieldLabel kPersonalLabels[] = {
    {"ID", "ІД", false, 50},
    {"CONTRAGENT_ID", "ІД клієнта", false},
    {"CLIENT_NAME", "Клієнт", true, 240},
    {"CODE_EAN8", "Код картки", true, 120},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"PERCENT_VALUE", "Відсоток знижки", true, 140},
    {"PRICE_VALUE", "Фіксована ціна", true, 130},
    {"NOTE", "Примітка", true, 180},
    {"COUNT_PURCHASES", "Кількість покупок", true, 150},
};

constexpr common::TFieldLabel kCumulativeLabels[] = {
    {"ID", "ІД", false, 50},
    {"PRIORITY", "№ п\\п", true, 60},
    {"MIN_SUMM", "Сума покупок", true, 130},
    {"PERCENT_VALUE", "% знижки", true, 100},
    {"NOTE", "Примітка", true, 200},
    {"COUNT_DAYS", "Кількість днів", true, 130},
    {"CONTRAGENT_TYPE", "ІД типу", false},
    {"CAGENT_TYPE_NAME", "Тип контрагента", true, 180},
};

// This list comes from a procedure with its own RD_ names, which is why its key is RD_ID and not
// ID.
constexpr common::TFieldLabel kAllLabels[] = {
    {"RD_ID", "ІД", false, 50},
    {"RD_NUMBER", "№ п\\п", true, 60},
    {"RD_SUMM", "Сума", true, 100},
    {"RD_PERCENT", "% знижки", true, 100},
    {"RD_NOTE", "Примітка", true, 180},
    {"RD_FORWHAT_ID", "ІД товару", false},
    {"RD_FORWHAT", "На що знижка", true, 240},
    {"RD_FORWHOM_ID", "ІД отримувача", false},
    {"RD_FORWHOM", "Отримувач знижки", true, 200},
    {"RD_ACTION_TYPE", "Тип дії", false},
    {"RD_ACTION_PARAM", "Параметр дії", false},
};

constexpr const char* kAllGoods = "Усі товари";
constexpr const char* kEverybody = "Всі контрагенти";

QString Q(const char* text) {
  return QString::fromUtf8(text);
}

// Wraps a list query so that it returns a single row by its key. Wrapping works for the union and
// the sorted queries alike, where a condition could not simply be added at the end.
std::string ListOf(const char* sql, const char* key) {
  return std::string("select * from (") + sql + ") where " + key + " = :" + key;
}

QPushButton* NewButton(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(Q(text), parent);
  button->setObjectName(Q(name));
  return button;
}

// A tab: its explaining text, a row of buttons, then the grid.
QWidget* NewTab(const char* text, std::initializer_list<QPushButton*> buttons, gui::DataGrid* grid,
                QWidget* page) {
  // The layout belongs to the page. The label is left out when there is no text, the stretch after
  // the buttons keeps them to the left, and the grid takes the remaining height.
  auto* column = new QVBoxLayout(page);
  if (text != nullptr) {
    auto* label = new QLabel(Q(text), page);
    label->setWordWrap(true);
    column->addWidget(label);
  }
  auto* row = new QHBoxLayout;
  for (QPushButton* button : buttons) {
    row->addWidget(button);
  }
  row->addStretch(1);
  column->addLayout(row);
  column->addWidget(grid, 1);
  return page;
}

// A name that the dataset does not have is passed over.
void ReadOnly(data::SqlDataSet& dataset, std::initializer_list<const char*> fields) {
  for (const char* name : fields) {
    if (data::Field* field = dataset.FindField(name)) {
      field->set_read_only(true);
    }
  }
}

// Null reads as 0, so callers for whom a missing id matters test IsNull themselves.
int IntOf(const data::Field& field) {
  return field.IsNull() ? 0 : static_cast<int>(field.AsInteger());
}

}  // namespace

// The datasets come first and the models last, since the models refer to the datasets. The tabs
// must be added in the order of the tab constants, because DataSetOfTab chooses a list by the
// tab's index.
TfrmReduceSystem::TfrmReduceSystem(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmReduceSystem),
                              QStringLiteral("frmReduceSystem"), parent) {
  setWindowTitle(QStringLiteral("Система знижок"));
  SetUpDataSets();
  pgc_main_holder_ = std::make_unique<QTabWidget>();
  pgc_main_ = pgc_main_holder_.get();
  pgc_main_->setObjectName(QStringLiteral("pgcMain"));
  pgc_main_->addTab(BuildGoodsTab(), QStringLiteral("Знижки на окремі товари"));
  pgc_main_->addTab(BuildPersonalTab(), QStringLiteral("Персональні знижки"));
  pgc_main_->addTab(BuildCumulativeTab(), QStringLiteral("Накопичувальні знижки"));
  pgc_main_->addTab(BuildAllTab(), QStringLiteral("Усі знижки"));
  MainPanel()->AddChild(pgc_main_, gui::Align::kClient);
  goods_model_ = std::make_unique<gui::DataSetModel>(fds_goods_);
  personal_model_ = std::make_unique<gui::DataSetModel>(fds_personal_);
  cumulative_model_ = std::make_unique<gui::DataSetModel>(fds_cumulative_);
  all_model_ = std::make_unique<gui::DataSetModel>(fds_all_);
  FormCreate();
}

TfrmReduceSystem::~TfrmReduceSystem() = default;

// The first three lists share one setup and save their own edits. Each update statement names only
// the columns a user may change in that grid, so it has to stay in step with the read-only fields
// set in InitChild.
void TfrmReduceSystem::SetUpDataSets() {
  const auto set_up = [this](data::SqlDataSet& dataset, const char* sql, const char* update) {
    dataset.SetSelectSql(sql);
    // Rereads one row by its id, with the joined names that the update statement does not touch.
    dataset.SetRefreshSql(ListOf(sql, "ID"));
    dataset.SetUpdateSql(update);
    dataset.SetDeleteSql("delete from s_reducesystem where id = :ID");
    dataset.set_auto_commit(true);
    // A value the database refuses (a percent above 100) is taken back, not left in the grid as stored.
    dataset.set_cancel_refused_posts(true);
    RegisterDataSet(dataset);
  };
  set_up(fds_goods_, kGoodsRulesSql,
         "update s_reducesystem set percent_value = :PERCENT_VALUE, note = :NOTE where id = :ID");
  set_up(fds_personal_, kPersonalRulesSql,
         "update s_reducesystem set percent_value = :PERCENT_VALUE, price_value = :PRICE_VALUE, "
         "note = :NOTE, count_purchases = :COUNT_PURCHASES where id = :ID");
  set_up(fds_cumulative_, kCumulativeRulesSql,
         "update s_reducesystem set min_summ = :MIN_SUMM, percent_value = :PERCENT_VALUE, note = :NOTE, "
         "count_days = :COUNT_DAYS where id = :ID");
  // The list of all rules gets no update or delete statement: the form writes through ApplyRule
  // and DeleteRule instead. Its scroll handler uses the form's widgets, so the dataset must not be
  // opened before BuildAllTab has run.
  fds_all_.SetSelectSql(kAllRulesSql);
  fds_all_.set_key_fields({"RD_ID"});
  fds_all_.after_scroll = [this](data::DataSet&) { ShowRule(); };
  RegisterDataSet(fds_all_);
}

// The page owns its grid and buttons, and the members are plain pointers to them. Each picker is
// shared, and nothing is inserted unless it is accepted.
QWidget* TfrmReduceSystem::BuildGoodsTab() {
  auto* page = new QWidget;
  egr_goods_ = new gui::DataGrid(page);
  egr_goods_->setObjectName(QStringLiteral("egrGoods"));
  auto* add_tovar = NewButton("btnAddTovar", "Додати товар", page);
  auto* add_group = NewButton("btnAddGroup", "Додати групу", page);
  auto* remove = NewButton("btnDelGoods", "Видалити", page);
  connect(add_tovar, &QPushButton::clicked, this, [this] {
    auto& picker = common::SharedDialog<common::TdlgSelTovar>(this);
    picker.SetAllowEdits(true);
    if (picker.exec() == QDialog::Accepted) {
      AddGoodsRule(picker.TovarID());
    }
  });
  connect(add_group, &QPushButton::clicked, this, [this] {
    auto& picker = common::SharedDialog<common::TdlgSelOneGroup>(this);
    if (picker.exec() == QDialog::Accepted) {
      AddGroupRule(picker.GroupID());
    }
  });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteCurrent(fds_goods_, *egr_goods_); });
  return NewTab(
      "Знижки на нижчеперелічені товари і групи товарів надаються всім власникам дисконтних карток "
      "незалежно від інших налаштувань системи знижок.",
      {add_tovar, add_group, remove}, egr_goods_, page);
}

QWidget* TfrmReduceSystem::BuildPersonalTab() {
  auto* page = new QWidget;
  egr_personal_ = new gui::DataGrid(page);
  egr_personal_->setObjectName(QStringLiteral("egrPersonal"));
  auto* add_person = NewButton("btnAddPerson", "Додати клієнта", page);
  auto* add_goods = NewButton("btnAddPersonTovar", "Додати товар", page);
  auto* remove = NewButton("btnDelPerson", "Видалити", page);
  connect(add_person, &QPushButton::clicked, this, [this] {
    auto& picker = common::SharedDialog<common::TdlgSelCAgent>(this);
    // Set before every showing, because a shared dialog can still hold the type from its last use.
    picker.SetCType(QString());
    if (picker.exec() == QDialog::Accepted) {
      AddPersonRule(picker.CID());
    }
  });
  // The goods go to the client of the current row, so a row has to exist; AddPersonGoods checks
  // that.
  connect(add_goods, &QPushButton::clicked, this, [this] {
    auto& picker = common::SharedDialog<common::TdlgSelTovar>(this);
    picker.SetAllowEdits(true);
    if (picker.exec() == QDialog::Accepted) {
      AddPersonGoods(picker.TovarID());
    }
  });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteCurrent(fds_personal_, *egr_personal_); });
  return NewTab(
      "Вказані клієнти мають персональні знижки на перераховані товари чи групи товарів незалежно від "
      "суми їхніх покупок.",
      {add_person, add_goods, remove}, egr_personal_, page);
}

QWidget* TfrmReduceSystem::BuildCumulativeTab() {
  auto* page = new QWidget;
  egr_cumulative_ = new gui::DataGrid(page);
  egr_cumulative_->setObjectName(QStringLiteral("egrCumulative"));
  auto* add = NewButton("btnAddCumulative", "Додати знижку", page);
  auto* remove = NewButton("btnDelCumulative", "Видалити", page);
  connect(add, &QPushButton::clicked, this, [this] {
    auto& dialog = common::SharedDialog<TdlgNewDiscount>(this);
    // The shared dialog keeps its last values, so both are put back to zero for a new rule.
    dialog.SetDiscountSumm(base::Currency());
    dialog.SetDiscountPercent(0);
    if (dialog.exec() == QDialog::Accepted) {
      AddCumulativeRule(dialog.DiscountSumm(), dialog.DiscountPercent());
    }
  });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteCurrent(fds_cumulative_, *egr_cumulative_); });
  return NewTab(
      "Система накопичувальних знижок. \"Знижки на окремі товари\" та \"Персональні знижки\", якщо "
      "задані, мають більший пріоритет.",
      {add, remove}, egr_cumulative_, page);
}

// The form works by positions: the items of the goods and receiver boxes follow the order of
// TDiscountTarget and TDiscountReceiver, and the action box's index is the stored action. Adding
// or moving an item means changing the enum as well.
QWidget* TfrmReduceSystem::BuildAllTab() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  egr_all_ = new gui::DataGrid(page);
  egr_all_->setObjectName(QStringLiteral("egrAll"));
  egr_all_->SetReadOnly(true);
  column->addWidget(egr_all_, 1);

  auto* editor = new QGridLayout;
  const auto edit = [page](const char* name) {
    auto* line = new QLineEdit(page);
    line->setObjectName(Q(name));
    return line;
  };
  const auto combo = [page](const char* name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(page);
    box->setObjectName(Q(name));
    for (const char* item : items) {
      box->addItem(Q(item));
    }
    return box;
  };
  edt_priority_ = edit("edtPriority");
  edt_summ_ = edit("edtSumm");
  edt_percent_ = edit("edtPercent");
  edt_note_ = edit("edtNote");
  cmb_for_what_ = combo("cmbForWhat", {"Усі товари", "Один товар", "Група товарів"});
  cmb_for_whom_ = combo("cmbForWhom", {"Усі контрагенти", "Один клієнт", "Група клієнтів", "Тип клієнтів"});
  cmb_action_ = combo("cmbAction", {"Нічого не робити", "Змінити спосіб оплати"});
  // Left empty here and filled by ShowAction when the action needs a payment form.
  cmb_pay_form_ = combo("cmbPayForm", {});
  lbl_for_what_ = new QLabel(Q(kAllGoods), page);
  lbl_for_what_->setObjectName(QStringLiteral("lblForWhat"));
  lbl_for_whom_ = new QLabel(Q(kEverybody), page);
  lbl_for_whom_->setObjectName(QStringLiteral("lblForWhom"));
  auto* sel_tovar = NewButton("btnSelTovar", "Вибрати товар або групу товарів", page);
  auto* sel_cagent = NewButton("btnSelCagent", "Вибрати контрагента", page);
  auto* apply = NewButton("btnApply", "Застосувати", page);
  btn_apply_ = apply;
  auto* add = NewButton("btnAddRule", "Додати знижку", page);
  btn_delete_rule_ = NewButton("btnDeleteRule", "Видалити знижку", page);

  int row = 0;
  // Puts a caption and its field into two neighbouring cells of the current row. The row is
  // captured by reference, so each increment below moves the next calls down the six-column grid.
  const auto labelled = [&](const char* text, QWidget* field, int at) {
    editor->addWidget(new QLabel(Q(text), page), row, at);
    editor->addWidget(field, row, at + 1);
  };
  labelled("Пріоритетність", edt_priority_, 0);
  labelled("Сума покупок", edt_summ_, 2);
  labelled("Відсоток знижки", edt_percent_, 4);
  ++row;
  editor->addWidget(new QLabel(QStringLiteral("Примітка"), page), row, 0);
  editor->addWidget(edt_note_, row, 1, 1, 5);
  ++row;
  labelled("На що знижка", cmb_for_what_, 0);
  editor->addWidget(lbl_for_what_, row, 2, 1, 2);
  editor->addWidget(sel_tovar, row, 4, 1, 2);
  ++row;
  labelled("Для кого знижка", cmb_for_whom_, 0);
  editor->addWidget(lbl_for_whom_, row, 2, 1, 2);
  editor->addWidget(sel_cagent, row, 4, 1, 2);
  ++row;
  labelled("Дія після знижки", cmb_action_, 0);
  labelled("Спосіб оплати", cmb_pay_form_, 2);
  ++row;
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(apply);
  buttons->addWidget(add);
  buttons->addWidget(btn_delete_rule_);
  buttons->addStretch(1);
  editor->addLayout(buttons, row, 0, 1, 6);
  column->addLayout(editor);

  // Reacts to the user alone. While ShowRule fills the form the flag is set, and without it
  // scrolling to a rule that changes the payment form would pull the focus out of the grid.
  connect(cmb_action_, &QComboBox::currentIndexChanged, this, [this] {
    if (!showing_rule_) {
      ShowAction(true);
    }
  });
  connect(sel_tovar, &QPushButton::clicked, this, [this] { btnSelTovarClick(); });
  connect(sel_cagent, &QPushButton::clicked, this, [this] { btnSelCagentClick(); });
  connect(apply, &QPushButton::clicked, this, [this] {
    // A number the editor cannot take is said at once; nothing has been written.
    try {
      btnApplyClick();
    } catch (const std::invalid_argument& refusal) {
      gui::CurrentPrompter().ShowError(QString::fromUtf8(refusal.what()));
    }
  });
  connect(add, &QPushButton::clicked, this, [this] { btnAddRuleClick(); });
  connect(btn_delete_rule_, &QPushButton::clicked, this, [this] { btnDeleteRuleClick(); });
  // Brings the payment form box into its disabled state before any rule is shown.
  ShowAction(false);
  return page;
}

void TfrmReduceSystem::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  // A dataset that is already open is left alone, so a repeated call does not reread it. The
  // labels and field settings below need the fields that opening provides.
  for (data::SqlDataSet* dataset : {&fds_goods_, &fds_personal_, &fds_cumulative_, &fds_all_}) {
    if (!dataset->Active()) {
      dataset->Open();
    }
  }
  common::ApplyFieldLabels(fds_goods_, kGoodsLabels);
  common::ApplyFieldLabels(fds_personal_, kPersonalLabels);
  common::ApplyFieldLabels(fds_cumulative_, kCumulativeLabels);
  common::ApplyFieldLabels(fds_all_, kAllLabels);
  // What stays editable in the goods grid is the percent and the note. Names and ids come from
  // joins or identify the rule, so they are changed by the buttons only.
  ReadOnly(fds_goods_, {"ID", "FORWHAT_NAME", "ACTION_NAME", "TOVAR_ID", "GROUP_ID"});
  ReadOnly(fds_personal_, {"ID", "CONTRAGENT_ID", "CLIENT_NAME", "CODE_EAN8", "TOVAR_ID", "TOVAR_NAME"});
  ReadOnly(fds_cumulative_, {"ID", "PRIORITY", "CONTRAGENT_TYPE", "CAGENT_TYPE_NAME"});
  for (data::SqlDataSet* dataset : {&fds_goods_, &fds_personal_, &fds_cumulative_}) {
    PostPercentAtOnce(*dataset);
  }
  // The models are attached once, and before LoadSettings, which works on the grids' columns.
  if (egr_goods_->source_model() == nullptr) {
    egr_goods_->SetModel(goods_model_.get());
    egr_personal_->SetModel(personal_model_.get());
    egr_cumulative_->SetModel(cumulative_model_.get());
    egr_all_->SetModel(all_model_.get());
  }
  PrintingDS = &fds_all_;
  LoadSettings();
  // Fills the form explicitly, so that it is right even when the list is empty or was open
  // already.
  ShowRule();
}

// Stores a new percent without waiting for the user to leave the row. The post is put off to the
// next turn of the event loop, because the handler runs while the field is still being changed. If
// the percent changes twice before that, the first timer posts and the second finds nothing being
// edited. The timers are bound to the window, so none fires after it is destroyed.
void TfrmReduceSystem::PostPercentAtOnce(data::SqlDataSet& dataset) {
  if (data::Field* percent = dataset.FindField("PERCENT_VALUE")) {
    percent->on_change = [this, &dataset](data::Field&) {
      QTimer::singleShot(0, this, [&dataset] {
        if (dataset.IsEditing()) {
          dataset.Post();
        }
      });
    };
  }
}

void TfrmReduceSystem::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyDefaultColumns(*egr_goods_, kGoodsLabels);
  ApplyDefaultColumns(*egr_personal_, kPersonalLabels);
  ApplyDefaultColumns(*egr_cumulative_, kCumulativeLabels);
  ApplyDefaultColumns(*egr_all_, kAllLabels);
}

// The grid names must equal the object names given to the grids in the Build methods, or the
// defaults would be filed under a grid that does not exist.
void TfrmReduceSystem::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrGoods", kGoodsLabels);
  common::AddFieldLabelDefaults(form_node, "egrPersonal", kPersonalLabels);
  common::AddFieldLabelDefaults(form_node, "egrCumulative", kCumulativeLabels);
  common::AddFieldLabelDefaults(form_node, "egrAll", kAllLabels);
}

// Rereads only the list of the open tab; the other three keep the rows they have.
void TfrmReduceSystem::ReloadForm() {
  TfrmParentChild::ReloadForm();
  DataSetOfTab(pgc_main_->currentIndex()).FullRefresh();
}

data::SqlDataSet& TfrmReduceSystem::DataSetOfTab(int tab) {
  switch (tab) {
    case kGoodsTab:
      return fds_goods_;
    case kPersonalTab:
      return fds_personal_;
    case kCumulativeTab:
      return fds_cumulative_;
    default:
      return fds_all_;
  }
}

// The one path by which the window's additions and the Apply button reach the database. The change
// returns the id of the rule to stand on afterwards, so a rule whose place in the order has moved
// is still found. Only the given list is reread.
void TfrmReduceSystem::ChangeAndShow(data::SqlDataSet& dataset,
                                     const std::function<int(fb::Transaction&)>& change) {
  // Open edits are posted first, while their rows are still there: the refresh below replaces the
  // rows, and the change should see what the user has typed.
  for (data::SqlDataSet* list : {&fds_goods_, &fds_personal_, &fds_cumulative_}) {
    if (list->IsEditing()) {
      list->Post();
    }
  }
  // Runs to its end before the refresh, so the list is read with the change in it. If the change
  // throws, the refresh and the search are skipped.
  const int id = common::InOwnTransaction(MainForm()->fdbMain(), change);
  dataset.FullRefresh();
  // The list of all rules names its key differently from the other three.
  dataset.Locate(&dataset == &fds_all_ ? "RD_ID" : "ID", id);
}

// Opens the cell editor in the current row, so that after adding a rule the user can type its
// value at once. The row is the one shown in the view, which is what the view's model expects.
// With no such column or no current row it does nothing.
void TfrmReduceSystem::EditColumn(gui::DataGrid& grid, const char* field) {
  const int column = grid.ColumnIndex(Q(field));
  const int row = grid.CurrentShownRow();
  if (column < 0 || row < 0) {
    return;
  }
  const QModelIndex index = grid.view()->model()->index(row, column);
  grid.view()->setCurrentIndex(index);
  grid.setFocus();
  grid.view()->edit(index);
}

// Deletes through the dataset's own statement and gives the focus back to the grid, also when
// there was nothing to delete.
void TfrmReduceSystem::DeleteCurrent(data::SqlDataSet& dataset, gui::DataGrid& grid) {
  if (dataset.Active() && !dataset.IsEmpty()) {
    dataset.Delete();
  }
  grid.setFocus();
}

// The new rule has no percent yet, so its cell is opened right away. The same holds for groups and
// clients below.
void TfrmReduceSystem::AddGoodsRule(int tovar_id) {
  ChangeAndShow(fds_goods_, [tovar_id](fb::Transaction& t) { return InsertGoodsRule(t, tovar_id); });
  EditColumn(*egr_goods_, "PERCENT_VALUE");
}

void TfrmReduceSystem::AddGroupRule(int group_id) {
  ChangeAndShow(fds_goods_, [group_id](fb::Transaction& t) { return InsertGroupRule(t, group_id); });
  EditColumn(*egr_goods_, "PERCENT_VALUE");
}

void TfrmReduceSystem::AddPersonRule(int cagent_id) {
  ChangeAndShow(fds_personal_, [cagent_id](fb::Transaction& t) { return InsertPersonalRule(t, cagent_id); });
  EditColumn(*egr_personal_, "PERCENT_VALUE");
}

// Needs a current client rule and does nothing on an empty list. The rule's id is read before the
// change, so the callback does not depend on the list's cursor. The price cell is opened
// afterwards, on whichever rule got the goods.
void TfrmReduceSystem::AddPersonGoods(int tovar_id) {
  if (!fds_personal_.Active() || fds_personal_.IsEmpty()) {
    return;
  }
  const int rule_id = IntOf(fds_personal_.FieldByName("ID"));
  ChangeAndShow(fds_personal_, [rule_id, tovar_id](fb::Transaction& t) {
    return AddPersonalRuleGoods(t, rule_id, tovar_id);
  });
  EditColumn(*egr_personal_, "PRICE_VALUE");
}

// The sum and the percent come complete from the dialog, so no cell is opened. The refresh also
// brings in the new priorities of the other cumulative rules.
void TfrmReduceSystem::AddCumulativeRule(base::Currency min_summ, int percent) {
  ChangeAndShow(fds_cumulative_, [min_summ, percent](fb::Transaction& t) {
    return InsertCumulativeRule(t, min_summ, percent);
  });
  egr_cumulative_->setFocus();
}

// Fills the form from the current row, or with blanks and the "all" texts when there is none.
// Texts come from the list, but the kinds and their ids are read from the table by
// ReadRuleTargets. Edits not yet applied are dropped, since every move of the cursor comes through
// here.
void TfrmReduceSystem::ShowRule() {
  showing_rule_ = true;
  const bool has_row = fds_all_.Active() && !fds_all_.IsEmpty();
  const auto text = [&](const char* field) {
    return has_row ? QString::fromStdString(fds_all_.FieldByName(field).AsString()) : QString();
  };
  edt_priority_->setText(text("RD_NUMBER"));
  // The list's value is parsed with the invariant format, whatever the user's settings are, and
  // shown with two decimals: 1500.5 appears with 50 hundredths. A null or unreadable sum shows as
  // zero.
  edt_summ_->setText(has_row
                         ? QString::fromStdString(base::FormatCurr(
                               "0.00", base::StrToCurrDef(fds_all_.FieldByName("RD_SUMM").AsString(),
                                                          base::Currency(), base::InvariantFormatSettings())))
                         : QString());
  edt_percent_->setText(text("RD_PERCENT"));
  edt_note_->setText(text("RD_NOTE"));
  lbl_for_what_->setText(has_row ? text("RD_FORWHAT") : Q(kAllGoods));
  lbl_for_whom_->setText(has_row ? text("RD_FORWHOM") : Q(kEverybody));
  kept_ = TKeptIds{};
  // A row can lack a rule id. Such a row is shown, but it cannot be deleted or applied.
  const bool has_id = has_row && !fds_all_.FieldByName("RD_ID").IsNull();
  btn_delete_rule_->setEnabled(has_id);
  // Both boxes go back to "all" first, so a row without an id does not keep the kinds of the row
  // before.
  cmb_for_what_->setCurrentIndex(0);
  cmb_for_whom_->setCurrentIndex(0);
  if (has_id) {
    const TDiscountRuleEdit stored =
        ReadRuleTargets(MainForm()->ftrRead(), IntOf(fds_all_.FieldByName("RD_ID")));
    cmb_for_what_->setCurrentIndex(static_cast<int>(stored.target));
    cmb_for_whom_->setCurrentIndex(static_cast<int>(stored.receiver));
    // Filled by position, so the order must follow the fields of TKeptIds.
    kept_ = {stored.tovar_id, stored.group_id, stored.cagent_id, stored.cagent_group, stored.cagent_type};
  }
  const data::Field* action = has_row ? &fds_all_.FieldByName("RD_ACTION_TYPE") : nullptr;
  cmb_action_->setCurrentIndex(action == nullptr || action->IsNull() ? 0 : IntOf(*action));
  // Called directly, because the action box's own signal is ignored while the flag is set.
  ShowAction(false);
  showing_rule_ = false;
}

// Refills the payment forms from scratch. For any action but 1 the box stays empty and disabled,
// its index is -1, and EditedRule turns that into form 0.
void TfrmReduceSystem::ShowAction(bool focus) {
  cmb_pay_form_->clear();
  if (cmb_action_->currentIndex() != 1) {
    cmb_pay_form_->setEnabled(false);
    return;
  }
  for (const char* form : DiscountPaymentForms()) {
    cmb_pay_form_->addItem(Q(form));
  }
  const bool has_row = fds_all_.Active() && !fds_all_.IsEmpty();
  const int param = has_row ? IntOf(fds_all_.FieldByName("RD_ACTION_PARAM")) : 0;
  // Forms are numbered from 1 and items from 0, so stored form 3 selects item 2. A rule without a
  // stored form starts at the first one.
  cmb_pay_form_->setCurrentIndex(param >= 1 ? param - 1 : 0);
  cmb_pay_form_->setEnabled(true);
  if (focus) {
    cmb_pay_form_->setFocus();
  }
}

// Keeps the id for Apply and clears the rival goods id, so at most one of the two is set. Nothing
// is written yet, and the receiver's ids are not touched.
void TfrmReduceSystem::ChooseTovar(int tovar_id, const QString& name) {
  kept_.tovar = tovar_id;
  kept_.group = -1;
  lbl_for_what_->setText(name);
}

void TfrmReduceSystem::ChooseGroup(int group_id, const QString& name) {
  kept_.group = group_id;
  kept_.tovar = -1;
  lbl_for_what_->setText(name);
}

// A client, a client group and a client type exclude each other, so choosing one clears the other
// two. The next two methods do the same for their kinds.
void TfrmReduceSystem::ChooseClient(int cagent_id, const QString& name) {
  kept_.cagent = cagent_id;
  kept_.cagent_group = kept_.cagent_type = -1;
  lbl_for_whom_->setText(name);
}

void TfrmReduceSystem::ChooseClientGroup(int group_id, const QString& name) {
  kept_.cagent_group = group_id;
  kept_.cagent = kept_.cagent_type = -1;
  lbl_for_whom_->setText(name);
}

void TfrmReduceSystem::ChooseClientType(int type_id, const QString& name) {
  kept_.cagent_type = type_id;
  kept_.cagent = kept_.cagent_group = -1;
  lbl_for_whom_->setText(name);
}

// The goods box decides what is asked for. Changing the box alone clears no id: if goods 15 are
// kept and the box is switched to a group without choosing one, the kept group is -1 and ApplyRule
// refuses the rule.
void TfrmReduceSystem::btnSelTovarClick() {
  switch (static_cast<TDiscountTarget>(cmb_for_what_->currentIndex())) {
    case TDiscountTarget::kOneGoods: {
      auto& picker = common::SharedDialog<common::TdlgSelTovar>(this);
      picker.SetAllowEdits(true);
      if (picker.exec() == QDialog::Accepted) {
        ChooseTovar(picker.TovarID(), picker.TovarName());
      }
      break;
    }
    case TDiscountTarget::kGoodsGroup: {
      auto& groups = common::SharedDialog<common::TdlgGroupList>(this);
      if (groups.exec() == QDialog::Accepted && !groups.GroupList().empty()) {
        // The dialog can return several groups, but a rule holds one, so the first is taken. Its
        // name is looked up by id for the label.
        const int group_id = groups.GroupList().front();
        const fb::Value name = common::QueryBound(
            MainForm()->ftrRead(), "select name from r_groups where id = :ID", {{"ID", group_id}});
        ChooseGroup(group_id, QString::fromStdString(name.IsNull() ? std::string() : name.AsString()));
      }
      break;
    }
    case TDiscountTarget::kAllGoods:
      // "All goods" needs no dialog: the ids and the label are simply reset.
      kept_.tovar = kept_.group = -1;
      lbl_for_what_->setText(Q(kAllGoods));
      break;
  }
}

void TfrmReduceSystem::btnSelCagentClick() {
  switch (static_cast<TDiscountReceiver>(cmb_for_whom_->currentIndex())) {
    case TDiscountReceiver::kOneClient: {
      auto& picker = common::SharedDialog<common::TdlgSelCAgent>(this);
      picker.SetCType(QString());
      if (picker.exec() == QDialog::Accepted) {
        ChooseClient(picker.CID(), picker.CAlias());
      }
      break;
    }
    // Both kinds use the same dialog, which shows the list of groups only for a client group. The
    // mode is set before each showing, because the dialog is shared and keeps the last one.
    case TDiscountReceiver::kClientGroup:
    case TDiscountReceiver::kClientType: {
      const bool group = cmb_for_whom_->currentIndex() == static_cast<int>(TDiscountReceiver::kClientGroup);
      auto& dialog = common::SharedDialog<TdlgSelCAgentType>(this);
      dialog.SetUseSubtype(group);
      if (dialog.exec() == QDialog::Accepted) {
        if (group) {
          // A type without groups gives -1 here, and Apply then reports that no client group is
          // chosen.
          ChooseClientGroup(dialog.SubTypeID(), dialog.SubTypeName());
        } else {
          ChooseClientType(dialog.CTypeID(), dialog.CTypeName());
        }
      }
      break;
    }
    case TDiscountReceiver::kEverybody:
      kept_.cagent = kept_.cagent_group = kept_.cagent_type = -1;
      lbl_for_whom_->setText(Q(kEverybody));
      break;
  }
}

// Gathers the form into one record and changes nothing. A bad number throws std::invalid_argument
// from the parsing, before the rest is read. All kept ids are passed on, since ApplyRule uses only
// those of the chosen kinds.
TDiscountRuleEdit TfrmReduceSystem::EditedRule() const {
  TDiscountRuleEdit edit;
  const TDiscountNumbers numbers =
      ParseDiscountNumbers(edt_summ_->text().toStdString(), edt_percent_->text().toStdString(),
                           edt_priority_->text().toStdString(), base::DefaultFormatSettings());
  edit.rule_id = fds_all_.Active() && !fds_all_.IsEmpty() ? IntOf(fds_all_.FieldByName("RD_ID")) : 0;
  edit.priority = numbers.priority;
  edit.min_summ = numbers.min_summ;
  edit.percent = numbers.percent;
  edit.note = edt_note_->text().toStdString();
  edit.target = static_cast<TDiscountTarget>(cmb_for_what_->currentIndex());
  edit.receiver = static_cast<TDiscountReceiver>(cmb_for_whom_->currentIndex());
  edit.tovar_id = kept_.tovar;
  edit.group_id = kept_.group;
  edit.cagent_id = kept_.cagent;
  edit.cagent_group = kept_.cagent_group;
  edit.cagent_type = kept_.cagent_type;
  edit.action = cmb_action_->currentIndex();
  // Item 0 is form 1. An empty box gives 0, which ApplyRule accepts as long as the action does not
  // change the payment form.
  edit.payment_form = cmb_pay_form_->currentIndex() + 1;
  return edit;
}

// The form is read first, so a bad number ends the work before settings or rules are touched. The
// grid settings are saved before the refresh and loaded after it, which carries the user's columns
// over the reread. Returning the rule's own id brings the cursor back to it, even when a new
// priority has moved it.
void TfrmReduceSystem::btnApplyClick() {
  if (!fds_all_.Active() || fds_all_.IsEmpty() || fds_all_.FieldByName("RD_ID").IsNull()) {
    return;
  }
  const TDiscountRuleEdit edit = EditedRule();
  SaveSettings();
  ChangeAndShow(fds_all_, [&edit](fb::Transaction& t) {
    ApplyRule(t, edit);
    return edit.rule_id;
  });
  LoadSettings();
}

// The new rule takes the current row's priority, or 0 in an empty list. Next to a rule at 30 it
// also gets 30, and the cursor goes to it so that the form can complete it.
void TfrmReduceSystem::btnAddRuleClick() {
  const bool has_row = fds_all_.Active() && !fds_all_.IsEmpty();
  const int priority = has_row ? IntOf(fds_all_.FieldByName("RD_NUMBER")) : 0;
  ChangeAndShow(fds_all_, [priority](fb::Transaction& t) { return InsertRuleAt(t, priority); });
}

// Does not use ChangeAndShow, as no rule is left to return to. A row without a rule id is passed
// over, the same test that disables the button in ShowRule.
void TfrmReduceSystem::btnDeleteRuleClick() {
  if (!fds_all_.Active() || fds_all_.IsEmpty() || fds_all_.FieldByName("RD_ID").IsNull()) {
    return;
  }
  const int rule_id = IntOf(fds_all_.FieldByName("RD_ID"));
  common::InOwnTransaction(MainForm()->fdbMain(), [rule_id](fb::Transaction& t) { DeleteRule(t, rule_id); });
  fds_all_.FullRefresh();
}

}  // namespace warehouse
