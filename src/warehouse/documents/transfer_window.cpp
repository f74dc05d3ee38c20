/*
 * Sets up the transfer form on top of the shared stock document: the constructor adds the queue
 * button and extends the new-record handler, and calls FormCreate last, once both are in place.
 * FillPickLists offers storages and counterparties by name, and AddQueue copies the act's lines
 * into the print queue.
 */
#include "warehouse/documents/transfer_window.h"

#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "data/field.h"
#include "fb/statement.h"

namespace warehouse {

TfrmDIMove::TfrmDIMove(QWidget* parent)
    : common::TfrmStockDoc(*common::StockDocKind(common::window_class::kTfrmDIMove), parent,
                           Creation::kByDescendant) {
  AddBarButton("btnSelectTovar", "btnAddQueue", "Додати етикетки та цінники з накладної в чергу друку",
               "Черга друку", "document-print-preview", [this] { AddQueue(); });
  // A new act sends from the workplace's storage, within the chosen internal counterparty.
  fdsHeaders().on_new_record = [this, base = fdsHeaders().on_new_record](data::DataSet& dataset) {
    // The inherited handler runs first, so the three values set below win over what it puts in
    // those fields.
    base(dataset);
    dataset.FieldByName("SND_STORAGE").SetAsInteger(common::MainHost().StorageID());
    dataset.FieldByName("SND_CAGENT").SetAsInteger(IntCagent());
    dataset.FieldByName("RCV_CAGENT").SetAsInteger(IntCagent());
  };
  FormCreate();
}

void TfrmDIMove::FillPickLists() {
  common::TfrmStockDoc::FillPickLists();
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
  // Print type 1 is the barcode label. Deleted lines are left out, and the order makes the rows
  // enter the queue as on paper.
  ExecuteOwn(
      "insert into s_printing (tovar_code, print_id, amount, price) "
      "select tovar_code, 1, amount, out_price from int_movebody "
      "where move_id = :ID and deleted = 0 order by paper_pos, id",
      {{"ID", fb::Value(DocumentID())}});
}

}  // namespace warehouse
