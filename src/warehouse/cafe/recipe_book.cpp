/*
 * Runs the recipe book window: a list of recipes above the component tree of the current one, with
 * a cost label on top. fds_components_ is the detail of fds_receipts_, so the current recipe
 * supplies the :ID its tree is read by. The constructor sets up the datasets, then the controls,
 * then calls FormCreate; InitChild opens the list and attaches the field handlers and grid models.
 * Edits typed into cells are posted through zero-delay timers, once the grid has let go of the
 * cell. ShowCost works out the label from the product's stored prices and the first-level
 * components.
 */
#include "warehouse/cafe/recipe_book.h"

#include <QApplication>
#include <QLabel>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/numbers/format_settings.h"
#include "common/core/shop/field_labels.h"
#include "common/core/text/calculator.h"
#include "common/ui/shell/main_window_base.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "warehouse/cafe/cafe_store.h"
#include "warehouse/widgets/tool_button.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kReceiptsHeight = 260;

// Serves three uses that must agree: field labels in InitChild, default columns in LoadSettings
// and stored defaults in AddOwnDefaults. The names must match kReceiptColumns.
constexpr common::TFieldLabel kReceiptLabels[] = {
    {"ID", "ІД", false},
    {"TOVAR_ID", "ІД товару", false},
    {"NAME", "Назва виробу", true, 240},
    {"SEC_NAME", "Дуга назва", false},
    {"TOVAR_DESC", "Примітка", true, 200},
    {"TOVAR_DURATION", "Тривалість", true, 80},
    {"TOVAR_AUTHOR", "Автор", false},
    {"OUT_WEIGHT", "Вихід, кг", true, 70},
    {"OUT_PORTIONS", "Порцій", true, 60},
    {"PLC_PRODUCTION", "Виробляється", false},
    {"PLC_DESTINATION", "Призначається", false},
    {"RECEIPT_TYPE", "Тип рецепту", false},
};

constexpr common::TFieldLabel kComponentLabels[] = {
    {"ID", "ІД", false},
    {"REC_LEVEL", "Глибина", false},
    {"HEAD_ID", "ІД рецепту", false},
    {"COMPONENT_ID", "ІД компонента", false},
    {"COMPONENT_CODE", "Код компонента", false},
    {"COMPONENT_NAME", "Компонент", true, 260},
    {"COMPONENT_DECS", "Опис", false},
    {"COMPONENT_AMOUNT", "Кількість", true, 80},
    {"COMPONENT_TYPE", "Тип компонента", false},
    {"COMPONENT_DURATION", "Тривалість", true, 80},
    {"TOVAR_PRICE", "Собівартість", false},
    {"SELL_PRICE", "Ціна", true, 80},
};

// The list reads the places from the recipes as the refresh does: a list that showed constants here
// wrote them back with every change of another column.
constexpr const char* kReceiptColumns =
    "select h.ID, h.TOVAR_ID, t.NAME, t.SEC_NAME, h.TOVAR_DESC, h.TOVAR_DURATION, h.TOVAR_AUTHOR, "
    "h.OUT_WEIGHT, h.OUT_PORTIONS, h.PLC_PRODUCTION, h.PLC_DESTINATION, h.RECEIPT_TYPE "
    "from cbr_receipt_head h join r_tovar t on t.id = h.tovar_id ";

// The position decides the meaning: LoadSettings pairs these with the keys "1" to "5", so type 2
// shows as "Тісто". Changing the order would relabel recipes already stored. kReceiptTypes is
// paired with "1" and "2" in the same way.
const QStringList kComponentTypes = {QStringLiteral("Рецепт"), QStringLiteral("Тісто"),
                                     QStringLiteral("Крем"), QStringLiteral("Маса"), QStringLiteral("Соус")};
const QStringList kReceiptTypes = {QStringLiteral("Порційний виріб"), QStringLiteral("Ваговий виріб")};

// The receiver is the context of the connection, so the action is no longer called once the
// receiver is destroyed.
QToolButton* ActionButton(const char* name, const char* icon, const char* hint, QObject* receiver,
                          std::function<void()> action) {
  QToolButton* button = NewButton(name, icon, hint);
  QObject::connect(button, &QToolButton::clicked, receiver, std::move(action));
  return button;
}

// Gives 0 for a closed or empty dataset, an unknown field or a null value. Callers take 0 as "no
// record", which holds as long as no real id is 0.
int IntOf(const data::DataSet& dataset, const char* field) {
  const data::Field* f = dataset.Active() && !dataset.IsEmpty() ? dataset.FindField(field) : nullptr;
  return f == nullptr || f->IsNull() ? 0 : static_cast<int>(f->AsInteger());
}

// Follows IntOf's rule, with an empty string in place of 0.
QString TextOf(const data::DataSet& dataset, const char* field) {
  const data::Field* f = dataset.Active() && !dataset.IsEmpty() ? dataset.FindField(field) : nullptr;
  return f == nullptr || f->IsNull() ? QString() : QString::fromStdString(f->AsString());
}

// Shows each component's name indented by its depth.
class TComponentsModel : public gui::DataSetModel {
 public:
  using gui::DataSetModel::DataSetModel;

  // The indent is added for the display role alone, so an editor or another reader of the model
  // gets the plain name and the blanks do not find their way into the data. A null depth counts as
  // level 1 and gets no indent; "Крем" at level 2 is shown with four blanks before it.
  QVariant data(const QModelIndex& index, int role) const override {
    QVariant value = gui::DataSetModel::data(index, role);
    data::DataSet& components = *dataset();
    const data::Field* name = components.FindField("COMPONENT_NAME");
    const data::Field* level = components.FindField("REC_LEVEL");
    if (role != Qt::DisplayRole || name == nullptr || level == nullptr || index.column() != name->index()) {
      return value;
    }
    const fb::Value& depth = components.ValueAt(index.row(), level->index());
    return QString::fromStdString(IndentedComponentName(
        value.toString().toStdString(), depth.IsNull() ? 1 : static_cast<int>(depth.AsInt64())));
  }
};

}  // namespace

// The order of the calls matters: BuildControls makes its models over the configured datasets, and
// FormCreate comes last, when the controls are there.
TfrmRefReceipts::TfrmRefReceipts(TCafeServices services, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRefReceipts), QStringLiteral("frmRefReceipts"),
                              parent),
      services_(std::move(services)) {
  setWindowTitle(QStringLiteral("Рецептурний довідник"));
  ConfigureReceipts();
  ConfigureComponents();
  BuildControls();
  FormCreate();
}

// Defined here, where the types deleted by the unique_ptr members are complete.
TfrmRefReceipts::~TfrmRefReceipts() = default;

// The list and the refresh of a single row share kReceiptColumns, so a refreshed row has the same
// columns as the rest. Deleting just sets the deleted mark, and the where clause of the list then
// leaves the recipe out.
void TfrmRefReceipts::ConfigureReceipts() {
  fds_receipts_.SetSelectSql(
      std::string(kReceiptColumns) +
      "where h.deleted = 0 and h.tovar_id in (select tovar_id from cbr_goods_in_group(:GROUP_ID)) "
      "order by t.name, h.id");
  fds_receipts_.SetRefreshSql(std::string(kReceiptColumns) + "where h.id = :ID");
  fds_receipts_.SetUpdateTable("CBR_RECEIPT_HEAD", {"ID"});
  fds_receipts_.SetDeleteSql("update cbr_receipt_head set deleted = 1 where id = :OLD_ID");
  // The id is drawn when the recipe is posted, whereas a component gets its id as soon as its row
  // is created.
  fds_receipts_.SetGenerator("ID", "GEN_CBR_RECEIPT_HEAD_ID", data::GeneratorApply::kOnPost);
  fds_receipts_.set_auto_commit(true);
  // A post may have given the recipe another product, and with it other current prices.
  fds_receipts_.after_post = [this](data::DataSet&) { ShowCost(); };
  RegisterDataSet(fds_receipts_);
}

// The procedure returns the whole tree, nested recipes included, with REC_LEVEL as the depth. The
// writing statements work on single cbr_receipt_body rows by id, so editing a nested row changes
// the nested recipe itself.
void TfrmRefReceipts::ConfigureComponents() {
  // Parameters named after the recipe's fields: :ID is the current recipe's.
  fds_components_.SetSelectSql(
      "select REC_LEVEL, ID, HEAD_ID, COMPONENT_ID, COMPONENT_NAME, COMPONENT_CODE, COMPONENT_DECS, "
      "COMPONENT_AMOUNT, COMPONENT_TYPE, COMPONENT_DURATION, cast(TOVAR_PRICE as my_money) as TOVAR_PRICE, "
      "cast(SELL_PRICE as my_money) as SELL_PRICE from cbr_recursive_receipt(:ID)");
  // An amount left empty is stored as 0, and amounts are kept to four decimals. The name, code,
  // prices and level are not written, since the procedure supplies them on the next read.
  fds_components_.SetInsertSql(
      "insert into cbr_receipt_body (id, head_id, component_id, component_amount, component_type, "
      "component_duration, component_decs) values (:ID, :HEAD_ID, :COMPONENT_ID, "
      "coalesce(cast(:COMPONENT_AMOUNT as numeric(18, 4)), 0), "
      ":COMPONENT_TYPE, :COMPONENT_DURATION, :COMPONENT_DECS)");
  // head_id is left out, so an edit cannot move a component to another recipe.
  fds_components_.SetUpdateSql(
      "update cbr_receipt_body set component_id = :COMPONENT_ID, component_amount = "
      "coalesce(cast(:COMPONENT_AMOUNT as numeric(18, 4)), 0), "
      "component_type = :COMPONENT_TYPE, component_duration = :COMPONENT_DURATION, "
      "component_decs = :COMPONENT_DECS where id = :OLD_ID");
  fds_components_.SetDeleteSql("update cbr_receipt_body set deleted = 1 where id = :OLD_ID");
  fds_components_.SetGenerator("ID", "GEN_CBR_RECEIPT_BODY_ID", data::GeneratorApply::kOnNewRecord);
  fds_components_.set_auto_commit(true);
  fds_components_.SetMaster(&fds_receipts_);
  fds_components_.before_post = [this](data::DataSet&) { ComponentBeforePost(); };
  // A nested recipe changes with its component: the whole tree is read again.
  fds_components_.after_post = [this](data::DataSet&) {
    // Runs from the event loop, after the post has finished, so the rows are not replaced while
    // the dataset is still posting. The window is the timer's context, so nothing runs once it is
    // destroyed. The refresh comes before ShowCost, which adds up the rows just read.
    QTimer::singleShot(0, this, [this] {
      fds_components_.FullRefresh();
      ShowCost();
    });
  };
  RegisterDataSet(fds_components_);
}

void TfrmRefReceipts::BuildControls() {
  lbl_cake_price_ = new QLabel(QStringLiteral("Собівартість"));
  lbl_cake_price_->setObjectName(QStringLiteral("lblCakePrice"));
  edb_receipts_ = std::make_unique<gui::DataGrid>();
  edb_receipts_->setObjectName(QStringLiteral("edbReceipts"));
  edb_components_ = std::make_unique<gui::DataGrid>();
  edb_components_->setObjectName(QStringLiteral("edbComponents"));
  // Paints the whole row by its component type: type 1 gives the colour A6CAF0, while a null type
  // or type 5 keeps the grid's own. The row is checked against the record count, because the grid
  // may ask for a row the dataset does not have.
  edb_components_->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const data::Field* type = fds_components_.FindField("COMPONENT_TYPE");
    if (type == nullptr || row < 0 || row >= fds_components_.RecordCount()) {
      return style;
    }
    const fb::Value& value = fds_components_.ValueAt(row, type->index());
    if (const auto rgb =
            value.IsNull() ? std::nullopt : ComponentTypeColour(static_cast<int>(value.AsInt64()))) {
      style.background = QColor::fromRgb(*rgb);
    }
    return style;
  });

  pnl_receipts_ = std::make_unique<QWidget>();
  pnl_receipts_->setObjectName(QStringLiteral("pnlReceipts"));
  auto* head = new QVBoxLayout(pnl_receipts_.get());
  head->setContentsMargins(0, 0, 0, 0);
  head->addWidget(lbl_cake_price_);
  head->addWidget(BuildBar(
      "pnlReceiptButtons",
      {ActionButton("btnaddReceipt", "list-add", "Додати новий рецепт", this, [this] { AddReceipt(); }),
       ActionButton("btnChangeReceipt", "document-properties", "Змінити рецепт", this,
                    [this] { ChangeReceipt(); }),
       ActionButton("btnCloneReceipt", "edit-copy", "Здублювати рецепт", this, [this] { CloneReceipt(); }),
       ActionButton("btnDelReceipt", "list-remove", "Видалити рецепт", this, [this] { DeleteReceipt(); }),
       ActionButton("btnHeadPriceHistory", "x-office-spreadsheet", "Історія зміни цін", this,
                    [this] { HeadPriceHistory(); })}));
  head->addWidget(edb_receipts_.get(), 1);

  pnl_components_ = std::make_unique<QWidget>();
  pnl_components_->setObjectName(QStringLiteral("pnlComponents"));
  auto* lines = new QVBoxLayout(pnl_components_.get());
  lines->setContentsMargins(0, 0, 0, 0);
  lines->addWidget(BuildBar("pnlComponentButtons",
                            {ActionButton("btnAddComponent", "list-add", "Додати новий компонент", this,
                                          [this] { AddComponent(); }),
                             ActionButton("btnDelComponent", "list-remove", "Видалити компонент", this,
                                          [this] { DeleteComponent(); }),
                             ActionButton("btnComponentPriceHistory", "x-office-spreadsheet",
                                          "Історія зміни цін", this, [this] { ComponentPriceHistory(); })}));
  lines->addWidget(edb_components_.get(), 1);

  // The recipes keep a set height at the top, the splitter lets the user change it, and the
  // components take what is left.
  MainPanel()->AddChild(pnl_receipts_.get(), gui::Align::kTop, kReceiptsHeight);
  MainPanel()->AddSplitter(gui::Align::kTop);
  MainPanel()->AddChild(pnl_components_.get(), gui::Align::kClient);
  // The models are made here but given to the grids in InitChild, after the list is open and the
  // labels are applied.
  receipts_model_ = std::make_unique<gui::DataSetModel>(fds_receipts_);
  components_model_ = std::make_unique<TComponentsModel>(fds_components_);

  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), this);
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] { NewShortcut(); });
}

// The bar is made without a parent; both callers put it into a panel's layout at once, and that
// gives it an owner. The closing stretch keeps the buttons together at the left.
QWidget* TfrmRefReceipts::BuildBar(const char* name, std::initializer_list<QToolButton*> buttons) {
  auto* bar = new QWidget;
  bar->setObjectName(QString::fromLatin1(name));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 0, 2, 0);
  for (QToolButton* button : buttons) {
    button->setParent(bar);
    row->addWidget(button);
  }
  row->addStretch(1);
  return bar;
}

// The steps depend on their order: the parameter is bound before the list is opened, the fields
// are looked up after it, and the columns are set up once the grids have their models.
void TfrmRefReceipts::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_components_;
  HeaderDS = &fds_receipts_;
  // The list's select needs a value for :GROUP_ID before Open; it starts with group 0.
  fds_receipts_.SetParam("GROUP_ID", 0);
  if (!fds_receipts_.Active()) {
    fds_receipts_.Open();
  }
  common::ApplyFieldLabels(fds_receipts_, kReceiptLabels);
  common::ApplyFieldLabels(fds_components_, kComponentLabels);
  // Operators are allowed next to digits because an amount may be typed as an expression.
  // AmountTyped takes over the typed text, works it out and sets the field itself.
  if (data::Field* amount = fds_components_.FindField("COMPONENT_AMOUNT")) {
    amount->set_valid_chars("*+-/0123456789Ee" + base::UkrainianFormatSettings().decimal_separator);
    amount->on_set_text = [this](data::Field& field, const std::string& text) { AmountTyped(field, text); };
  }
  if (data::Field* code = fds_components_.FindField("COMPONENT_CODE")) {
    // A changed code is posted without waiting for the user to leave the row, and the after_post
    // handler then reads the tree again.
    code->on_change = [this](data::Field&) { PostSoon(fds_components_); };
  }
  // Weight and portions are likewise saved as soon as they change.
  for (const char* name : {"OUT_WEIGHT", "OUT_PORTIONS"}) {
    if (data::Field* field = fds_receipts_.FindField(name)) {
      field->on_change = [this](data::Field&) { PostSoon(fds_receipts_); };
    }
  }
  // A reset replaces the rows without the user moving, so the label must follow it as well as a
  // change of the current recipe.
  fds_receipts_.AddListener([this](const data::DataEvent& event) {
    if (event.kind == data::DataEvent::Kind::kCurrentChanged || event.kind == data::DataEvent::Kind::kReset) {
      ShowCost();
    }
  });
  // If InitChild runs again, the models already in place are kept. The two grids get theirs
  // together, so checking one is enough.
  if (edb_receipts_->source_model() == nullptr) {
    edb_receipts_->SetModel(receipts_model_.get());
    edb_components_->SetModel(components_model_.get());
  }
  LoadSettings();
  ShowCost();
}

void TfrmRefReceipts::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyDefaultColumns(*edb_receipts_, kReceiptLabels);
  ApplyDefaultColumns(*edb_components_, kComponentLabels);
  // Keys and items are matched by position, so both lists must have the same length. A column the
  // grid does not have gives a negative index and is skipped.
  const auto pick = [](gui::DataGrid& grid, const char* field, const QStringList& keys,
                       const QStringList& items) {
    const int column = grid.ColumnIndex(QString::fromLatin1(field));
    if (column >= 0) {
      grid.UpdateColumn(column, [&](gui::GridColumn& c) {
        c.pick_keys = keys;
        c.pick_items = items;
      });
    }
  };
  pick(*edb_components_, "COMPONENT_TYPE", {"1", "2", "3", "4", "5"}, kComponentTypes);
  pick(*edb_receipts_, "RECEIPT_TYPE", {"1", "2"}, kReceiptTypes);
  QStringList storage_ids;
  QStringList storage_names;
  fb::Statement storages(MainForm()->ftrRead(), "select id, alias from r_storages order by id");
  storages.Execute();
  while (storages.Fetch()) {
    storage_ids << QString::number(storages.Get(0).AsInt64());
    // A storage without an alias still adds an empty name; skipping it would shift the later names
    // onto the wrong ids.
    storage_names << QString::fromStdString(storages.IsNull(1) ? std::string() : storages.Get(1).AsString());
  }
  pick(*edb_receipts_, "PLC_PRODUCTION", storage_ids, storage_names);
  pick(*edb_receipts_, "PLC_DESTINATION", storage_ids, storage_names);
}

void TfrmRefReceipts::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "edbReceipts", kReceiptLabels);
  common::AddFieldLabelDefaults(form_node, "edbComponents", kComponentLabels);
}

// This is the goods id of the current recipe's product, not the id of the recipe, and 0 when there
// is no current recipe. SetDocumentID takes the same kind of id.
int TfrmRefReceipts::DocumentID() const {
  return IntOf(fds_receipts_, "TOVAR_ID");
}

void TfrmRefReceipts::SetDocumentID(int tovar_id) {
  if (fds_receipts_.Active()) {
    fds_receipts_.Locate("TOVAR_ID", tovar_id);
  }
}

// Without a picker the result is the same as a cancelled one, so callers have a single case to
// handle.
std::optional<TPickedGoods> TfrmRefReceipts::Pick(bool allow_edits, int start_tovar) const {
  return services_.pick_goods ? services_.pick_goods(allow_edits, start_tovar) : std::nullopt;
}

// --- recipes ---------------------------------------------------------------------------------

void TfrmRefReceipts::AddReceipt() {
  const std::optional<TPickedGoods> goods = Pick(true, 0);
  if (!goods) {
    return;
  }
  // When the product already has a recipe in the list, the cursor moves to it and no second one is
  // added.
  if (fds_receipts_.Locate("TOVAR_ID", goods->id)) {
    return;
  }
  // Ends an edit in progress before a new row is started.
  fds_receipts_.CheckBrowseMode();
  fds_receipts_.Append();
  fds_receipts_.FieldByName("TOVAR_ID").SetAsInteger(goods->id);
  fds_receipts_.FieldByName("NAME").SetAsString(goods->name.toStdString());
  fds_receipts_.Post();
}

// Puts another product on the same recipe. Its components stay, because they hang on the recipe's
// id and not on the goods item. The picker opens at the present product.
void TfrmRefReceipts::ChangeReceipt() {
  if (DocumentID() == 0) {
    return;
  }
  const std::optional<TPickedGoods> goods = Pick(true, DocumentID());
  if (!goods) {
    return;
  }
  fds_receipts_.Edit();
  fds_receipts_.FieldByName("TOVAR_ID").SetAsInteger(goods->id);
  // NAME is a column of r_tovar; it is filled here so that the row shows the new product.
  fds_receipts_.FieldByName("NAME").SetAsString(goods->name.toStdString());
  fds_receipts_.Post();
}

void TfrmRefReceipts::CloneReceipt() {
  const int recipe = IntOf(fds_receipts_, "ID");
  if (recipe == 0) {
    return;
  }
  TCafeStore(MainForm()->fdbMain()).CloneRecipe(recipe);
  // The copy was made directly in the database, so the list learns of it by being read again.
  fds_receipts_.FullRefresh();
}

// Asks for a fresh login and needs rights of 2 or more: a cancelled login or rights of 1 leave the
// recipe in place. Without a login service nothing can be deleted.
void TfrmRefReceipts::DeleteReceipt() {
  if (IntOf(fds_receipts_, "ID") == 0 || !services_.login) {
    return;
  }
  const std::optional<TCafeLogin> login = services_.login();
  if (login && login->rights > 1) {
    fds_receipts_.Delete();
  }
}

// The list is read again just when the dialog reports OK. The recipe list has no goods code, so an
// empty one is passed.
void TfrmRefReceipts::HeadPriceHistory() {
  if (DocumentID() != 0 && services_.price_history &&
      services_.price_history(TextOf(fds_receipts_, "NAME"), QString(), DocumentID())) {
    fds_receipts_.FullRefresh();
  }
}

// --- components ------------------------------------------------------------------------------

void TfrmRefReceipts::AddComponent() {
  // A component needs a recipe to belong to; with none selected the picker is not even opened.
  if (IntOf(fds_receipts_, "ID") == 0) {
    return;
  }
  const std::optional<TPickedGoods> goods = Pick(true, 0);
  if (!goods) {
    return;
  }
  fds_components_.CheckBrowseMode();
  fds_components_.Append();
  fds_components_.FieldByName("COMPONENT_ID").SetAsInteger(goods->id);
  fds_components_.FieldByName("COMPONENT_NAME").SetAsString(goods->name.toStdString());
  // A new row does not come from the procedure, so its level is set by hand. Without it ShowCost
  // would leave the row out of the sums until the next read.
  fds_components_.FieldByName("REC_LEVEL").SetAsInteger(1);
  fds_components_.Post();
  fds_components_.FullRefresh();
  // The new component's amount is typed next.
  fds_components_.Last();
  edb_components_->setFocus();
  fds_components_.Edit();
}

// Fills what a new component lacks. HEAD_ID is set just when null, so a nested row keeps the
// recipe it belongs to. The last type posted is reused: after a component of type 2, the next one
// posted without a type also gets 2. Until a type has been posted in this window, an empty one
// stays empty.
void TfrmRefReceipts::ComponentBeforePost() {
  data::Field& head = fds_components_.FieldByName("HEAD_ID");
  if (head.IsNull()) {
    head.SetAsInteger(IntOf(fds_receipts_, "ID"));
  }
  data::Field& type = fds_components_.FieldByName("COMPONENT_TYPE");
  if (type.IsNull()) {
    if (prev_component_type_ != 0) {
      type.SetAsInteger(prev_component_type_);
    }
  } else {
    prev_component_type_ = static_cast<int>(type.AsInteger());
  }
}

// The after_post handler covers posts, so after a delete the sums are shown again from here. The
// row is marked as deleted in the database, not removed.
void TfrmRefReceipts::DeleteComponent() {
  if (IntOf(fds_components_, "ID") != 0) {
    fds_components_.Delete();
    ShowCost();
  }
}

void TfrmRefReceipts::ComponentPriceHistory() {
  const int component = IntOf(fds_components_, "COMPONENT_ID");
  if (component != 0 && services_.price_history &&
      services_.price_history(TextOf(fds_components_, "COMPONENT_NAME"),
                              TextOf(fds_components_, "COMPONENT_CODE"), component)) {
    // The component prices come from the select, so they are read again after the dialog is closed
    // with OK.
    fds_components_.FullRefresh();
  }
}

// The present amount is handed to the calculator along with the text, with null taken as 0. If the
// expression cannot be worked out, the field is not set and nothing is posted; the user sees the
// text and the reason.
void TfrmRefReceipts::AmountTyped(data::Field& field, const std::string& text) {
  try {
    field.SetAsFloat(common::EvaluateCellText(text, field.IsNull() ? 0.0 : field.AsFloat(), true));
  } catch (const std::exception& error) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Внутрішня помилка при розрахунку виразу \"") +
                                     QString::fromStdString(text) + QStringLiteral("\": ") +
                                     QString::fromUtf8(error.what()));
    return;
  }
  PostSoon(fds_components_);
}

// The dataset is captured by reference, so it must live as long as the window; the callers pass
// its members. Several changes may queue several timers: the first one posts, and the rest find
// the dataset no longer editing and do nothing.
void TfrmRefReceipts::PostSoon(data::SqlDataSet& dataset) {
  // After the grid's edit is over, not inside it.
  QTimer::singleShot(0, this, [&dataset] {
    if (dataset.IsEditing()) {
      dataset.Post();
    }
  });
}

// The focus decides: inside the recipe grid a recipe is added, anywhere else a component. No
// focused widget counts as elsewhere.
void TfrmRefReceipts::NewShortcut() {
  if (edb_receipts_->isAncestorOf(QApplication::focusWidget())) {
    AddReceipt();
  } else {
    AddComponent();
  }
}

// --- cost ------------------------------------------------------------------------------------

void TfrmRefReceipts::ShowCost() {
  // The dataset handlers that lead here are set before the label is created, so both the label and
  // the open list are checked.
  if (lbl_cake_price_ == nullptr || !fds_receipts_.Active()) {
    return;
  }
  const int product = DocumentID();
  // With no product there is no query, and the label shows "н/д." for the current prices.
  const std::optional<TRecipePrices> current =
      product == 0 ? std::nullopt : TCafeStore(MainForm()->fdbMain()).CurrentPrices(product);
  double cost = 0;
  double price = 0;
  if (fds_components_.Active()) {
    const data::Field* level = fds_components_.FindField("REC_LEVEL");
    const data::Field* inc = fds_components_.FindField("TOVAR_PRICE");
    const data::Field* sell = fds_components_.FindField("SELL_PRICE");
    // If one of the three fields is missing, the loop does not run and both sums stay 0.
    for (int row = 0;
         level != nullptr && inc != nullptr && sell != nullptr && row < fds_components_.RecordCount();
         ++row) {
      // Nested components are inside their parent's amount already.
      const fb::Value& depth = fds_components_.ValueAt(row, level->index());
      // With costs of 10 at level 1, 4 at level 2 and 6 at level 1 the sum is 16, not 20. A row
      // without a level is left out.
      if (!depth.IsNull() && depth.AsInt64() == 1) {
        const fb::Value& row_cost = fds_components_.ValueAt(row, inc->index());
        const fb::Value& row_price = fds_components_.ValueAt(row, sell->index());
        // A component without a price adds 0, so the sum may be lower than the real cost without a
        // sign of it in the label.
        cost += row_cost.IsNull() ? 0.0 : row_cost.AsDouble();
        price += row_price.IsNull() ? 0.0 : row_price.AsDouble();
      }
    }
  }
  lbl_cake_price_->setText(QString::fromStdString(RecipeCostText(current, cost, price)));
}

}  // namespace warehouse
