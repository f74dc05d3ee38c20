/*
 * Builds three café windows for the warehouse: the structure of cafés with their halls, tables and
 * recipes, the menu, and the containers. Each window sets up its datasets and grid panels in the
 * constructor, opens the data in InitChild and then lays out columns in LoadSettings, which needs
 * the grids to have their models already. The structure and container windows edit their tables
 * directly through datasets that commit by themselves. The menu is the result of a stored
 * procedure, so its changes go through TCafeStore and are followed by a reread. Goods and groups
 * are chosen through callbacks in TCafeServices; an unset callback counts as a cancelled choice.
 */
#include "warehouse/cafe/cafe_books.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/ui/host/main_host.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/navigator_bar.h"
#include "warehouse/cafe/cafe_store.h"
#include "warehouse/widgets/tool_button.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

using common::TFieldLabel;
using Nav = gui::NavigatorBar::Button;

// Values stored in PLACE_TYPE. The pick lists in TfrmCabarePlaces::LoadSettings repeat these
// numbers as strings, so a change here must be made there too.
enum TPlaceType { kCafe = 1, kHall = 2, kHallTable = 3, kKitchen = 4, kKitchenTable = 5, kBar = 6 };

// Shared by the cafés, halls and tables grids, which all read the same columns; a change here
// shows in all three.
constexpr TFieldLabel kPlaceLabels[] = {
    {"ID", "ІД", false},
    {"PLACE_TYPE", "Тип", false},
    {"PLACE_PARENT", "Предок", false},
    {"PLACE_NAME", "Назва", true, 200},
    {"PLACE_DESC", "Опис", true, 260},
};
constexpr TFieldLabel kProductLabels[] = {
    {"ID", "ІД", false},
    {"PLACE_ID", "ІД місця", false},
    {"PRODUCT_ID", "ІД товару", false},
    {"NAME", "Назва товару", true, 260},
};
// The names match the columns selected from cbr_showmenu in the TfrmCabareMenus constructor;
// rename them together.
constexpr TFieldLabel kMenuLabels[] = {
    {"OUT_TID", "ІД товару", false},         {"OUT_GID", "ІД групи", false},
    {"OUT_TCODE", "Код товару", true, 120},  {"OUT_TNAME", "Назва товару", true, 280},
    {"OUT_GNAME", "Назва групи", true, 180}, {"OUT_TIME", "Час", true, 130},
};
constexpr TFieldLabel kContainerLabels[] = {
    {"ID", "ІД", false},
    {"T_CONTAINER", "ІД контейнера", false},
    {"CONTAINER_NAME", "Назва контейнера", true, 220},
    {"T_CONTENT", "ІД вмісту", false},
    {"CONTENT_NAME", "Назва вмісту", true, 220},
    {"CAPACITY", "Місткість", true, 80},
    {"PL_CONTAINER", "ІД розташування", false},
    {"CONTAINER_PLACE", "Розташування контейнера", true, 160},
    {"PL_CONTENT", "ІД розміщення", false},
    {"CONTENT_PLACE", "Місце прийомки", true, 160},
};

// The column lists below end with a space because callers append a where or order by clause
// straight after them. The list query and the single-row refresh share one text, so both return
// the same fields.
constexpr const char* kPlaceColumns =
    "select ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_DESC from cbr_places ";
constexpr const char* kProductColumns =
    "select p.ID, p.PLACE_ID, p.PRODUCT_ID, t.NAME from cbr_production_places p "
    "left join r_tovar t on t.id = p.product_id ";
// Goods and storages are each joined twice, once for the container and once for its content. The
// left joins keep a container in the list while its content or either place is still unset.
constexpr const char* kContainerColumns =
    "select c.ID, c.T_CONTAINER, t1.NAME as CONTAINER_NAME, c.T_CONTENT, t2.NAME as CONTENT_NAME, "
    "c.CAPACITY, "
    "c.PL_CONTAINER, s1.ALIAS as CONTAINER_PLACE, c.PL_CONTENT, s2.ALIAS as CONTENT_PLACE "
    "from cbr_containers c left join r_tovar t1 on t1.id = c.t_container "
    "left join r_tovar t2 on t2.id = c.t_content left join r_storages s1 on s1.id = c.pl_container "
    "left join r_storages s2 on s2.id = c.pl_content ";

// Reads a field of the current row as a number, giving 0 when the dataset is closed or empty, the
// field is missing or its value is null. Callers therefore can't tell a stored 0 from no row at
// all, and AddProduct relies on 0 meaning that no hall is current.
int IntOf(const data::DataSet& dataset, const char* field) {
  const data::Field* f = dataset.Active() && !dataset.IsEmpty() ? dataset.FindField(field) : nullptr;
  return f == nullptr || f->IsNull() ? 0 : static_cast<int>(f->AsInteger());
}

// A places list stored at once in CBR_PLACES; a deleted place is only marked so.
void ConfigurePlaces(data::SqlDataSet& places, const std::string& where) {
  // The condition is pasted in after "and" without brackets, so one containing "or" must bring its
  // own, or deleted places would come back into the list.
  places.SetSelectSql(std::string(kPlaceColumns) + "where deleted = 0 and " + where +
                      " order by place_name, id");
  places.SetRefreshSql(std::string(kPlaceColumns) + "where id = :ID");
  places.SetUpdateTable("CBR_PLACES", {"ID"});
  // Replaces the row delete with a mark; the list query above then leaves the place out because it
  // asks for deleted = 0.
  places.SetDeleteSql("update cbr_places set deleted = 1 where id = :OLD_ID");
  places.SetGenerator("ID", "GEN_CBR_PLACES_ID", data::GeneratorApply::kOnNewRecord);
  places.set_auto_commit(true);
}

// Creates the panel with an optional caption, a navigator bar and the grid under it. The label,
// bar and grid are children of the panel and go with it. The model is created here but not yet
// given to the grid: AttachBook does that later, once the dataset is open.
TBookGrid NewBookGrid(data::SqlDataSet& dataset, const char* panel_name, const char* grid_name,
                      const QString& caption, std::initializer_list<Nav> buttons) {
  TBookGrid book;
  book.panel = std::make_unique<QWidget>();
  book.panel->setObjectName(QString::fromLatin1(panel_name));
  auto* rows = new QVBoxLayout(book.panel.get());
  rows->setContentsMargins(0, 0, 0, 0);
  if (!caption.isEmpty()) {
    rows->addWidget(new QLabel(caption, book.panel.get()));
  }
  auto* bar = new QWidget(book.panel.get());
  book.bar = new QHBoxLayout(bar);
  book.bar->setContentsMargins(0, 0, 0, 0);
  book.navigator = new gui::NavigatorBar(bar);
  // The navigator is named after its grid by swapping the three-letter prefix: "edbCafes" gives
  // "navCafes". A grid name must therefore start with a prefix of exactly three letters.
  book.navigator->setObjectName(QString::fromLatin1(grid_name).replace(0, 3, QStringLiteral("nav")));
  book.navigator->SetVisibleButtons(buttons);
  book.bar->addWidget(book.navigator);
  book.bar->addStretch(1);
  rows->addWidget(bar);
  book.grid = new gui::DataGrid(book.panel.get());
  book.grid->setObjectName(QString::fromLatin1(grid_name));
  rows->addWidget(book.grid, 1);
  book.model = std::make_unique<gui::DataSetModel>(dataset);
  return book;
}

// Connects the grid and navigator to the dataset on the first call and does nothing afterwards, so
// LoadSettings of the menu window can call it after each reopening. The refresh callback keeps a
// reference to the dataset, which must outlive the navigator.
void AttachBook(TBookGrid& book, data::SqlDataSet& dataset) {
  if (book.grid->source_model() == nullptr) {
    book.grid->SetModel(book.model.get());
    book.navigator->SetDataSet(&dataset, [&dataset] { dataset.FullRefresh(); });
    book.navigator->SetGrid(book.grid);
  }
}

// Keys and items are paired by position, so both lists must have the same length and order. A
// column the grid doesn't have is passed over silently, which is why the model must be attached
// first.
void SetPickList(gui::DataGrid& grid, const char* field, const QStringList& keys, const QStringList& items) {
  const int column = grid.ColumnIndex(QString::fromLatin1(field));
  if (column >= 0) {
    grid.UpdateColumn(column, [&](gui::GridColumn& c) {
      c.pick_keys = keys;
      c.pick_items = items;
    });
  }
}

// Relies on the stretch being the last item of the bar. With the navigator and stretch alone the
// count is 2 and the button goes in at 1; the next one finds 3 items and goes in at 2, so buttons
// stand in the order they are added.
QToolButton* AddButton(TBookGrid& book, const char* name, const char* icon, const char* hint,
                       QObject* receiver, std::function<void()> action) {
  QToolButton* button = NewButton(name, icon, hint, book.bar->parentWidget());
  QObject::connect(button, &QToolButton::clicked, receiver, std::move(action));
  // After the navigator and the buttons before, ahead of the stretch that ends the bar.
  book.bar->insertWidget(book.bar->count() - 1, button);
  return button;
}

// The date comes from this computer's clock, not from the database server.
fb::Date Today() {
  const QDate today = QDate::currentDate();
  return {today.year(), today.month(), today.day()};
}

}  // namespace

// --- café structure --------------------------------------------------------------------------

TfrmCabarePlaces::TfrmCabarePlaces(TCafeServices services)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmCabarePlaces),
                              QStringLiteral("frmCabarePlaces")),
      services_(std::move(services)) {
  setWindowTitle(QStringLiteral("Кав’ярня: структура"));
  // Top-level places are cafés; both a null parent and 0 count as having none.
  ConfigurePlaces(fds_cafes_, "coalesce(place_parent, 0) = 0");
  // Parameters named after the master's fields: :ID is the current café's, or hall's.
  ConfigurePlaces(fds_halls_, "place_parent = :ID");
  ConfigurePlaces(fds_tables_, "place_parent = :ID");
  // Two levels of master and detail: the café's ID selects the halls, and the hall's ID selects
  // both the tables and, further down, the products.
  fds_halls_.SetMaster(&fds_cafes_);
  fds_tables_.SetMaster(&fds_halls_);
  fds_products_.SetSelectSql(std::string(kProductColumns) + "where p.place_id = :ID order by t.name, p.id");
  fds_products_.SetRefreshSql(std::string(kProductColumns) + "where p.id = :ID");
  fds_products_.SetUpdateTable("CBR_PRODUCTION_PLACES", {"ID"});
  fds_products_.SetGenerator("ID", "GEN_CBR_PRODUCTION_PLACES_ID", data::GeneratorApply::kOnNewRecord);
  fds_products_.set_auto_commit(true);
  fds_products_.SetMaster(&fds_halls_);
  // The before_post handlers fill in what the user left empty. A new café gets type 1 and parent
  // 0, which is what the cafés query looks for, so it stays in the list when reread.
  fds_cafes_.before_post = [](data::DataSet& cafes) {
    if (cafes.FieldByName("PLACE_TYPE").IsNull()) {
      cafes.FieldByName("PLACE_TYPE").SetAsInteger(kCafe);
    }
    if (cafes.FieldByName("PLACE_PARENT").IsNull()) {
      cafes.FieldByName("PLACE_PARENT").SetAsInteger(0);
    }
  };
  fds_halls_.before_post = [this](data::DataSet&) {
    DefaultParent(fds_halls_, fds_cafes_);
    if (fds_halls_.FieldByName("PLACE_TYPE").IsNull()) {
      fds_halls_.FieldByName("PLACE_TYPE").SetAsInteger(kHall);
    }
  };
  fds_tables_.before_post = [this](data::DataSet&) { TableBeforePost(); };
  // AddProduct sets just the goods item and leaves the place to this handler, which takes the
  // current hall.
  fds_products_.before_post = [this](data::DataSet& products) {
    if (products.FieldByName("PLACE_ID").IsNull()) {
      products.FieldByName("PLACE_ID").SetAsInteger(IntOf(fds_halls_, "ID"));
    }
  };
  for (data::SqlDataSet* dataset : {&fds_cafes_, &fds_halls_, &fds_tables_, &fds_products_}) {
    RegisterDataSet(*dataset);
  }

  const std::initializer_list<Nav> edits = {Nav::kFirst, Nav::kLast, Nav::kInsert, Nav::kDelete, Nav::kPost};
  cafes_ = NewBookGrid(fds_cafes_, "pnlCafes", "edbCafes", QStringLiteral("Кафе"), edits);
  halls_ = NewBookGrid(fds_halls_, "pnlHalls", "edbHalls", QStringLiteral("Зали"), edits);
  tables_ = NewBookGrid(fds_tables_, "pnlTables", "edbTables", QStringLiteral("Столики"), edits);
  // No insert or post button here: a recipe row is added through the goods picker, by the button
  // below or the ellipsis in the name cell.
  products_ = NewBookGrid(fds_products_, "pnlProducts", "edbProducts", QStringLiteral("Рецепти"),
                          {Nav::kFirst, Nav::kLast, Nav::kDelete});
  // The ellipsis appends another product; it doesn't replace the one in the clicked row.
  connect(products_.grid, &gui::DataGrid::EllipsisClicked, this, [this](int, int) { AddProduct(); });
  AddButton(products_, "btnAddProduct", "list-add", "Додати товар", this, [this] { AddProduct(); });

  auto* middle = new QSplitter(Qt::Horizontal);
  middle->addWidget(halls_.panel.get());
  middle->addWidget(products_.panel.get());
  MainPanel()->AddChild(cafes_.panel.get(), gui::Align::kTop, 160);
  MainPanel()->AddSplitter(gui::Align::kTop);
  MainPanel()->AddChild(middle, gui::Align::kTop, 220);
  MainPanel()->AddSplitter(gui::Align::kTop);
  // Added last so that the tables take the height left over by the two top panels and their
  // splitters.
  MainPanel()->AddChild(tables_.panel.get(), gui::Align::kClient);
  FormCreate();
}

TfrmCabarePlaces::~TfrmCabarePlaces() = default;

// The cafés are opened before the other three datasets because the details take their :ID from the
// master's current row. Labels and models follow, and LoadSettings comes last since it looks up
// grid columns by field name.
void TfrmCabarePlaces::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_cafes_;
  HeaderDS = &fds_halls_;
  if (!fds_cafes_.Active()) {
    fds_cafes_.Open();
  }
  for (data::SqlDataSet* dataset : {&fds_halls_, &fds_tables_, &fds_products_}) {
    if (!dataset->Active()) {
      dataset->Open();
    }
  }
  for (data::SqlDataSet* dataset : {&fds_cafes_, &fds_halls_, &fds_tables_}) {
    common::ApplyFieldLabels(*dataset, kPlaceLabels);
  }
  common::ApplyFieldLabels(fds_products_, kProductLabels);
  AttachBook(cafes_, fds_cafes_);
  AttachBook(halls_, fds_halls_);
  AttachBook(tables_, fds_tables_);
  AttachBook(products_, fds_products_);
  LoadSettings();
}

// Pick lists and the ellipsis are set after the default columns, as they change single columns of
// a layout that must already be there.
void TfrmCabarePlaces::LoadSettings() {
  TfrmParentChild::LoadSettings();
  for (gui::DataGrid* grid : {cafes_.grid, halls_.grid, tables_.grid}) {
    ApplyDefaultColumns(*grid, kPlaceLabels);
  }
  ApplyDefaultColumns(*products_.grid, kProductLabels);
  SetPickList(*cafes_.grid, "PLACE_TYPE", {"1"}, {QStringLiteral("Кафе")});
  SetPickList(*halls_.grid, "PLACE_TYPE", {"2", "4", "6"},
              {QStringLiteral("Зал"), QStringLiteral("Кухня"), QStringLiteral("Бар")});
  SetPickList(*tables_.grid, "PLACE_TYPE", {"3", "5"},
              {QStringLiteral("Столик у залі"), QStringLiteral("Стіл кухонний")});
  if (const int column = products_.grid->ColumnIndex(QStringLiteral("NAME")); column >= 0) {
    products_.grid->UpdateColumn(column, [](gui::GridColumn& c) { c.ellipsis = true; });
  }
}

// The names must equal the grid names given to NewBookGrid in the constructor, or the defaults
// would be filed under a grid that doesn't exist.
void TfrmCabarePlaces::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  for (const char* grid : {"edbCafes", "edbHalls", "edbTables"}) {
    common::AddFieldLabelDefaults(form_node, grid, kPlaceLabels);
  }
  common::AddFieldLabelDefaults(form_node, "edbProducts", kProductLabels);
}

// Fills the parent only when it is null, so one already set is kept.
void TfrmCabarePlaces::DefaultParent(data::SqlDataSet& dataset, const data::SqlDataSet& parent) {
  data::Field& field = dataset.FieldByName("PLACE_PARENT");
  if (field.IsNull()) {
    field.SetAsInteger(IntOf(parent, "ID"));
  }
}

// Runs before a table row is stored, for edits as well as new rows. In a hall (2) the type becomes
// 3 and in a kitchen (4) it becomes 5, whatever was picked in the grid. In a bar (6) a picked 5
// stays 5, and an empty type becomes 3.
void TfrmCabarePlaces::TableBeforePost() {
  DefaultParent(fds_tables_, fds_halls_);
  // A table takes the kind of the place it stands in; a bar's keeps the one chosen.
  data::Field& type = fds_tables_.FieldByName("PLACE_TYPE");
  const int hall_type = IntOf(fds_halls_, "PLACE_TYPE");
  if (hall_type == kHall) {
    type.SetAsInteger(kHallTable);
  } else if (hall_type == kKitchen) {
    type.SetAsInteger(kKitchenTable);
  } else if (type.IsNull()) {
    type.SetAsInteger(kHallTable);
  }
}

// The picker isn't shown without a current hall, since the new row would have no place to belong
// to. A cancelled picker leaves the list untouched, because the row is appended after the choice.
void TfrmCabarePlaces::AddProduct() {
  if (IntOf(fds_halls_, "ID") == 0 || !services_.pick_goods) {
    return;
  }
  const std::optional<TPickedGoods> goods = services_.pick_goods(false, 0);
  if (!goods) {
    return;
  }
  // Brings the dataset out of a pending edit before the new row is begun.
  fds_products_.CheckBrowseMode();
  fds_products_.Append();
  fds_products_.FieldByName("PRODUCT_ID").SetAsInteger(goods->id);
  fds_products_.Post();
}

// --- menu ------------------------------------------------------------------------------------

TfrmCabareMenus::TfrmCabareMenus(TCafeServices services)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmCabareMenus),
                              QStringLiteral("frmCabareMenus")),
      services_(std::move(services)) {
  setWindowTitle(QStringLiteral("Кав’ярня: меню"));
  fds_menu_.SetSelectSql(
      "select OUT_TID, OUT_GID, OUT_TCODE, OUT_TNAME, OUT_GNAME, OUT_TIME from cbr_showmenu(:MENU_DATE, "
      ":CAFFEE_ID) "
      "order by OUT_GNAME, OUT_TNAME");
  // The procedure's result has no table behind it, so the goods id is named as the key that
  // identifies a row.
  fds_menu_.set_key_fields({"OUT_TID"});
  RegisterDataSet(fds_menu_);
  menu_ = NewBookGrid(fds_menu_, "pnlMenu", "edbMenu", QString(), {Nav::kFirst, Nav::kLast, Nav::kRefresh});
  // No update table is set for this dataset, so rows can't be edited in place; the buttons below
  // change the menu through TCafeStore.
  menu_.grid->SetReadOnly(true);
  AddButton(menu_, "btnAdd", "list-add", "Додати товар в меню", this, [this] { AddItem(); });
  AddButton(menu_, "btnDel", "list-remove", "Забрати товар з меню", this, [this] { RemoveItem(); });
  AddButton(menu_, "btnNewMenuAvailable", "document-new", "Сформувати нове меню з наявних товарів", this,
            [this] { NewMenu(true); });
  AddButton(menu_, "btnNewMenuAll", "document-new", "Сформувати нове меню з усіх товарів", this,
            [this] { NewMenu(false); });
  AddButton(menu_, "btnSelMenu", "view-list-tree", "Вибрати групи товарів, що входять в меню", this,
            [this] { SelectGroups(); });
  MainPanel()->AddChild(menu_.panel.get(), gui::Align::kClient);
  FormCreate();
}

TfrmCabareMenus::~TfrmCabareMenus() = default;

void TfrmCabareMenus::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_menu_;
  // Both parameters must be set before Open. The café gets an empty value because this window
  // offers no choice of café, and the date is today until the period changes.
  fds_menu_.SetParam("CAFFEE_ID", fb::Value());
  fds_menu_.SetParam("MENU_DATE", Today());
  // Read at once: an empty window would look as if the café had no menu.
  fds_menu_.Open();
  LoadSettings();
}

// Shows the menu for the first day of the period: a period from the 1st to the 31st gives the menu
// of the 1st. Settings are saved before the close and loaded after the reopening, so column
// changes made by the user survive it. While the dataset is closed there is nothing to requery.
void TfrmCabareMenus::PeriodChanged() {
  TfrmParentChild::PeriodChanged();
  if (fds_menu_.Active()) {
    const QDate start = StartDate();
    SaveSettings();
    fds_menu_.Close();
    fds_menu_.SetParam("MENU_DATE", fb::Date{start.year(), start.month(), start.day()});
    fds_menu_.Open();
    LoadSettings();
  }
}

// Can be called with the dataset closed, hence two separate checks: labels need open fields,
// whereas the column defaults need a model that was attached at some earlier point.
void TfrmCabareMenus::LoadSettings() {
  TfrmParentChild::LoadSettings();
  if (fds_menu_.Active()) {
    common::ApplyFieldLabels(fds_menu_, kMenuLabels);
    AttachBook(menu_, fds_menu_);
  }
  if (menu_.grid->source_model() != nullptr) {
    ApplyDefaultColumns(*menu_.grid, kMenuLabels);
  }
}

void TfrmCabareMenus::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "edbMenu", kMenuLabels);
}

// Shows what TCafeStore has just changed, as the dataset doesn't see those writes itself. If the
// menu was closed, it is opened with the parameters set last, and its grid is laid out as well.
void TfrmCabareMenus::Reread() {
  if (fds_menu_.Active()) {
    fds_menu_.FullRefresh();
  } else {
    fds_menu_.Open();
    LoadSettings();
  }
}

void TfrmCabareMenus::AddItem() {
  const std::optional<TPickedGoods> goods =
      services_.pick_goods ? services_.pick_goods(false, 0) : std::nullopt;
  if (!goods) {
    return;
  }
  TCafeStore(Host()->fdbMain()).AddToMenu(goods->id, goods->code.toStdString());
  Reread();
}

void TfrmCabareMenus::RemoveItem() {
  if (!fds_menu_.Active() || fds_menu_.IsEmpty()) {
    return;
  }
  // The group is passed as the raw field value, not through IntOf, so a null group isn't turned
  // into group 0.
  TCafeStore(Host()->fdbMain())
      .RemoveFromMenu(IntOf(fds_menu_, "OUT_TID"), fds_menu_.FieldByName("OUT_GID").Value(),
                      fds_menu_.FieldByName("OUT_TCODE").AsString());
  Reread();
}

// Asks for the groups, stores them and only then builds the menu. A cancelled choice changes
// nothing, whereas confirming with no group ticked is an empty list, not a cancel, and goes on.
// The flag passed on to MakeMenu is what separates the two toolbar buttons.
void TfrmCabareMenus::NewMenu(bool in_stock_only) {
  TCafeStore store(Host()->fdbMain());
  // The group list as it was left.
  const std::optional<std::vector<int>> groups =
      services_.choose_groups ? services_.choose_groups(std::nullopt) : std::nullopt;
  if (!groups) {
    return;
  }
  store.SetMenuGroups(*groups, true);
  store.MakeMenu(in_stock_only);
  Reread();
}

// Unlike NewMenu, opens the choice with the groups stored for the menu and doesn't call MakeMenu:
// it stores the new selection and rereads the list.
void TfrmCabareMenus::SelectGroups() {
  TCafeStore store(Host()->fdbMain());
  const std::optional<std::vector<int>> groups =
      services_.choose_groups ? services_.choose_groups(store.MenuGroups()) : std::nullopt;
  if (!groups) {
    return;
  }
  store.SetMenuGroups(*groups, false);
  SaveSettings();
  Reread();
}

// --- containers ------------------------------------------------------------------------------

TfrmCabareContainers::TfrmCabareContainers(TCafeServices services)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmCabareContainers),
                              QStringLiteral("frmCabareContainers")),
      services_(std::move(services)) {
  setWindowTitle(QStringLiteral("Кав’ярня: контейнери"));
  fds_containers_.SetSelectSql(std::string(kContainerColumns) + "order by t1.name, c.id");
  // Rereads one row with its joined names, which are not columns of CBR_CONTAINERS and so can't be
  // had from the edited row alone.
  fds_containers_.SetRefreshSql(std::string(kContainerColumns) + "where c.id = :ID");
  fds_containers_.SetUpdateTable("CBR_CONTAINERS", {"ID"});
  fds_containers_.SetGenerator("ID", "GEN_CBR_CONTAINERS_ID", data::GeneratorApply::kOnNewRecord);
  fds_containers_.set_auto_commit(true);
  RegisterDataSet(fds_containers_);
  // The navigator has no insert or delete here; the buttons below do both. Post and cancel remain
  // for changes typed in the grid.
  containers_ = NewBookGrid(fds_containers_, "pnlContainers", "edbContainers", QString(),
                            {Nav::kFirst, Nav::kLast, Nav::kPost, Nav::kCancel});
  AddButton(containers_, "btnAdd", "list-add", "Додати запис", this, [this] { AddContainer(); });
  AddButton(containers_, "btnDel", "list-remove", "Видалити запис", this, [this] { DeleteContainer(); });
  AddButton(containers_, "btnChangeContainer", "view-refresh", "Поміняти контейнер", this,
            [this] { ChangeContainer(); });
  AddButton(containers_, "btnChangeContent", "document-properties", "Поміняти вміст контейнера", this,
            [this] { ChangeContent(); });
  // Has no action: the places are chosen in the grid.
  AddButton(containers_, "btnContainerPlace", "go-home", "Місце зберігання контейнера", this, [] {
  })->setEnabled(false);
  MainPanel()->AddChild(containers_.panel.get(), gui::Align::kClient);
  FormCreate();
}

TfrmCabareContainers::~TfrmCabareContainers() = default;

void TfrmCabareContainers::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  PrintingDS = &fds_containers_;
  if (!fds_containers_.Active()) {
    fds_containers_.Open();
  }
  common::ApplyFieldLabels(fds_containers_, kContainerLabels);
  AttachBook(containers_, fds_containers_);
  LoadSettings();
}

// Besides the layout, reads the storages anew for the two place columns, so a storage added
// meanwhile can be picked after the next load.
void TfrmCabareContainers::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyDefaultColumns(*containers_.grid, kContainerLabels);
  QStringList ids;
  QStringList names;
  fb::Statement storages(Host()->ftrRead(), "select id, alias from r_storages order by id");
  storages.Execute();
  while (storages.Fetch()) {
    ids << QString::number(storages.Get(0).AsInt64());
    // A storage without an alias still adds an empty name; skipping it would shift the later names
    // against their ids.
    names << QString::fromStdString(storages.IsNull(1) ? std::string() : storages.Get(1).AsString());
  }
  SetPickList(*containers_.grid, "PL_CONTAINER", ids, names);
  SetPickList(*containers_.grid, "PL_CONTENT", ids, names);
}

void TfrmCabareContainers::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "edbContainers", kContainerLabels);
}

// Begins a new row and lets ChangeContainer fill and post it. If the picker is cancelled, the row
// stays unposted, to be completed in the grid or dropped with the navigator's cancel button.
void TfrmCabareContainers::AddContainer() {
  fds_containers_.CheckBrowseMode();
  fds_containers_.Append();
  ChangeContainer();
}

void TfrmCabareContainers::DeleteContainer() {
  if (fds_containers_.Active() && !fds_containers_.IsEmpty()) {
    fds_containers_.Delete();
  }
}

void TfrmCabareContainers::ChangeContainer() {
  ChangeGoods("T_CONTAINER");
}

void TfrmCabareContainers::ChangeContent() {
  ChangeGoods("T_CONTENT");
}

// Puts the picked goods item into the given field of the current row and stores it at once. A row
// already being edited, such as the one AddContainer has just appended, is used as it is, and its
// other unsaved changes are posted along with this one. Otherwise the current row is put into edit
// first, which an empty list doesn't allow.
void TfrmCabareContainers::ChangeGoods(const char* field) {
  const std::optional<TPickedGoods> goods =
      services_.pick_goods ? services_.pick_goods(true, 0) : std::nullopt;
  if (!goods || !fds_containers_.Active()) {
    return;
  }
  if (!fds_containers_.IsEditing()) {
    if (fds_containers_.IsEmpty()) {
      return;
    }
    fds_containers_.Edit();
  }
  fds_containers_.FieldByName(field).SetAsInteger(goods->id);
  fds_containers_.Post();
}

}  // namespace warehouse
