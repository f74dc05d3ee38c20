/*
 * Sets the prices of up to nine suppliers side by side for the goods of a group and colours the
 * cheapest and the dearest. The choice of suppliers lives in s_settings as numbered rows: the
 * dialog writes it on OK, and the window reads it when it is built. From then on the position in
 * providers_ ties everything together: the first entry fills PROV1, its prices come back in
 * PRICE1, and its name becomes the title of that column. Changing the order of suppliers therefore
 * moves their columns.
 */
#include "warehouse/reports/price_analysis.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

common::TMainHost& Main() {
  return common::MainHost();
}

constexpr common::TFieldLabel kPriceLabels[] = {
    {"TOVAR_ID", "ІД товару", false, 60}, {"TOVAR_NAME", "Назва товару", true, 260},
    {"TOVAR_AMOUNT", "Наявно", true},     {"TOVAR_MIN", "Мін.необхідно", true},
    {"TOVAR_OPT", "Оптимально", true},    {"PRICE1", "Ціна 1", true},
    {"PRICE2", "Ціна 2", true},           {"PRICE3", "Ціна 3", true},
    {"PRICE4", "Ціна 4", true},           {"PRICE5", "Ціна 5", true},
    {"PRICE6", "Ціна 6", true},           {"PRICE7", "Ціна 7", true},
    {"PRICE8", "Ціна 8", true},           {"PRICE9", "Ціна 9", true},
};

const QColor kCheapest(0, 128, 0);
const QColor kDearest(255, 0, 0);

}  // namespace

// --- the supplier choice ------------------------------------------------------------------------------

TdlgSelProviders::TdlgSelProviders(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgSelProviders), QStringLiteral("dlgSelProviders"),
                    parent),
      clb_providers_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Вибрати постачальників прайсів"));
  clb_providers_->setObjectName(QStringLiteral("clbProviders"));
  ContentLayout()->addWidget(clb_providers_, 1);
  FormCreate();
  resize(360, 420);
}

std::vector<int> TdlgSelProviders::StoredProviders() {
  std::vector<int> providers;
  // The position is kept as text in key_comment, so it is cast in order to sort as a number; the
  // id decides between equal positions.
  fb::Statement stored(Main().ftrRead(),
                       "select key_value from s_settings where key_name = 'PRICEANALYZE' "
                       "order by cast(key_comment as integer), id");
  stored.Execute();
  while (stored.Fetch() && providers.size() < kMaxProviders) {
    bool ok = false;
    const int id = QString::fromStdString(stored.Get(0).AsString()).toInt(&ok);
    // A value that is not a number is skipped and the later ones move up: "5", "x", "8" gives 5
    // and 8, so 8 takes the second price column.
    if (ok) {
      providers.push_back(id);
    }
  }
  return providers;
}

void TdlgSelProviders::FormShow() {
  TfrmParentDlg::FormShow();
  // A stored supplier that the query below no longer returns gets no item, so the next OK drops it
  // from the stored choice.
  const std::vector<int> stored = StoredProviders();
  clb_providers_->clear();
  fb::Statement suppliers(
      Main().ftrRead(),
      "select id, coalesce(alias, name) from r_contragents where ctype in (2, 5) and deleted = 0 "
      "order by 2");
  suppliers.Execute();
  while (suppliers.Fetch()) {
    auto* item = new QListWidgetItem(QString::fromStdString(suppliers.Get(1).AsString()), clb_providers_);
    const int id = static_cast<int>(suppliers.Get(0).AsInt64());
    // The id travels with the item, so CheckedProviders does not have to look it up by name.
    item->setData(Qt::UserRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(std::find(stored.begin(), stored.end(), id) != stored.end() ? Qt::Checked
                                                                                    : Qt::Unchecked);
  }
}

// The result follows the list, which is sorted by the shown name, so the price columns come in
// that order and not in the order of ticking.
std::vector<int> TdlgSelProviders::CheckedProviders() const {
  std::vector<int> checked;
  for (int row = 0; row < clb_providers_->count(); ++row) {
    if (clb_providers_->item(row)->checkState() == Qt::Checked) {
      checked.push_back(clb_providers_->item(row)->data(Qt::UserRole).toInt());
    }
  }
  return checked;
}

void TdlgSelProviders::btnOKClick() {
  const std::vector<int> checked = CheckedProviders();
  // Checked before the base handles OK and before the old rows are deleted, so a refused choice
  // leaves the stored one untouched. This relies on RefuseReport not returning.
  if (checked.size() > kMaxProviders) {
    RefuseReport(QStringLiteral("Можна вибрати щонайбільше дев'ять постачальників."));
  }
  TfrmParentDlg::btnOKClick();
  // The delete and the inserts share one transaction, so the old list and its replacement belong
  // together and no other reader meets an empty list in between.
  common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement(transaction, "delete from s_settings where key_name = 'PRICEANALYZE'").Execute();
    fb::Statement insert(
        transaction,
        "insert into s_settings (key_name, key_value, key_comment) values ('PRICEANALYZE', :ID, :POS)");
    for (std::size_t i = 0; i < checked.size(); ++i) {
      insert.SetParam("ID", std::to_string(checked[i]));
      // Positions start at 1, and StoredProviders sorts by them to restore the same order.
      insert.SetParam("POS", std::to_string(i + 1));
      insert.Execute();
    }
  });
}

// --- the analysis -------------------------------------------------------------------------------------

TfrmPriceAnalyze::TfrmPriceAnalyze(QWidget* parent)
    : TfrmReportBase(window_class::kTfrmPriceAnalyze, QStringLiteral("Аналіз цін постачальників"), parent) {
  fds_prices_ =
      &NewDataSet("fdsPriceAnalyze",
                  "select * from get_priceanalyze(:OID, :PROV1, :PROV2, :PROV3, :PROV4, :PROV5, :PROV6, "
                  ":PROV7, :PROV8, :PROV9)");
  prices_ = &NewGrid(*fds_prices_, "egrPriceAnalyze", kPriceLabels);
  QWidget* bar = NewBar({
      {"btnSelProviders", QStringLiteral("Постачальники…"), [this] { SelectProviders(); }},
  });
  // Works out the lowest and highest price of the row anew for every price cell. With 10, 12, none
  // and 15, the 10 turns green, the 15 red and the 12 stays plain. The lowest is tested first, so
  // a lone price, or prices that are all equal, come out green. Rows outside the loaded records
  // and columns other than prices keep the default style.
  prices_->grid->SetCellStyler([this](int row, int column) {
    gui::CellStyle style;
    const QString field = prices_->grid->Column(column).field_name;
    if (!field.startsWith(QLatin1String("PRICE")) || row < 0 || row >= fds_prices_->RecordCount()) {
      return style;
    }
    double lowest = 2147483647;
    double highest = 0;
    for (int k = 1; k <= 9; ++k) {
      const fb::Value& price =
          fds_prices_->ValueAt(row, fds_prices_->FieldByName("PRICE" + std::to_string(k)).index());
      if (!price.IsNull()) {
        lowest = std::min(lowest, price.AsDouble());
        highest = std::max(highest, price.AsDouble());
      }
    }
    const fb::Value& own = fds_prices_->ValueAt(row, fds_prices_->FieldByName(field.toStdString()).index());
    if (own.IsNull()) {
      return style;
    }
    // Comparing doubles for equality works here because the lowest and highest are copies of
    // values read in the same way.
    if (own.AsDouble() == lowest) {
      style.foreground = kCheapest;
    } else if (own.AsDouble() == highest) {
      style.foreground = kDearest;
    }
    return style;
  });
  MainPanel()->AddChild(bar, gui::Align::kTop, 36);
  MainPanel()->AddChild(prices_->grid.get(), gui::Align::kClient);
  // The group id comes through this link; the set is first opened by SetProviders, called from
  // InitChild.
  fds_prices_->SetMaster(&mteGroupTree(), {.open_with_master = false});
  // Read before the form is set up, since ShowProviderColumns, which LoadSettings calls, depends
  // on this list.
  providers_ = TdlgSelProviders::StoredProviders();
  for (int k = 1; k <= TdlgSelProviders::kMaxProviders; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    fds_prices_->SetParam("PROV" + std::to_string(k),
                          i < providers_.size() ? fb::Value(providers_[i]) : fb::Value());
  }
  FormCreate();
}

TfrmPriceAnalyze::~TfrmPriceAnalyze() = default;

void TfrmPriceAnalyze::InitChild() {
  DocumentType = kDocumentType;
  TfrmReportBase::InitChild();
  PrintingDS = fds_prices_;
  // Passes the same list again, for the sake of the opening that SetProviders does.
  SetProviders(providers_);
}

void TfrmPriceAnalyze::LoadSettings() {
  TfrmReportBase::LoadSettings();
  // Must follow the base call, so that titles and visibility fit the present suppliers and not the
  // restored layout.
  ShowProviderColumns();
}

// Opens the set for another choice. It does not touch the column titles itself; that happens in
// LoadSettings.
void TfrmPriceAnalyze::SetProviders(const std::vector<int>& providers) {
  providers_ = providers;
  Reopen(*fds_prices_, [this] {
    // All slots are written, not just the used ones: going from four suppliers to two sets PROV3
    // and PROV4 to null, where they would otherwise keep the former suppliers.
    for (int k = 1; k <= TdlgSelProviders::kMaxProviders; ++k) {
      const std::size_t i = static_cast<std::size_t>(k - 1);
      fds_prices_->SetParam("PROV" + std::to_string(k),
                            i < providers_.size() ? fb::Value(providers_[i]) : fb::Value());
    }
  });
}

// Each price column is titled with its supplier; columns without one are hidden.
void TfrmPriceAnalyze::ShowProviderColumns() {
  gui::DataGrid* grid = prices_->grid.get();
  for (int k = 1; k <= TdlgSelProviders::kMaxProviders; ++k) {
    const int column = grid->ColumnIndex(QStringLiteral("PRICE%1").arg(k));
    if (column < 0) {
      continue;
    }
    const std::size_t i = static_cast<std::size_t>(k - 1);
    if (i >= providers_.size()) {
      grid->SetColumnVisible(column, false);
      continue;
    }
    fb::Statement alias(Main().ftrRead(), "select coalesce(alias, name) from r_contragents where id = :ID");
    alias.SetParam("ID", providers_[i]);
    alias.Execute();
    // A supplier that is no longer found leaves an empty title, but its column stays visible.
    grid->SetColumnTitle(column, alias.Fetch() ? QString::fromStdString(alias.Get(0).AsString()) : QString());
    grid->SetColumnVisible(column, true);
  }
  // The suppliers' names come after the default widths were set; a layout the user saved stays.
  if (FormSettings().Node(grid->objectName().toStdString()).IsNil()) {
    FitColumnTitles(*grid);
  }
}

void TfrmPriceAnalyze::SelectProviders() {
  auto& dialog = common::SharedDialog<TdlgSelProviders>(this);
  if (dialog.exec() == QDialog::Accepted) {
    // Taken from the dialog's list, which still holds its ticks after closing; they are the same
    // ids that OK has just stored.
    SetProviders(dialog.CheckedProviders());
  }
}

}  // namespace warehouse
