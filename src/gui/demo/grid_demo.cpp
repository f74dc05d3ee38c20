// A window with a data grid over a small embedded shop database, to look at the grid by eye.
// Usage: grid_demo [database-file]   (without a file a temporary database is created and dropped)

#include <unistd.h>

#include <QItemSelectionModel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

#include "data/mem_tree.h"
#include "data/sql_dataset.h"
#include "fb/embedded_engine.h"
#include "fb/fb.h"
#include "gui/widgets/align_container.h"
#include "gui/app/application.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_menu.h"
#include "gui/widgets/navigator_bar.h"
#include "gui/app/status_bar.h"
#include "gui/grid/tree_grid.h"
#include "gui/grid/tree_model.h"

namespace {

namespace fs = std::filesystem;

// Sets up a demo shop database and shows it in a window with a group tree on the left and a goods
// grid on the right. main opens or creates the database, loads goods through a dataset and groups
// into a memory tree, then wires the widgets together. Picking a group collects the keys of its
// subtree into a set, and the filter handler of the goods dataset tests each record's OID against
// that set. Objects captured by reference in the handlers are locals of main and have to live
// until the event loop ends.
fb::ConnectionParams Params() {
  fb::ConnectionParams params;
  params.SetUserName("SYSDBA").SetCharset("UTF8");
  return params;
}

// Each statement gets a transaction of its own. Firebird makes a new table usable once its
// creation is committed, so FillDemo creates the tables in one call and inserts into them in the
// next.
void Run(fb::Attachment& db, std::initializer_list<const char*> statements) {
  for (const char* sql : statements) {
    fb::Transaction tx(db);
    tx.ExecuteImmediate(sql);
    tx.Commit();
  }
}

void FillDemo(fb::Attachment& db) {
  Run(db, {
              "create table groups (oid integer not null primary key, oparent integer, oname varchar(40))",
              "create table goods (id integer not null primary key, tovar_code varchar(13), name varchar(60),"
              " oid integer, ttype integer, amount numeric(18,3), price numeric(18,4), active boolean)",
          });
  // The second value is the parent's key. No group has the key 0, so groups 1, 4 and 6 are roots,
  // and 2 and 3 lie below 1.
  Run(db, {
              "insert into groups values (1, 0, 'Продукти')",
              "insert into groups values (2, 1, 'Хлібобулочні')",
              "insert into groups values (3, 1, 'Молочні')",
              "insert into groups values (4, 0, 'Побутова хімія')",
              "insert into groups values (5, 4, 'Миючі засоби')",
              "insert into groups values (6, 0, 'Послуги')",
          });
  struct Row {
    const char* name;
    int group;
    int type;
    double amount;
    double price;
  };
  // The rows cover the cases the grid has to show: amounts of zero, a fraction (4.35), quotes
  // inside a name and all three type codes. Groups 1 and 4 own no goods directly, so picking them
  // shows rows only through their subgroups.
  const Row rows[] = {
      {"Хліб житній", 2, 1, 42, 28.5},           {"Батон нарізний", 2, 1, 35, 24.9},
      {"Булочка з маком", 2, 1, 60, 12.0},       {"Молоко 2,5% 0,9 л", 3, 1, 18, 38.4},
      {"Кефір 1% 0,5 л", 3, 1, 12, 29.9},        {"Сир твердий \"Голландський\"", 3, 1, 4.35, 389.0},
      {"Масло вершкове 82%", 3, 1, 9, 96.5},     {"Йогурт полуничний", 3, 1, 25, 22.7},
      {"Порошок пральний 3 кг", 5, 1, 7, 245.0}, {"Засіб для посуду", 5, 1, 16, 54.3},
      {"Мило господарське", 5, 1, 30, 18.2},     {"Доставка по місту", 6, 2, 0, 100.0},
      {"Пакування подарунка", 6, 2, 0, 35.0},    {"Ряжанка 4%", 3, 1, 8, 31.6},
      {"Сметана 20%", 3, 1, 11, 42.1},           {"Лаваш вірменський", 2, 1, 20, 19.8},
      {"Хліб бородинський", 2, 3, 0, 31.0},      {"Відбілювач", 5, 1, 5, 47.9},
  };
  fb::Transaction tx(db);
  // Prepared once and executed for each row with new parameters; the order of `values` below must
  // match the column list.
  fb::Statement st(tx,
                   "insert into goods (id, tovar_code, name, oid, ttype, amount, price, active)"
                   " values (?, ?, ?, ?, ?, ?, ?, ?)");
  int id = 1;
  for (const Row& r : rows) {
    // The code is a 13-digit number that just fills varchar(13): id 1 gives 2000000000010 and id
    // 18 gives 2000000000180. It needs the 64-bit literal. The last value sets `active` for
    // amounts above 10, so 42 is active and 9 is not.
    const fb::Value values[] = {fb::Value(id),      fb::Value(std::to_string(2000000000000LL + id * 10)),
                                fb::Value(r.name),  fb::Value(r.group),
                                fb::Value(r.type),  fb::Value(r.amount),
                                fb::Value(r.price), fb::Value(r.amount > 10)};
    for (std::size_t i = 0; i < std::size(values); ++i) {
      st.SetParam(i, values[i]);
    }
    st.Execute();
    ++id;
  }
  tx.Commit();
}

// Keys of a tree record and of every record below it.
std::set<std::int64_t> SubtreeKeys(const data::MemTree& tree, int row) {
  const int key = tree.FieldByName(tree.key_field()).index();
  std::set<std::int64_t> keys;
  // A stack of rows still to visit replaces recursion. For group 1 it holds 1, then its children 2
  // and 3, and the result is {1, 2, 3}; a record without children yields just its own key.
  std::vector<int> pending = {row};
  while (!pending.empty()) {
    const int current = pending.back();
    pending.pop_back();
    keys.insert(tree.ValueAt(current, key).AsInt64());
    const std::vector<int>& children = tree.ChildrenOf(current);
    pending.insert(pending.end(), children.begin(), children.end());
  }
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  gui::Application app(argc, argv);
  try {
    fb::PrepareEmbeddedEngine();
    QTemporaryDir temp;
    const bool own = argc < 2;
    const std::string path = own ? (temp.path() + QStringLiteral("/demo.fdb")).toStdString() : argv[1];
    // A file named on the command line is created and filled too when it does not exist yet; an
    // existing one is opened as it is and must already hold both tables.
    const bool create = own || !fs::exists(path);
    fb::ConnectionParams params = Params();
    // The database character set can be chosen only at creation, so it is left out when attaching.
    if (create) {
      params.Set("set_db_charset", "UTF8");
    }
    fb::Attachment db = create ? fb::Attachment::Create(path, params) : fb::Attachment::Attach(path, params);
    if (create) {
      FillDemo(db);
    }
    // Reading and writing go through separate transactions: goods selects in the first and updates
    // in the second, while the groups are only read.
    fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());

    data::SqlDataSet goods("fdsGoods");
    goods.set_transaction(&read);
    goods.set_update_transaction(&write);
    goods.set_auto_commit(true);
    goods.SetSelectSql(
        "select id, tovar_code, name, oid, ttype, amount, price, amount * price as summa, active"
        " from goods order by name");
    goods.SetUpdateTable("GOODS", {"ID"});
    goods.Open();
    const std::pair<const char*, const char*> labels[] = {
        {"ID", "ІД"},          {"TOVAR_CODE", "Код"}, {"NAME", "Назва"}, {"TTYPE", "Тип"},
        {"AMOUNT", "Залишок"}, {"PRICE", "Ціна"},     {"SUMMA", "Сума"}, {"ACTIVE", "Активний"},
    };
    for (const auto& [field, label] : labels) {
      goods.FieldByName(field).set_display_label(label);
    }
    goods.FieldByName("PRICE").set_display_format("#,##0.00");
    goods.FieldByName("SUMMA").set_display_format("#,##0.00");
    // SUMMA is computed by the select and has no column in the table to write to.
    goods.FieldByName("SUMMA").set_read_only(true);
    // The field is hidden but must stay in the select: the group filter below reads it from each
    // record.
    goods.FieldByName("OID").set_visible(false);

    data::SqlDataSet groups_source("fdsGroupTree");
    groups_source.set_transaction(&read);
    groups_source.SetSelectSql("select oid, oparent, oname from groups order by oname");
    groups_source.Open();
    data::MemTree groups("mteGroupTree");
    groups.SetTreeFields("OID", "OPARENT");
    // The copy gives the tree its own records, linked by OID and OPARENT, apart from the dataset
    // they came from.
    groups.CopyFrom(groups_source);
    groups.FieldByName("ONAME").set_display_label("Назва групи");

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Товари — демонстрація таблиці"));
    auto* main_panel = new gui::AlignContainer;
    main_panel->setObjectName(QStringLiteral("pnlMain"));

    gui::TreeModel tree_model(groups);
    auto* tree = new gui::TreeGrid;
    tree->SetTreeModel(&tree_model);
    tree->ShowOnlyFields({QStringLiteral("ONAME")});
    tree->FullExpand();
    tree->SetCellStyler([&groups](int record, int) {
      gui::CellStyle style;
      // Root groups in red.
      if (groups.ParentOf(record) < 0) {
        style.foreground = QColor(Qt::red);
      }
      return style;
    });
    main_panel->AddChild(tree, gui::Align::kLeft, 190);
    main_panel->AddSplitter(gui::Align::kLeft);

    auto* grid_panel = new QWidget;
    auto* grid_layout = new QVBoxLayout(grid_panel);
    grid_layout->setContentsMargins(0, 0, 0, 0);
    grid_layout->setSpacing(0);
    auto* navigator = new gui::NavigatorBar;
    navigator->SetDataSet(&goods, [&goods] { goods.Refresh(); });
    grid_layout->addWidget(navigator);
    gui::DataSetModel goods_model(goods);
    auto* grid = new gui::DataGrid;
    grid->setObjectName(QStringLiteral("grdGoods"));
    grid->SetModel(&goods_model);
    grid_layout->addWidget(grid, 1);
    navigator->SetGrid(grid);
    main_panel->AddChild(grid_panel, gui::Align::kClient);

    const int type_column = grid->ColumnIndex(QStringLiteral("TTYPE"));
    // Keys and items pair up by position: a stored 2 is shown as the second item.
    grid->UpdateColumn(type_column, [](gui::GridColumn& c) {
      c.pick_keys = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
      c.pick_items = {QStringLiteral("Товар"), QStringLiteral("Послуга"), QStringLiteral("Архів")};
    });
    grid->UpdateColumn(grid->ColumnIndex(QStringLiteral("NAME")),
                       [](gui::GridColumn& c) { c.ellipsis = true; });
    grid->SetColumnVisible(grid->ColumnIndex(QStringLiteral("ID")), false);
    grid->SetColumnWidth(grid->ColumnIndex(QStringLiteral("NAME")), 230);
    grid->SetColumnWidth(grid->ColumnIndex(QStringLiteral("TOVAR_CODE")), 110);
    gui::SetupGridMenu(*grid, {});
    grid->SetFilterRowVisible(true);
    grid->SetFooterVisible(true);
    grid->SetOddRowColour(true);
    const int amount_column = grid->ColumnIndex(QStringLiteral("AMOUNT"));
    grid->SetCellStyler([&grid, amount_column](int row, int) {
      gui::CellStyle style;
      // Goods that ran out stand out.
      if (grid->proxy()->Value(row, amount_column).toDouble() <= 0) {
        style.foreground = QColor(0x99, 0x99, 0x99);
      }
      return style;
    });
    // Of the demo rows only the cheese at 389.0 fails this condition.
    grid->SetColumnFilter(grid->ColumnIndex(QStringLiteral("PRICE")), QStringLiteral("<300"));
    // Type ascending first, then price descending within one type.
    grid->SetSortKeys({{type_column, true}, {grid->ColumnIndex(QStringLiteral("PRICE")), false}});

    auto* status = new gui::StatusBar;
    // Drawn once by hand, because the signal connected next reports only later changes.
    status->DrawStatusMessage(grid->RecordCountText());
    QObject::connect(grid, &gui::DataGrid::ShownRowsChanged, status,
                     [status, grid] { status->DrawStatusMessage(grid->RecordCountText()); });
    status->DrawStatusScaner(QStringLiteral("Сканер готовий"));
    status->DrawStatusPercent(70);
    // Slots run in the order they were connected: the connection made inside SetModel passes the
    // new row to the model before this one reads NAME.
    QObject::connect(grid, &gui::DataGrid::CurrentRowChanged, status, [status, &goods](int) {
      status->DrawStatusMessage(QString::fromStdString(goods.FieldByName("NAME").AsString()));
    });

    // Picking a group shows its goods and those of its subgroups.
    std::set<std::int64_t> picked_groups;
    // The handler reads picked_groups at each call, so a new pick only has to replace the set.
    // Filtering stays off until the first pick; with the set still empty no record would pass.
    goods.SetFilterHandler([&picked_groups](data::DataSet& record) {
      return picked_groups.contains(record.FieldByName("OID").AsInteger());
    });
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, grid, [&] {
      if (groups.IsEmpty() || groups.RecNo() < 0) {
        return;
      }
      picked_groups = SubtreeKeys(groups, groups.RecNo());
      goods.SetFiltered(true);
      // The filter may be on already from an earlier pick, and the dataset cannot see that the set
      // changed, so the records are tested again explicitly.
      goods.Refilter();
    });

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(main_panel, 1);
    layout->addWidget(status);
    window.setCentralWidget(central);
    window.resize(1100, 560);
    window.show();
    const int rc = QApplication::exec();
    // Only the temporary database is dropped; a file given by the user stays, even when this run
    // created it.
    if (own) {
      db.Drop();
    }
    return rc;
  } catch (const std::exception& e) {
    std::cerr << "grid_demo: " << e.what() << "\n";
    return 1;
  }
}
