// The incoming delivery's operations over lines and the whole delivery: labels, the supplier fill,
// serial number lists, code corrections and the retiring of goods cards made for a deleted line.
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <cmath>

#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "fb/statement.h"
#include "gui/app/icons.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/keys/hot_keys.h"
#include "warehouse/documents/barcode_correction_dialog.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/documents/serials_dialog.h"
#include "warehouse/labels/label_print_dialog.h"

namespace warehouse {
namespace {

// The print queue options of a whole delivery, in the order of the option dialog.
enum class TQueueOption { kInternalLabels, kChangedPriceTags, kLabelsAndTags, kAllLabels, kAllPriceTags };

// Restores the normal cursor when the work ends, also by an error.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Runs one write in a transaction of its own. The statement is built inside the callback because
// it needs the transaction handed over there, and bind runs before Execute so that the parameters
// are set by then.
void Execute(const std::string& sql, const std::function<void(fb::Statement&)>& bind) {
  common::InOwnTransaction(common::MainHost().fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement statement(transaction, sql);
    bind(statement);
    statement.Execute();
  });
}

}  // namespace

// Adds the delivery's own buttons beside named ones of the common window, then ties in the hot
// key, the serials column and the two hooks that retire a goods card. It must run once: a second
// call would add the buttons and the listener again.
void TfrmDIDelivery::BuildOwnButtons() {
  const auto add = [this](const char* beside, const char* name, const char* hint, const char* text,
                          const char* icon, auto action) {
    // The neighbour is found by its name and only lends its bar. It must exist, since the result
    // is used without a test; the bar then owns the new button as its parent.
    QWidget* bar = Button(beside)->parentWidget();
    auto* button = new QPushButton(gui::ThemeIcon(icon), QString::fromUtf8(text), bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(hint));
    // Before the stretch that ends the bar.
    auto* layout = static_cast<QHBoxLayout*>(bar->layout());
    // With four buttons and the stretch the count is 5, so the new button goes in at index 4 and
    // the stretch moves to 5. Buttons added one after another therefore stand in the order of the
    // calls.
    layout->insertWidget(layout->count() - 1, button);
    connect(button, &QPushButton::clicked, this, action);
    return button;
  };
  add("btnSelectTovar", "btnAddLabel", "Додати етикетку в чергу друку", "Етикетка", "document-print",
      [this] { AddLabel(); });
  add("btnSelectTovar", "btnAddQueue", "Додати етикетки та цінники з накладної в чергу друку", "Черга друку",
      "document-print-preview", [this] { AddQueue(); });
  // Built hidden but fully connected, so showing the button is enough to bring GetPreviousCode
  // into use.
  add("btnSelectTovar", "btnGetBarcode", "Отримати попередній код товару", "Код", "view-barcode", [this] {
    GetPreviousCode();
  })->hide();
  // When the window sits in a parent widget, the click closes that parent; with no parent the
  // window closes itself.
  QPushButton* ok = add("btnSelectTovar", "btnOK", "Застосувати", "Застосувати", "dialog-ok",
                        [this] { parentWidget() != nullptr ? parentWidget()->close() : close(); });
  const common::TMainHost* main = Host();
  // Without a host, or under another application code, the button stays hidden.
  ok->setVisible(main != nullptr && main->AppCodeName() == "app_vesk");
  add("btnCommitDoc", "btnEmptyAll",
      "Сформувати накладну з усіх товарів, котрі привозить обраний постачальник", "Усі товари постачальника",
      "list-add", [this] { FillFromSupplier(); });
  HotKeys().Bind(Qt::CTRL | Qt::Key_G, [this] { RecountLabels(); });
  // The signal gives a column index, which is turned into a field name, so the test still holds
  // when the columns are moved.
  connect(edbContents(), &gui::DataGrid::EllipsisClicked, this, [this](int, int column) {
    if (edbContents()->Column(column).field_name == QStringLiteral("SERIALS")) {
      ShowSerials();
    }
  });

  // A goods card made only for the deleted line (its goods never moved) is retired with it.
  data::SqlDataSet& lines = fdsContents();
  // Retiring takes two steps that share del_tovar_id_. Here the row can still be read, so the
  // goods ID is kept if m_tovar has no row for it; the listener below acts only when the row is
  // really gone. The value -1 means there is nothing to retire.
  lines.before_delete = [this](data::DataSet& dataset) {
    // Cleared first, so an ID left by a delete that did not go through is not taken for the goods
    // of this line.
    del_tovar_id_ = -1;
    const data::Field* tovar = dataset.FindField("TOVAR_ID");
    if (tovar == nullptr || tovar->Value().IsNull()) {
      return;
    }
    fb::Statement moves(common::MainHost().ftrRead(), "select count(*) from m_tovar where tovar_id = :ID");
    moves.SetParam("ID", tovar->Value());
    moves.Execute();
    if (moves.Fetch() && moves.Get(0).AsInt64() == 0) {
      del_tovar_id_ = static_cast<int>(tovar->AsInteger());
    }
  };
  // Other events pass by, and so does a removal whose goods had movements or no ID, because
  // del_tovar_id_ is then -1.
  lines.AddListener([this](const data::DataEvent& event) {
    if (event.kind != data::DataEvent::Kind::kRemoved || del_tovar_id_ <= 0) {
      return;
    }
    // The ID is taken and cleared before the update runs, so neither a further removal nor an
    // error in the update can leave it behind for another line.
    const int retired = std::exchange(del_tovar_id_, -1);
    // Only while no live line and no stock refers to the goods: a failed delete keeps the card, and
    // so does stock that was taken in without a movement. The stock is asked of each code of the card:
    // joined to the codes, the stock view sums up every code of the shop.
    Execute(
        "update r_tovar set ttype = 3 where id = :ID and not exists (select 1 from m_tovar where "
        "tovar_id = :ID) and not exists (select 1 from inc_deliverybody where tovar_id = :ID and "
        "deleted = 0) and not exists (select 1 from c_aggrtovar c where c.tovar_id = :ID and exists "
        "(select 1 from m_tovar_agg a where a.tovar_code = c.tovar_code and a.tovar_amount <> 0))",
        [retired](fb::Statement& update) { update.SetParam("ID", retired); });
  });
}

// Reads a number of the current line. A field that is absent or null gives 0, so callers can cast
// the result without a test of their own.
double TfrmDIDelivery::LineNumber(const char* name) {
  const data::Field* field = fdsContents().FindField(name);
  return field == nullptr || field->Value().IsNull() ? 0 : field->AsFloat();
}

// The text counterpart of LineNumber: an absent or null field gives an empty string.
QString TfrmDIDelivery::LineText(const char* name) {
  const data::Field* field = fdsContents().FindField(name);
  return field == nullptr || field->Value().IsNull() ? QString() : QString::fromStdString(field->AsString());
}

// Tells whether the current header is posted. The value is read only after the dataset proves
// active and not empty and the field proves present; a null flag counts as not posted.
bool TfrmDIDelivery::HeaderPosted() {
  const data::Field* posted = fdsHeaders().FindField("COMMITED");
  return fdsHeaders().Active() && !fdsHeaders().IsEmpty() && posted != nullptr && !posted->Value().IsNull() &&
         posted->AsBoolean();
}

// Makes a delivery header without the user's hand and returns its document ID. The internal
// counterparty is set and its change handled first, then the supplier is located, and only then is
// the header inserted, so the new row starts with both already chosen.
int TfrmDIDelivery::GenerateDelivery(int int_ca, int ext_ca, double course, int currency) {
  SetIntCagent(int_ca);
  IntCagentChanged();
  fdsContragents().Locate("ID", fb::Value(ext_ca));
  data::SqlDataSet& headers = fdsHeaders();
  headers.Insert();
  // The fields below need a row in edit mode, so the row is opened again if Insert did not leave
  // it so.
  if (!headers.IsEditing()) {
    headers.Edit();
  }
  headers.FieldByName("CURRENCY").SetAsInteger(currency);
  // The rate is stored as an exact decimal with four places: 41.2537 becomes 412537 with exponent
  // -4. Rounding matters, because a product a hair below the whole number would lose its last
  // digit if it were cut.
  headers.FieldByName("COURCE").SetValue(fb::Value(fb::Numeric{std::llround(course * 10000), -4}));
  headers.FieldByName("STORAGE").SetAsInteger(Host()->StorageID());
  headers.Post();
  return DocumentID();
}

// Fills a delivery with the goods of the chosen supplier through a database procedure, which needs
// a stored header to work on.
void TfrmDIDelivery::FillFromSupplier() {
  if (ExtCagent() == -1) {
    Refuse(QStringLiteral("Виберіть контрагента щоб сформувати документ."));
  }
  data::SqlDataSet& headers = fdsHeaders();
  // The current header is reused only if it is not posted and has no lines. A draft with even one
  // line is left alone and a new header is made; lines that are not open count as none.
  if (!headers.Active() || headers.IsEmpty() || HeaderPosted() ||
      (fdsContents().Active() && !fdsContents().IsEmpty())) {
    headers.Insert();
    if (headers.IsEditing()) {
      headers.Post();
    }
  }
  // Read after the post, so that a header made just above is the one that gets filled.
  const int id = DocumentID();
  const TWaitCursor wait;
  Execute("execute procedure generate_cagent_delivery(:ID)",
          [id](fb::Statement& fill) { fill.SetParam("ID", id); });
  // The procedure writes the lines past the dataset, so they have to be read again to appear.
  fdsContents().FullRefresh();
}

// Offers a label for the current line. The line only fills in the dialog; what goes to the queue
// is read back from the dialog after it is accepted.
void TfrmDIDelivery::AddLabel() {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  auto& labels = common::SharedDialog<TdlgPrintLabels>(this);
  labels.SetTovarCode(LineText("INT_EAN13"));
  labels.SetTovarName(LineText("NAME"));
  labels.SetTovarPrice(LineNumber("SELL_PRICE"));
  // Only the whole part is offered: an amount of 2.5 gives 2 labels.
  labels.SetTovarAmount(static_cast<int>(LineNumber("AMOUNT")));
  if (labels.exec() != QDialog::Accepted) {
    return;
  }
  Execute("execute procedure addlabel_to_spool(:CODE, :AMOUNT, :PRINT_ID, null)", [&](fb::Statement& spool) {
    spool.SetParam("CODE", labels.TovarCode().toStdString());
    spool.SetParam("AMOUNT", labels.TovarAmount());
    spool.SetParam("PRINT_ID", labels.LabelType());
  });
}

// Queues labels and price tags for the whole delivery. The first three choices leave the selection
// of lines to a procedure, the last two insert a row for each undeleted line directly.
void TfrmDIDelivery::AddQueue() {
  if (!fdsHeaders().Active() || fdsHeaders().IsEmpty()) {
    return;
  }
  auto& options = common::SharedDialog<common::TdlgSelOptions>(this);
  options.SetOptionsTitle(QStringLiteral("Формування черги друку"));
  options.SetOptionsItems(QStringLiteral(
      "\"додати етикетки для товарів з внутрішнім кодом\",\"додати цінники для товарів з зміненою ціною\","
      "\"додати етикетки і цінники\",\"додати етикетки для всіх товарів\",\"додати цінники для всіх "
      "товарів\""));
  options.SetSelectedOption(0);
  if (options.exec() != QDialog::Accepted || options.SelectedOption() < 0) {
    return;
  }
  const int id = DocumentID();
  // Both arguments are switches: 1, 0 asks for labels only, 0, 1 for tags only and 1, 1 for both.
  const auto queue = [id](int labels, int tags) {
    Execute("execute procedure addqueue_to_spool(:ID, :LABELS, :TAGS)", [&](fb::Statement& spool) {
      spool.SetParam("ID", id);
      spool.SetParam("LABELS", labels);
      spool.SetParam("TAGS", tags);
    });
  };
  // The amount is an SQL expression joined into the text, which a parameter could not carry. Pass
  // only fixed text written in the code, as the two calls below do.
  const auto every_line = [id](int print_id, const char* amount) {
    Execute(std::string("insert into s_printing (tovar_code, print_id, amount, price) select int_ean13, "
                        ":PRINT_ID, ") +
                amount + ", sell_price from inc_deliverybody where doc_id = :ID and deleted = 0",
            [&](fb::Statement& insert) {
              insert.SetParam("PRINT_ID", print_id);
              insert.SetParam("ID", id);
            });
  };
  // The chosen index is cast straight to the enum, so the option texts above and the enumerators
  // must keep the same order: index 3 is kAllLabels.
  switch (static_cast<TQueueOption>(options.SelectedOption())) {
    case TQueueOption::kInternalLabels:
      return queue(1, 0);
    case TQueueOption::kChangedPriceTags:
      return queue(0, 1);
    case TQueueOption::kLabelsAndTags:
      return queue(1, 1);
    case TQueueOption::kAllLabels:
      // Labels go by the piece, so an amount of 2.7 queues 2, while the price tags below are
      // queued as one for each line.
      return every_line(1, "trunc(amount)");
    case TQueueOption::kAllPriceTags:
      return every_line(2, "1");
  }
}

// Sets the number of labels on every line: the whole amount, plus the pieces being revalued when
// the selling price has changed. The walk leaves the dataset past its last line.
void TfrmDIDelivery::RecountLabels() {
  data::SqlDataSet& lines = fdsContents();
  if (!lines.Active() || lines.IsEmpty()) {
    return;
  }
  // Settles an edit that is still open before the walk moves the cursor.
  lines.CheckBrowseMode();
  // A posted delivery has written its own price already: compare with the one before it.
  fb::Statement price(Host()->ftrRead(),
                      "select first 1 skip (:SKIP) sell_price from r_prices where tovar_code = :CODE "
                      "order by date_change desc, id desc");
  // With stored prices 30 and then 25, newest first, a draft is compared with 30 and a posted
  // delivery with 25.
  price.SetParam("SKIP", HeaderPosted() ? 1 : 0);
  for (lines.First(); !lines.Eof(); lines.Next()) {
    try {
      price.SetParam("CODE", LineText("INT_EAN13").toStdString());
      price.Execute();
      const bool known = price.Fetch() && !price.IsNull(0);
      const double before = known ? price.Get(0).AsDouble() : 0;
      // The statement is run again for the next line, so its result is closed first.
      price.Close();
      const double amount = std::trunc(LineNumber("AMOUNT"));
      const double revalued = std::trunc(LineNumber("REAPPRISED_GLOB"));
      // Goods with no earlier price count as changed. The small tolerance keeps the rounding of
      // doubles from passing for a new price.
      const bool changed = !known || std::abs(before - LineNumber("SELL_PRICE")) > 1e-9;
      lines.Edit();
      // For 10 pieces with 4 revalued, a changed price gives 14 and an unchanged one 10. A single
      // revalued piece adds nothing, and since fractions are cut above, 1.9 counts as 1.
      lines.FieldByName("PRINT_LABELS")
          .SetAsInteger(static_cast<int>(changed && revalued > 1 ? amount + revalued : amount));
      if (lines.IsEditing()) {
        lines.Post();
      }
    } catch (const std::exception&) {
      // One line that cannot be stored does not stop the others.
      lines.Cancel();
    }
  }
}

// Opens the serial numbers of the current line, which is tied to the dialog by its position ID.
// The lines are refreshed however the dialog is closed.
void TfrmDIDelivery::ShowSerials() {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  auto& serials = common::SharedDialog<TdlgSerials>(this);
  serials.SetDocID(DocumentID());
  serials.SetDocType(kDocumentType);
  // New serial rows carry the line's goods code.
  serials.SetTovarCode(LineText("EXT_EAN13"));
  serials.SetPosID(static_cast<int>(LineNumber("ID")));
  serials.exec();
  fdsContents().Refresh();
}

// Lets the user pick codes for the line's goods and writes both the internal and the external one
// into the line in a single edit.
void TfrmDIDelivery::GetPreviousCode() {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  auto& codes = common::SharedDialog<TdlgCorBarcode>(this);
  codes.SetDelID(static_cast<int>(LineNumber("DELIVERY_ID")));
  codes.SetTovarID(static_cast<int>(LineNumber("TOVAR_ID")));
  if (codes.exec() != QDialog::Accepted) {
    return;
  }
  data::SqlDataSet& lines = fdsContents();
  lines.Edit();
  lines.FieldByName("INT_EAN13").SetAsString(codes.IntCode().toStdString());
  lines.FieldByName("EXT_EAN13").SetAsString(codes.ExtCode().toStdString());
  if (lines.IsEditing()) {
    lines.Post();
  }
}

}  // namespace warehouse
