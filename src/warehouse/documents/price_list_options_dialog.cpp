/*
 * Builds the settings dialog for the optimal price list and keeps its choices in s_settings.
 * LoadProviders fills the supplier list and ticks the suppliers stored earlier; provider_columns_
 * runs parallel to the list rows, one price column per row, so the two must change together.
 * Typing a mark-up or picking a supplier sets price_method_, and btnOKClick goes by that value to
 * call StoreMarkups or StoreProviders. Each of these replaces the rows of its own key and leaves
 * the rows of the other key alone.
 */
#include "warehouse/documents/price_list_options_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "common/core/program/abort.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kMarkupColumns = 3;

// The starting "0" lets a mark-up the user never touched pass the whole-number check in
// btnOKClick. Nothing limits typing here, so the text has to be converted and checked where it is
// used.
QLineEdit* NumberEdit(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(QStringLiteral("0"), parent);
  edit->setObjectName(name);
  return edit;
}

}  // namespace

TdlgGenPrice::TdlgGenPrice(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgGenPrice), QStringLiteral("dlgGenPrice"),
                            parent),
      clb_providers_(new QListWidget(this)),
      edt_sel_price_column_(NumberEdit(this, QStringLiteral("edtSelPriceColumn"))) {
  setWindowTitle(QStringLiteral("Формування оптимального прайсу"));
  clb_providers_->setObjectName(QStringLiteral("clbProviders"));
  auto* lists = new QGroupBox(QStringLiteral("На основі прайс-листів"), this);
  auto* list_rows = new QVBoxLayout(lists);
  auto* providers_label = new QLabel(QStringLiteral("&Постачальники"), lists);
  providers_label->setBuddy(clb_providers_);
  list_rows->addWidget(providers_label);
  list_rows->addWidget(clb_providers_, 1);
  auto* column_row = new QFormLayout;
  column_row->addRow(QStringLiteral("&Аналізувати колонку"), edt_sel_price_column_);
  list_rows->addLayout(column_row);

  auto* deliveries = new QGroupBox(QStringLiteral("На основі прихідних накладних"), this);
  auto* markups = new QFormLayout(deliveries);
  const QString titles[kMarkupColumns] = {QStringLiteral("Націнка для &першого стовпчика"),
                                          QStringLiteral("Націнка для &другого стовпчика"),
                                          QStringLiteral("Націнка для &третього стовпчика")};
  for (int i = 0; i < kMarkupColumns; ++i) {
    // Object names count from 1 while edt_add_ counts from 0: edtAdd1 is edt_add_[0].
    edt_add_.push_back(NumberEdit(deliveries, QStringLiteral("edtAdd%1").arg(i + 1)));
    markups->addRow(titles[i], edt_add_.back());
    // textEdited reports typing only, not setText, so filling a field from code leaves the method
    // as it was.
    connect(edt_add_.back(), &QLineEdit::textEdited, this, [this] { price_method_ = kByDeliveries; });
  }
  auto* groups = new QHBoxLayout;
  groups->addWidget(lists, 1);
  groups->addWidget(deliveries, 1);
  ContentLayout()->addLayout(groups, 1);

  connect(edt_sel_price_column_, &QLineEdit::textEdited, this, [this](const QString& text) {
    price_method_ = kByDeliveries;
    // The edited column belongs to the supplier shown.
    bool ok = false;
    // Text that is not a whole number leaves the column as it was: clearing a 3 and typing 5
    // passes through an empty text, which keeps 3, and then stores 5.
    const int column = text.toInt(&ok);
    const int row = clb_providers_->currentRow();
    if (ok && row >= 0 && row < static_cast<int>(provider_columns_.size())) {
      provider_columns_[row] = column;
    }
  });
  connect(clb_providers_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { SelectProvider(clb_providers_->row(item)); });
  FormCreate();
  LoadProviders();
  resize(640, 380);
}

// Called once, from the constructor. Without a host there is no database to read, and the list
// stays empty.
void TdlgGenPrice::LoadProviders() {
  common::TMainHost* main = Host();
  if (main == nullptr) {
    return;
  }
  fb::Statement suppliers(main->ftrRead(),
                          "select id, alias from r_contragents where ctype in (2, 5) order by alias");
  suppliers.Execute();
  while (suppliers.Fetch()) {
    auto* item = new QListWidgetItem(
        QString::fromStdString(suppliers.IsNull(1) ? std::string() : suppliers.Get(1).AsString()),
        clb_providers_);
    item->setData(Qt::UserRole, static_cast<int>(suppliers.Get(0).AsInt64()));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // Column 1 is the default for each supplier. This has to follow the first loop, because only
  // then does count() give the final number of rows.
  provider_columns_.assign(clb_providers_->count(), 1);
  fb::Statement stored(main->ftrRead(),
                       "select key_value, key_comment from s_settings where key_name = 'PRICEPROVIDER'");
  stored.Execute();
  while (stored.Fetch()) {
    for (int row = 0; row < clb_providers_->count(); ++row) {
      QListWidgetItem* item = clb_providers_->item(row);
      // Ids are compared as text, because key_value holds the id as a string: supplier 12 matches
      // "12". A stored id without a row in the list ticks nothing.
      if (QString::number(item->data(Qt::UserRole).toInt()) !=
          QString::fromStdString(stored.Get(0).AsString())) {
        continue;
      }
      // The tick does not depend on the column: if the comment is not a whole number, the supplier
      // is still ticked and keeps column 1.
      item->setCheckState(Qt::Checked);
      bool ok = false;
      const int column = QString::fromStdString(stored.Get(1).AsString()).toInt(&ok);
      if (!stored.IsNull(1) && ok) {
        provider_columns_[row] = column;
      }
    }
  }
  price_method_ = kNothingChosen;
}

// The row becomes current before its column is shown, since later typing goes to the entry of the
// current row. setText does not emit textEdited, so showing the column does not run the typing
// handler. A row outside provider_columns_ changes nothing, not even the method.
void TdlgGenPrice::SelectProvider(int row) {
  if (row < 0 || row >= static_cast<int>(provider_columns_.size())) {
    return;
  }
  clb_providers_->setCurrentRow(row);
  edt_sel_price_column_->setText(QString::number(provider_columns_[row]));
  price_method_ = kByPriceLists;
}

void TdlgGenPrice::btnOKClick() {
  common::TfrmParentDlg::btnOKClick();
  if (price_method_ == kByDeliveries) {
    // Checked before anything is deleted, so that a typing error keeps the stored mark-ups.
    std::vector<int> markups;
    for (QLineEdit* edit : edt_add_) {
      bool ok = false;
      // Spaces around the number are accepted, so " 15 " gives 15, while an empty text or "15%"
      // fails. toInt gives 0 on failure, so the loop relies on ShowErrorAndAbort not returning.
      markups.push_back(edit->text().trimmed().toInt(&ok));
      if (!ok) {
        edit->setFocus();
        common::ShowErrorAndAbort(
            [](const std::string& text) { gui::CurrentPrompter().ShowError(QString::fromStdString(text)); },
            "Націнка має бути цілим числом: \"" + edit->text().toStdString() + "\"");
      }
    }
    StoreMarkups(markups);
  } else if (price_method_ == kByPriceLists) {
    StoreProviders();
  }
}

// The mark-up goes to key_value and the column, counted from 1, to key_comment: {10, 15, 20}
// becomes ("10", "1"), ("15", "2") and ("20", "3"). The delete belongs in the same transaction as
// the inserts, so that old and new rows change places together.
void TdlgGenPrice::StoreMarkups(const std::vector<int>& markups) {
  common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement(transaction, "delete from s_settings where key_name = 'PRICEADDIT'").Execute();
    fb::Statement insert(transaction,
                         "insert into s_settings (key_name, key_value, key_comment) "
                         "values ('PRICEADDIT', :VALUE, :COLUMN)");
    for (std::size_t i = 0; i < markups.size(); ++i) {
      insert.SetParam("VALUE", std::to_string(markups[i]));
      insert.SetParam("COLUMN", std::to_string(i + 1));
      insert.Execute();
    }
  });
}

// Only ticked suppliers are written, so an unticked one loses its column and starts at 1 when the
// dialog is next built. Supplier 12 with column 3 becomes ("12", "3"), the form LoadProviders
// reads back. With nothing ticked, only the delete takes effect.
void TdlgGenPrice::StoreProviders() {
  common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement(transaction, "delete from s_settings where key_name = 'PRICEPROVIDER'").Execute();
    fb::Statement insert(transaction,
                         "insert into s_settings (key_name, key_value, key_comment) "
                         "values ('PRICEPROVIDER', :VALUE, :COLUMN)");
    for (int row = 0; row < clb_providers_->count(); ++row) {
      const QListWidgetItem* item = clb_providers_->item(row);
      if (item->checkState() != Qt::Checked) {
        continue;
      }
      insert.SetParam("VALUE", std::to_string(item->data(Qt::UserRole).toInt()));
      insert.SetParam("COLUMN", std::to_string(provider_columns_[row]));
      insert.Execute();
    }
  });
}

}  // namespace warehouse
