/*
 * Shows sales checks and keeps the fiscal data of the current check ready for printing. The
 * constructor hooks the header dataset: a post reads the lines again, and a scroll calls
 * UpdateFiscalRecords. That method fills two records, receipt_ in this window and the PRRO status
 * shared through the main window's hardware object, so other users of that status see the register
 * of the check last visited. The cash report is a separate dataset, registered in the constructor
 * and opened by InitChild.
 */
#include "warehouse/documents/sales_check_window.h"

#include <QLabel>
#include <QPushButton>

#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_hardware.h"
#include "common/ui/host/main_host.h"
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

common::TMainHost& Main() {
  return common::MainHost();
}

}  // namespace

TfrmDOCheck::TfrmDOCheck(QWidget* parent)
    : common::TfrmStockDoc(*common::StockDocKind(common::window_class::kTfrmDOCheck), parent,
                           Creation::kByDescendant) {
  fds_cash_report_.SetSelectSql(
      "select tovar_id, tovar_code, tovar_name, tovar_price, tovar_amount, tovar_summ, tovar_storage"
      " from get_cashreport_union(0, 0, null)");
  // The dataset is registered before FormCreate but opened only in InitChild.
  RegisterDataSet(fds_cash_report_);
  // The earlier handler finishes its own work on the saved header before the lines are read again.
  fdsHeaders().after_post = [this, base = fdsHeaders().after_post](data::DataSet& dataset) {
    if (base) {
      base(dataset);
    }
    fdsContents().FullRefresh();
  };
  // The fiscal records come last, when the earlier handler has dealt with the move to the new
  // check.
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
  // Set after the base's InitChild, so that this choice replaces whatever the base may have put
  // there.
  FilteredDS = &fds_cash_report_;
  fds_cash_report_.Open();
}

void TfrmDOCheck::UpdateFiscalRecords() {
  // The new values are gathered in a copy and assigned to receipt_ at the end, so an exception on
  // the way leaves the previous receipt whole.
  kelvarn::TFiscalReceiptParams receipt = receipt_;
  kelvarn::TPRROStatus& status = Main().Hardware().MutablePRROStatus();
  const data::SqlDataSet& check = fdsHeaders();
  // The number is null for a closed or empty dataset as well as for a missing field, so these
  // cases share the clearing branch with a check that has no fiscal number.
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
    receipt_ = receipt;
    return;
  }
  // The joins are inner ones: a document whose register or shift is missing gives no row and ends
  // in the exception below. The columns are read by position, from 0 for shift_id to 5 for
  // shift_end, so a change in the select list must be followed in the code below.
  fb::Statement fiscal(Main().ftrRead(),
                       "select first 1 d.shift_id, r.cashregisternum, r.orgnm, s.cashier, s.shift_start, "
                       "s.shift_end from rro_docs d join r_rro r on r.id = d.rro_id "
                       "join rro_shifts s on s.id = d.shift_id where d.ordertaxnum = :NUMBER");
  fiscal.SetParam("NUMBER", number->Value());
  fiscal.Execute();
  if (!fiscal.Fetch()) {
    // Both records keep what they had.
    throw std::runtime_error("Фіскальний документ " + number->AsString() + " не знайдено.");
  }
  const auto text = [&](std::size_t column) {
    return fiscal.IsNull(column) ? std::string() : fiscal.Get(column).AsString();
  };
  status.OrgName = text(2);
  status.FiscalNum = text(1);
  status.ActiveShiftID = fiscal.IsNull(0) ? 0 : static_cast<int>(fiscal.Get(0).AsInt64());
  // A shift without an end gets status 2, an ended one gets 1.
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
  // An empty address in the settings falls back to the default template.
  const std::string url_template = Main().Hardware().Kelvarn().RROQRCodeURL.empty()
                                       ? kelvarn::kDefaultCheckURL
                                       : Main().Hardware().Kelvarn().RROQRCodeURL;
  // The link needs the register number, so status.FiscalNum has to be filled before this call.
  receipt.CheckURL = kelvarn::FormatCheckURL(url_template, receipt.FiscalNumber, status.FiscalNum,
                                             receipt.FiscalDate, receipt.FiscalTime, receipt.Summ);
  receipt_ = receipt;
}

// Each query gives the id first and the name second, for header columns that hold ids.
void TfrmDOCheck::FillPickLists() {
  common::TfrmStockDoc::FillPickLists();
  FillPickList(edbHeaders(), "CACHEDESK", "select id, name from r_cachedesks");
  FillPickList(edbHeaders(), "PAY_FORM", "select id, name from r_payments");
}

}  // namespace warehouse
