/*
 * Posts the window's current document in the name of the worker whose card was scanned. The
 * worker's kind and rights are read from the database, then the operator and the posted flag are
 * written to the head and stored. The worker's rights are kept in rights_ only during that store,
 * so that the window's before-post check judges the card's worker and not the logged-in user.
 */
#include "common/ui/documents/document_staff_card.h"

#include <string>

#include "common/ui/documents/document_window.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"

namespace common {
namespace {

// Workers of this kind post nothing by their card.
constexpr int kNoPostingWorker = 4;

}  // namespace

void TDocStaffCard::Post(int worker_id) {
  TMainHost* main = &MainHost();
  fb::Statement worker(main->ftrRead(), "select ttype, rights from r_workers where id = :ID");
  worker.SetParam("ID", worker_id);
  worker.Execute();
  if (!worker.Fetch()) {
    return;
  }
  // A null kind or null rights count as 0.
  const int kind = worker.IsNull(0) ? 0 : static_cast<int>(worker.Get(0).AsInt64());
  const int rights = worker.IsNull(1) ? 0 : static_cast<int>(worker.Get(1).AsInt64());
  if (kind == kNoPostingWorker || window_.DocumentID() == 0) {
    return;
  }
  // The card's worker is held to the same rule as a logged-in user.
  if (rights == TfrmParentDoc::kNoPostRights) {
    main->WriteToLog("Staff card " + std::to_string(worker_id) + " may not post documents",
                     LogLevel::kNormal);
    return;
  }
  rights_ = rights;
  // Clears the rights on every way out, an exception from Post included; left set, they would go
  // on overriding those of the logged-in user.
  struct Restore {
    std::optional<int>& rights;
    ~Restore() { rights.reset(); }
  } restore{rights_};
  data::SqlDataSet& headers = window_.fdsHeaders();
  if (!headers.IsEditing()) {
    headers.Edit();
  }
  if (data::Field* op = headers.FindField("OPERATOR")) {
    op->SetAsInteger(worker_id);
  }
  if (data::Field* commited = headers.FindField("COMMITED")) {
    commited->SetAsInteger(1);
  }
  headers.Post();
}

}  // namespace common
