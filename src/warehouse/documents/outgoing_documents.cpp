/*
 * Runs the windows of outgoing deliveries and bills, both built on the common stock document
 * window. Each shows two sums of the current document, worked out by OfficialSumsText and renewed
 * as the user moves between documents. The delivery window also keeps a tax summary in step with
 * the period and the internal counterparty, can remember the price given to a customer, and
 * exports tax invoices. An export reads the invoices from the database, writes files into the
 * register folder and then reads the headers again.
 */
#include "warehouse/documents/outgoing_documents.h"

#include <QDate>
#include <QLabel>

#include "common/core/settings/app_settings.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "common/ui/windows/window_classes.h"
#include "data/field.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "warehouse/documents/tax_register_export.h"

namespace warehouse {
namespace {

common::TMainHost& Main() {
  return common::MainHost();
}

QString Money(double value) {
  return QString::number(value, 'f', 2);
}

}  // namespace

// Sums the lines by type: type 1 enters both results, type 2 only the official one and type 3 only
// the real one. Lines of 100, 20 and 30 for types 1, 2 and 3 give 120 official and 130 real.
QString OfficialSumsText(const gui::DataGrid& lines_grid, const char* lines_table, const char* link,
                         int document_id) {
  const int ptype = lines_grid.ColumnIndex(QStringLiteral("PTYPE"));
  // Document 0 means there is none. With the type column missing or hidden no text is given, so
  // the sums show only where the types themselves can be seen.
  if (document_id == 0 || ptype < 0 || !lines_grid.ColumnVisible(ptype)) {
    return QString();
  }
  // Table and column names cannot be parameters, so they are joined into the text. Callers must
  // pass fixed names, as both windows do.
  fb::Statement sums(Main().ftrRead(),
                     std::string("select coalesce(sum(iif(ptype = 1, sll_price * amount, 0)), 0), "
                                 "coalesce(sum(iif(ptype = 2, sll_price * amount, 0)), 0), "
                                 "coalesce(sum(iif(ptype = 3, sll_price * amount, 0)), 0), count(*) from ") +
                         lines_table + " where " + link + " = :ID and deleted = 0");
  sums.SetParam("ID", document_id);
  sums.Execute();
  // An aggregate without grouping returns one row even for no lines, so Fetch needs no test. The
  // count tells a document without lines from one whose sums are zero.
  sums.Fetch();
  if (sums.Get(3).AsInt64() == 0) {
    return QString();
  }
  const double s1 = sums.Get(0).AsDouble();
  const double s2 = sums.Get(1).AsDouble();
  const double s3 = sums.Get(2).AsDouble();
  return QStringLiteral("Офіційна сума: ") + Money(s1 + s2) + QStringLiteral("\nСправжня сума: ") +
         Money(s1 + s3);
}

// --- outgoing deliveries -----------------------------------------------------------------------------

TfrmDODelivery::TfrmDODelivery(QWidget* parent)
    : common::TfrmStockDoc(*common::StockDocKind(common::window_class::kTfrmDODelivery), parent,
                           Creation::kByDescendant) {
  lbl_sums_ = AddBarLabel("btnSelectTovar", "lblSums");
  // Groups posted, undeleted deliveries by customer, and customers without a tax rate are left
  // out. The three parameters are filled by ReopenTaxSummary before each opening.
  fds_tax_summary_.SetSelectSql(
      "select c.id, c.name, c.ipn, sum(d.sll_summ) as sprice, sum(d.pdv) as spdv"
      " from vw_out_delivery d join vw_r_contragents c on c.id = d.ext_contragent"
      " where c.pdv_percent is not null and d.commited = 1 and d.deleted = 0 and d.int_contragent = :INT_CA"
      " and cast(d.doc_date as date) between :START_DATE and :STOP_DATE"
      " group by c.id, c.name, c.ipn order by c.name");
  RegisterDataSet(fds_tax_summary_);
  AddBarButton("btnCommitDoc", "btnImportEZ", "Експорт у системи електронної звітності", "Експорт в ЄР",
               "document-export", [this] { ChooseRegisterExport(); });
  // The stock is shown first, while the line just stored is still the current row; only then are
  // all the lines read again.
  fdsContents().after_post = [this](data::DataSet&) {
    ShowLineRest();
    fdsContents().FullRefresh();
  };
  // The handler already set is copied into the lambda before the assignment replaces it. It runs
  // first, so the sums are worked out after the base window has dealt with the new row.
  fdsHeaders().after_scroll = [this, base = fdsHeaders().after_scroll](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    ShowSums();
  };
  // Posting or taking back moves the stock the status line names.
  fdsHeaders().after_post = [this, base = fdsHeaders().after_post](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    ShowLineRest();
  };
  // Comes after the hooks, the label and the summary dataset are set up, since the base class
  // leaves this call to the descendant.
  FormCreate();
}

void TfrmDODelivery::InitChild() {
  common::TfrmStockDoc::InitChild();
  // This pointer also serves as the sign that the window is open: ReopenTaxSummary does nothing
  // until it is set, so it must come before that call.
  FilteredDS = &fds_tax_summary_;
  ReopenTaxSummary();
  fb::Statement setting(Main().ftrRead(), "select first 1 key_value from s_settings where key_name = :KEY");
  setting.SetParam("KEY", std::string("REMEMBER_CLIENT_PRICE"));
  try {
    setting.Execute();
    // Only the exact texts "1" and "true" switch the feature on. A missing row, a null or another
    // spelling leaves it off.
    RememberClientPrice = setting.Fetch() && !setting.IsNull(0) &&
                          (setting.Get(0).AsString() == "1" || setting.Get(0).AsString() == "true");
  } catch (const std::exception&) {
    // An unreadable setting is a setting not given.
    RememberClientPrice = false;
  }
  ShowSums();
}

void TfrmDODelivery::ReopenTaxSummary() {
  if (FilteredDS != &fds_tax_summary_) {
    return;  // the window is not open yet: InitChild opens it
  }
  const auto date = [](const QDate& day) { return fb::Value(fb::Date{day.year(), day.month(), day.day()}); };
  // The dataset is closed before its parameters change and opened after, so the rows match the new
  // counterparty and period.
  fds_tax_summary_.Close();
  fds_tax_summary_.SetParam("INT_CA", IntCagent());
  fds_tax_summary_.SetParam("START_DATE", date(StartDate()));
  fds_tax_summary_.SetParam("STOP_DATE", date(StopDate()));
  fds_tax_summary_.Open();
}

// The base class takes the new period first; the summary is then opened with it.
void TfrmDODelivery::PeriodChanged() {
  common::TfrmStockDoc::PeriodChanged();
  ReopenTaxSummary();
}

void TfrmDODelivery::IntCagentChanged() {
  common::TfrmStockDoc::IntCagentChanged();
  ReopenTaxSummary();
}

QString TfrmDODelivery::SumsText() {
  return OfficialSumsText(*edbContents(), "out_deliverybody", "delivery_id", DocumentID());
}

void TfrmDODelivery::ShowSums() {
  lbl_sums_->setText(SumsText());
}

// Remembers a selling price for the customer as soon as the field passes its check. The base check
// comes first, so a value it rejects with an error is not remembered.
void TfrmDODelivery::CheckFieldValue(data::Field& field) {
  common::TfrmStockDoc::CheckFieldValue(field);
  if (!RememberClientPrice || field.name() != "SLL_PRICE" || field.Value().IsNull()) {
    return;
  }
  // Matching on goods and customer keeps one row for the pair: a price of 50 followed by 48 leaves
  // only 48. The customer is taken from the current header.
  ExecuteOwn(
      "update or insert into s_reducesystem (priority, price_value, tovar_id, contragent_id) "
      "values (1, :PRICE, :TOVAR, :CAGENT) matching (tovar_id, contragent_id)",
      {{"PRICE", field.Value()},
       {"TOVAR", fdsContents().FieldByName("TOVAR_ID").Value()},
       {"CAGENT", fdsHeaders().FieldByName("EXT_CONTRAGENT").Value()}});
}

// Sends the code and name of the current line's goods to the status line; without a line the old
// message stays.
void TfrmDODelivery::ShowLineRest() {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  Main().DrawStatusRest(LineText("TOVAR_CODE").toStdString(), LineText("TOVAR_NAME").toStdString());
}

// --- the register of tax invoices --------------------------------------------------------------------

std::filesystem::path TfrmDODelivery::RegisterFolder() const {
  // The folder from the settings is used if it is given. Otherwise the register goes beside the
  // settings file of the program, so the export has a place to write even with nothing configured.
  std::string folder;
  if (const common::TAppSettings* settings = Main().CurrentSettings()) {
    folder = settings->BehaviourNode().Node("export").GetStr("TargetDir", "");
  }
  const std::filesystem::path base =
      folder.empty() ? Main().IniFileName().parent_path() : std::filesystem::path(folder);
  return base / "ЄРПН";
}

// Sets the window's own period to the whole month of the given day. The export does not set it
// back afterwards, so the window stays on that month.
void TfrmDODelivery::SetMonth(const QDate& day) {
  const QDate first(day.year(), day.month(), 1);
  SetStartDate(first);
  // Going to the next month and one day back finds the last day for months of any length: from 1
  // February 2024 it gives 29 February.
  SetStopDate(first.addMonths(1).addDays(-1));
}

void TfrmDODelivery::ChooseRegisterExport() {
  auto& options = common::SharedDialog<common::TdlgSelOptions>(this);
  options.SetOptionsTitle(QStringLiteral("Виберіть документи для експорту"));
  options.SetOptionsItems(
      QStringLiteral("\"Невідправлені накладні за поточний місяць\",\"Звіти за попередній місяць\","
                     "\"Уточнені звіти за попередній місяць\",\"Поточна накладна\""));
  options.SetSelectedOption(0);
  if (options.exec() != QDialog::Accepted || options.SelectedOption() < 0) {
    return;
  }
  // The index is cast directly, so the texts above must stay in the order of TRegisterExport.
  const int written = ExportToRegister(static_cast<TRegisterExport>(options.SelectedOption()));
  Main().DrawStatusMessage(QStringLiteral("Експортовано файлів: %1 у папку %2")
                               .arg(written)
                               .arg(QString::fromStdString(RegisterFolder().string())));
}

// Exports one delivery in a fixed order: read, write the file, mark as sent. If reading or writing
// throws, the mark is not set and the delivery remains among the unsent. It has no false result; a
// failure leaves as an exception.
bool TfrmDODelivery::ExportDelivery(int delivery_id) {
  const TTaxInvoice invoice = common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
    return ReadTaxInvoice(transaction, delivery_id);
  });
  WriteTaxInvoice(RegisterFolder(), invoice);
  // Marked only once its file is written.
  ExecuteOwn("update out_delivery set edrpn_sent = 1 where id = :ID", {{"ID", fb::Value(delivery_id)}});
  return true;
}

// Writes the register of one month, taken from the start of the window's period, so SetMonth has
// to run first. It counts as one however many invoices it holds, and it does not set edrpn_sent.
int TfrmDODelivery::ExportMonthReport(bool correcting) {
  const QDate month = StartDate();
  const std::vector<TTaxInvoice> invoices =
      common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
        std::vector<TTaxInvoice> read;
        for (const int id : RegisterDeliveries(transaction, IntCagent(), month.year(), month.month())) {
          read.push_back(ReadTaxInvoice(transaction, id));
        }
        return read;
      });
  WriteTaxRegister(RegisterFolder(), month.year(), month.month(), correcting, invoices);
  return 1;
}

int TfrmDODelivery::ExportToRegister(TRegisterExport what) {
  int written = 0;
  switch (what) {
    case TRegisterExport::kUnsentOfMonth: {
      SetMonth(QDate::currentDate());
      fdsContragents().Locate("ID", fb::Value(-1));
      // The IDs are collected before the first export, because ExportDelivery changes edrpn_sent,
      // the very column this query selects by.
      std::vector<int> unsent;
      fb::Statement ids(Main().ftrRead(),
                        "select id from out_delivery where int_contragent = :INT_CA and edrpn_incl = 1 and "
                        "commited = 1 and edrpn_sent = 0 and deleted = 0 and cast(doc_date as date) between "
                        ":START_DATE and :STOP_DATE order by doc_date, id");
      ids.SetParam("INT_CA", IntCagent());
      ids.SetParam("START_DATE", fb::Date{StartDate().year(), StartDate().month(), StartDate().day()});
      ids.SetParam("STOP_DATE", fb::Date{StopDate().year(), StopDate().month(), StopDate().day()});
      ids.Execute();
      while (ids.Fetch()) {
        unsent.push_back(static_cast<int>(ids.Get(0).AsInt64()));
      }
      for (const int id : unsent) {
        // An error ends the loop, but deliveries exported before it are already marked, so the
        // next run goes on with the rest.
        written += ExportDelivery(id) ? 1 : 0;
      }
      break;
    }
    case TRegisterExport::kMonthReport:
    case TRegisterExport::kCorrectingReport:
      // On 31 March this gives the last day of February. SetMonth uses only the year and month, so
      // the shorter month does no harm.
      SetMonth(QDate::currentDate().addMonths(-1));
      written = ExportMonthReport(what == TRegisterExport::kCorrectingReport);
      break;
    case TRegisterExport::kCurrent:
      // Without a current document nothing is written, and the headers need no new reading.
      if (DocumentID() == 0) {
        return 0;
      }
      written = ExportDelivery(DocumentID()) ? 1 : 0;
      break;
  }
  // The sent marks were written past the dataset, so the headers are read again to show them.
  fdsHeaders().FullRefresh();
  return written;
}

// --- bills -------------------------------------------------------------------------------------------

TfrmDOBill::TfrmDOBill(QWidget* parent)
    : common::TfrmStockDoc(*common::StockDocKind(common::window_class::kTfrmDOBill), parent,
                           Creation::kByDescendant) {
  lbl_sums_ = AddBarLabel("btnSelectTovar", "lblSums");
  fdsHeaders().after_scroll = [this, base = fdsHeaders().after_scroll](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    ShowSums();
  };
  // Storing a line can change the sums without any move between headers, so they are renewed here
  // as well as on scrolling.
  fdsContents().after_post = [this, base = fdsContents().after_post](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    ShowSums();
  };
  FormCreate();
}

void TfrmDOBill::ShowSums() {
  lbl_sums_->setText(OfficialSumsText(*edbContents(), "out_billbody", "bill_id", DocumentID()));
}

// Gives the label its first text once the base class has set up the window, without waiting for a
// scroll or a stored line.
void TfrmDOBill::InitChild() {
  common::TfrmStockDoc::InitChild();
  ShowSums();
}

}  // namespace warehouse
