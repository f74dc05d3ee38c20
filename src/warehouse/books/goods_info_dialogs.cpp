/*
 * Shows supplier prices of one goods item in one dialog, and lets the user edit its supplier
 * articles and names in another. The constructors only build widgets and set SQL; the caller then
 * passes the item through SetTovarID, which binds the id, opens the query, labels the fields and,
 * on the first call, gives the grid its model. Both dialogs repeat this path for each new item, so
 * they can be reused. The price dialog closes its query when it is left, and the next SetTovarID
 * opens it again.
 */
#include "warehouse/books/goods_info_dialogs.h"

#include <QLabel>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/screens.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/navigator_bar.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr common::TFieldLabel kPriceLabels[] = {
    {"CAGENT_ID", "ІД постачальника", false}, {"CAGENT_NAME", "Постачальник", true, 200},
    {"POS_DATE", "Дата прайсу", true, 120},   {"POS_PRICE1", "Ціна 1", true},
    {"POS_PRICE2", "Ціна 2", true},           {"POS_PRICE3", "Ціна 3", true},
    {"POS_NOTE", "Примітка", true, 200},
};

constexpr common::TFieldLabel kArticleLabels[] = {
    {"ID", "Ідентифікатор", false},
    {"ARTICLE", "Артикул", true, 150},
    {"CAGENT_ID", "ІД постачальника", false},
    {"ALIAS", "Постачальник", true, 150},
    {"TOVAR_ID", "ІД товару", false},
    {"NAME", "Назва товару", false},
    {"SEC_NAME", "Додаткова назва", false},
    {"TOVAR_EXTNAME", "Назва у постачальника", true, 250},
    {"TOVAR_EXTEAN13", "Код у постачальника", true, 120},
};

// Share of the monitor the price list takes.
constexpr int kScreenPercent = 80;

// The label belongs to its parent widget by Qt's rules, so the dialogs keep a plain pointer to it
// and must not delete it.
QLabel* NamePanel(QWidget* parent) {
  auto* panel = new QLabel(parent);
  panel->setObjectName(QStringLiteral("pnlTovarName"));
  QFont font(QStringLiteral("Tahoma"));
  // The size is in pixels, not points, so it does not follow the screen's font resolution.
  font.setPixelSize(16);
  panel->setFont(font);
  return panel;
}

}  // namespace

// --- supplier prices ------------------------------------------------------------------------------

TdlgPosPriceInfo::TdlgPosPriceInfo(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgPosPriceInfo), QStringLiteral("dlgPosPriceInfo"),
                            parent),
      model_(std::make_unique<gui::DataSetModel>(fds_prices_)),
      grid_(std::make_unique<gui::DataGrid>(this)),
      pnl_tovar_name_(NamePanel(this)) {
  setWindowTitle(QStringLiteral("Інформація про рух позиції"));
  grid_->setObjectName(QStringLiteral("grdPosPriceInfo"));
  ContentLayout()->addWidget(pnl_tovar_name_);
  ContentLayout()->addWidget(grid_.get(), 1);
  fds_prices_.SetSelectSql(
      "select cagent_id, cagent_name, pos_date, pos_price1, pos_price2, pos_price3, pos_note "
      "from get_pospriceinfo(:TOVAR_ID)");
  RegisterDataSet(fds_prices_);
  FormCreate();
  grid_->SetReadOnly(true);
}

// Defined here and not in the header, because the unique_ptr members need the complete grid and
// model types to delete them.
TdlgPosPriceInfo::~TdlgPosPriceInfo() = default;

// Switches the dialog to another item. The query is closed first if it is open, so that the new
// TOVAR_ID is bound before the next Open and the rows are those of the new item.
void TdlgPosPriceInfo::SetTovarID(int id) {
  tovar_id_ = id;
  if (fds_prices_.Active()) {
    fds_prices_.Close();
  }
  fds_prices_.SetParam("TOVAR_ID", id);
  fds_prices_.Open();
  common::ApplyFieldLabels(fds_prices_, kPriceLabels);
  // Only the first call finds the grid without a model; later calls keep it, since the model was
  // built on the same dataset that is reopened here.
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  LoadSettings();
}

void TdlgPosPriceInfo::SetTovarName(const QString& name) {
  tovar_name_ = name;
  // The blanks only indent the caption; tovar_name_ keeps the name without them, so TovarName
  // returns it as it was given.
  pnl_tovar_name_->setText(QStringLiteral("     ") + name);
}

void TdlgPosPriceInfo::FormShow() {
  common::TfrmParentDlg::FormShow();
  // Without a main window there is no monitor number to size by, and the dialog keeps the size it
  // has.
  if (const common::TMainHost* main = Host()) {
    gui::SizeToScreen(this, main->MonitorNumber(), kScreenPercent);
  }
}

// OK and reject both end by leaving the query closed. SetTovarID checks Active() before closing,
// so it works after either of them.
void TdlgPosPriceInfo::btnOKClick() {
  common::TfrmParentDlg::btnOKClick();
  fds_prices_.Close();
}

void TdlgPosPriceInfo::reject() {
  fds_prices_.Close();
  common::TfrmParentDlg::reject();
}

// The key is the grid's object name from the constructor and the labels are those SetTovarID
// applies; change them together.
void TdlgPosPriceInfo::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  AddFieldLabelDefaults(form_node, "grdPosPriceInfo", kPriceLabels);
}

// --- supplier articles ----------------------------------------------------------------------------

TdlgTovarArticles::TdlgTovarArticles(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgTovarArticles),
                            QStringLiteral("dlgTovarArticles"), parent),
      model_(std::make_unique<gui::DataSetModel>(fds_articles_)),
      grid_(std::make_unique<gui::DataGrid>(this)),
      pnl_tovar_name_(NamePanel(this)) {
  setWindowTitle(QStringLiteral("Артикули і назви товару у постачальників"));
  grid_->setObjectName(QStringLiteral("grdArticles"));
  auto* navigator = new gui::NavigatorBar(this);
  navigator->setObjectName(QStringLiteral("navArticles"));
  // There is no edit or refresh button here: the set is limited to insert, delete, post and
  // cancel.
  navigator->SetVisibleButtons({gui::NavigatorBar::Button::kInsert, gui::NavigatorBar::Button::kDelete,
                                gui::NavigatorBar::Button::kPost, gui::NavigatorBar::Button::kCancel});
  navigator->SetDataSet(&fds_articles_);
  navigator->SetGrid(grid_.get());
  ContentLayout()->addWidget(pnl_tovar_name_);
  ContentLayout()->addWidget(navigator);
  ContentLayout()->addWidget(grid_.get(), 1);
  // The text ends in a blank so that a where clause can be added directly. The left joins keep an
  // article row in the list even when its supplier or goods item is not found.
  const std::string columns =
      "select a.id, a.article, a.cagent_id, c.alias, a.tovar_id, t.name, t.sec_name, a.tovar_extname, "
      "a.tovar_extean13 from cr_tovar_articles a left join r_contragents c on c.id = a.cagent_id "
      "left join r_tovar t on t.id = a.tovar_id ";
  fds_articles_.SetSelectSql(columns + "where a.tovar_id = :TOVAR_ID order by a.id");
  // Rereads one row by its own id, with the joined supplier and goods names that the insert and
  // update statements do not write.
  fds_articles_.SetRefreshSql(columns + "where a.id = :ID");
  fds_articles_.SetInsertSql(
      "insert into cr_tovar_articles (id, article, cagent_id, tovar_id, tovar_extname, tovar_extean13) "
      "values (:ID, :ARTICLE, :CAGENT_ID, :TOVAR_ID, :TOVAR_EXTNAME, :TOVAR_EXTEAN13)");
  fds_articles_.SetUpdateSql(
      "update cr_tovar_articles set article = :ARTICLE, cagent_id = :CAGENT_ID, tovar_id = :TOVAR_ID, "
      "tovar_extname = :TOVAR_EXTNAME, tovar_extean13 = :TOVAR_EXTEAN13 where id = :OLD_ID");
  fds_articles_.SetDeleteSql("delete from cr_tovar_articles where id = :OLD_ID");
  fds_articles_.SetGenerator("ID", "GEN_CR_TOVAR_ARTICLES_ID", data::GeneratorApply::kOnPost);
  fds_articles_.set_auto_commit(true);
  // The insert statement needs TOVAR_ID, so a new row gets the id of the item the dialog was last
  // given by SetTovarID.
  fds_articles_.on_new_record = [this](data::DataSet& dataset) {
    dataset.FieldByName("TOVAR_ID").SetAsInteger(tovar_id_);
  };
  RegisterDataSet(fds_articles_);
  FormCreate();
  resize(760, 420);
}

TdlgTovarArticles::~TdlgTovarArticles() = default;

void TdlgTovarArticles::SetTovarID(int id) {
  tovar_id_ = id;
  if (fds_articles_.Active()) {
    fds_articles_.Close();
  }
  fds_articles_.SetParam("TOVAR_ID", id);
  fds_articles_.Open();
  common::ApplyFieldLabels(fds_articles_, kArticleLabels);
  // These come from the joined tables and no write statement here names them, so an edit in them
  // would not be stored.
  for (const char* name : {"ALIAS", "NAME", "SEC_NAME"}) {
    fds_articles_.FieldByName(name).set_read_only(true);
  }
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  LoadSettings();
  // Comes after the model is attached and the settings are loaded, because the column is looked up
  // in the grid as it stands then.
  FillSuppliers();
}

// The supplier is chosen by name in its id column.
void TdlgTovarArticles::FillSuppliers() {
  const int column = grid_->ColumnIndex(QStringLiteral("CAGENT_ID"));
  // A grid without the column, or a dialog without a host to read through, simply gets no pick
  // list.
  if (column < 0 || Host() == nullptr) {
    return;
  }
  QStringList keys;
  QStringList names;
  fb::Statement suppliers(
      Host()->ftrRead(),
      "select id, alias from r_contragents where ctype in (2, 5) and deleted = 0 order by alias");
  suppliers.Execute();
  while (suppliers.Fetch()) {
    keys << QString::number(suppliers.Get(0).AsInt64());
    // The two lists are matched by position, so a supplier with a null alias still adds an empty
    // name; skipping it would shift every later name to a wrong id.
    names << QString::fromStdString(suppliers.IsNull(1) ? std::string() : suppliers.Get(1).AsString());
  }
  grid_->UpdateColumn(column, [&](gui::GridColumn& c) {
    c.pick_keys = keys;
    c.pick_items = names;
  });
}

void TdlgTovarArticles::SetTovarName(const QString& name) {
  pnl_tovar_name_->setText(QStringLiteral("    ") + name);
}

void TdlgTovarArticles::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  AddFieldLabelDefaults(form_node, "grdArticles", kArticleLabels);
}

}  // namespace warehouse
