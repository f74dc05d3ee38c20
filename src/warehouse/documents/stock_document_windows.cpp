/*
 * Chooses the window class for a stock document and implements two of those windows, sales checks
 * and transfers. Both build on the general stock document: the constructor adds data sets, buttons
 * and handlers, then calls FormCreate. In the checks window each header scroll copies the fiscal
 * data of the current check into records owned by the main window. In the transfers window new
 * acts get their sender and receiver defaults, and label rows are queued directly in the database.
 */
#include "warehouse/documents/stock_document_windows.h"

#include <QLabel>
#include <QPushButton>

#include "common/core/sql/own_transaction.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_classes.h"
#include "data/field.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/keys/hot_keys.h"
#include "kelvarn/fiscal_params.h"
#include "kelvarn/kelvarn_settings.h"

namespace warehouse {
namespace {

common::TfrmParentMain& Main() {
  return *common::ParentMainForm();
}

}  // namespace

// The windows are created without a parent, so the caller takes them over.
QWidget* CreateStockDocWindow(std::string_view class_name) {
  if (class_name == common::window_class::kTfrmDODelivery) {
    return new TfrmDODelivery;
  }
  if (class_name == common::window_class::kTfrmDOCheck) {
    return new TfrmDOCheck;
  }
  if (class_name == common::window_class::kTfrmDIRevision) {
    return new TfrmDIRevision;
  }
  if (class_name == common::window_class::kTfrmDIPrices) {
    return new TfrmDIPrices;
  }
  if (class_name == common::window_class::kTfrmDIOrders) {
    return new TfrmDIOrders;
  }
  if (class_name == common::window_class::kTfrmDOOrders) {
    return new TfrmDOOrders;
  }
  if (class_name == common::window_class::kTfrmDIMove) {
    return new TfrmDIMove;
  }
  if (class_name == common::window_class::kTfrmDOBill) {
    return new TfrmDOBill;
  }
  // The general window comes last on purpose. Classes with their own window are registered as
  // kinds too, since their constructors look themselves up there, so testing this first would give
  // them the plain window. An unknown name yields null.
  const common::TStockDocKind* kind = common::StockDocKind(class_name);
  return kind == nullptr ? nullptr : new common::TfrmStockDoc(*kind);
}

// --- sales checks ------------------------------------------------------------------------------------

TfrmDOCheck::TfrmDOCheck(QWidget* parent)
    : common::TfrmStockDoc(*common::StockDocKind(common::window_class::kTfrmDOCheck), parent,
                           Creation::kByDescendant) {
  fds_cash_report_.SetSelectSql(
      "select tovar_id, tovar_code, tovar_name, tovar_price, tovar_amount, tovar_summ, tovar_storage"
      " from get_cashreport_union(0, 0, null)");
  RegisterDataSet(fds_cash_report_);
  // The previous handler is copied into the capture before it is replaced, so the base's work
  // still runs, and the lines are read again after it.
  fdsHeaders().after_post = [this, base = fdsHeaders().after_post](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    fdsContents().FullRefresh();
  };
  // UpdateFiscalRecords may throw for a check whose fiscal document is not found; the exception
  // then leaves through this handler to the code that moved the cursor.
  fdsHeaders().after_scroll = [this, base = fdsHeaders().after_scroll](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    UpdateFiscalRecords();
  };
  FormCreate();
}

void TfrmDOCheck::InitChild() {
  common::TfrmStockDoc::InitChild();
  // FilteredDS points at a member of this window, so the pointer is good only as long as the
  // window lives.
  FilteredDS = &fds_cash_report_;
  fds_cash_report_.Open();
}

void TfrmDOCheck::UpdateFiscalRecords() {
  kelvarn::TFiscalReceiptParams& receipt = Main().FiscalReceiptParams;
  kelvarn::TPRROStatus& status = Main().PRROStatus;
  const data::SqlDataSet& check = fdsHeaders();
  // A closed or empty data set, a select without the field and a null number all lead to the same
  // branch, which marks both records as not available.
  const data::Field* number = check.Active() && !check.IsEmpty() ? check.FindField("ORDERTAXNUM") : nullptr;
  if (number == nullptr || number->Value().IsNull()) {
    receipt.Available = false;
    receipt.FiscalNumber.clear();
    receipt.FiscalDate = 0;
    receipt.FiscalTime = 0;
    receipt.Summ = 0;
    receipt.CheckURL.clear();
    status.ActiveShiftID = 0;
    status.ActiveShiftStatus = 0;
    status.ActiveShiftCachier.clear();
    status.IsActiveShift = false;
    status.Available = false;
    return;
  }
  fb::Statement fiscal(Main().ftrRead(),
                       "select first 1 d.shift_id, r.cashregisternum, r.orgnm, s.cashier, s.shift_start, "
                       "s.shift_end from rro_docs d join r_rro r on r.id = d.rro_id "
                       "join rro_shifts s on s.id = d.shift_id where d.ordertaxnum = :NUMBER");
  // The joins are inner ones, so a document whose cash register or shift row is missing counts as
  // not found too.
  fiscal.SetParam("NUMBER", number->Value());
  fiscal.Execute();
  if (!fiscal.Fetch()) {
    // Both records keep what they had.
    throw std::runtime_error("Фіскальний документ " + number->AsString() + " не знайдено.");
  }
  // Turns a null column into an empty string, so the text fields can be assigned without further
  // tests.
  const auto text = [&](std::size_t column) {
    return fiscal.IsNull(column) ? std::string() : fiscal.Get(column).AsString();
  };
  status.OrgName = text(2);
  status.FiscalNum = text(1);
  status.ActiveShiftID = fiscal.IsNull(0) ? 0 : static_cast<int>(fiscal.Get(0).AsInt64());
  // Column 5 is shift_end: a shift without an end gives 2, a shift that has ended gives 1.
  status.ActiveShiftStatus = fiscal.IsNull(5) ? 2 : 1;
  status.ActiveShiftCachier = text(3);
  status.ActiveShiftStarted = fiscal.IsNull(4) ? 0 : data::ToDateTime(fiscal.Get(4));
  status.IsActiveShift = true;
  receipt.Available = true;
  receipt.FiscalNumber = number->AsString();
  // The check's own date, time and sum: the copy shows what the cash desk printed.
  receipt.FiscalDate = data::ToDateTime(check.FieldByName("DOC_DATE").Value());
  const fb::Value& time = check.FieldByName("DOC_TIME").Value();
  receipt.FiscalTime = time.IsNull() ? 0 : data::ToDateTime(time);
  const fb::Value& summ = check.FieldByName("SLL_SUMM").Value();
  receipt.Summ = summ.IsNull() ? 0 : summ.AsDouble();
  // An address template from the settings wins, and the default is used when that is empty. This
  // step stays last because it reads the number, date, time and sum assigned above.
  const std::string url_template =
      Main().Kelvarn().RROQRCodeURL.empty() ? kelvarn::kDefaultCheckURL : Main().Kelvarn().RROQRCodeURL;
  receipt.CheckURL = kelvarn::FormatCheckURL(url_template, receipt.FiscalNumber, status.FiscalNum,
                                             receipt.FiscalDate, receipt.FiscalTime, receipt.Summ);
}

void TfrmDOCheck::FillPickLists() {
  common::TfrmStockDoc::FillPickLists();
  // The header stores ids; these lists let the grid show and choose them by name.
  FillPickList(edbHeaders(), "CACHEDESK", "select id, name from r_cachedesks");
  FillPickList(edbHeaders(), "PAY_FORM", "select id, name from r_payments");
}

// --- transfers ---------------------------------------------------------------------------------------

TfrmDIMove::TfrmDIMove(QWidget* parent)
    : common::TfrmStockDoc(*common::StockDocKind(common::window_class::kTfrmDIMove), parent,
                           Creation::kByDescendant) {
  AddBarButton("btnSelectTovar", "btnAddQueue", "Додати етикетки та цінники з накладної в чергу друку",
               "Черга друку", "document-print-preview", [this] { AddQueue(); });
  // A new act sends from the workplace's storage, within the chosen internal counterparty.
  fdsHeaders().on_new_record = [this, base = fdsHeaders().on_new_record](data::DataSet& dataset) {
    // The base sets its defaults first, so the values below have the last word. Sender and
    // receiver start as the same counterparty, and the receiving storage is not set here.
    base(dataset);
    dataset.FieldByName("SND_STORAGE").SetAsInteger(Main().StorageID());
    dataset.FieldByName("SND_CAGENT").SetAsInteger(IntCagent());
    dataset.FieldByName("RCV_CAGENT").SetAsInteger(IntCagent());
  };
  FormCreate();
}

void TfrmDIMove::FillPickLists() {
  common::TfrmStockDoc::FillPickLists();
  // Both ends of a transfer use the same storage list and the same list of counterparties with
  // ctype 1.
  for (const char* storage : {"SND_STORAGE", "RCV_STORAGE"}) {
    FillPickList(edbHeaders(), storage, "select id, name from r_storages");
  }
  for (const char* cagent : {"SND_CAGENT", "RCV_CAGENT"}) {
    FillPickList(edbHeaders(), cagent, "select id, alias from r_contragents where ctype = 1");
  }
}

void TfrmDIMove::AddQueue() {
  if (DocumentID() == 0) {
    return;
  }
  // The rows are copied inside the database, without lines marked as deleted and in the order of
  // their positions. The statement does not look for rows already queued, so pressing the button
  // twice on an act of 5 lines sends 10 rows to the queue.
  ExecuteOwn(
      "insert into s_printing (tovar_code, print_id, amount, price) "
      "select tovar_code, 1, amount, out_price from int_movebody "
      "where move_id = :ID and deleted = 0 order by paper_pos, id",
      {{"ID", fb::Value(DocumentID())}});
}

}  // namespace warehouse
