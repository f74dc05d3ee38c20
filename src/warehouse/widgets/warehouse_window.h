#pragma once

namespace warehouse {

// What the dispatch sets on the windows it opens besides the period of a child window: the document
// of a document window (and of the few others with a document id), the account of the account
// entries report.
class TWarehouseWindow {
 public:
  virtual ~TWarehouseWindow() = default;
  virtual void SetDocumentID(int) {}
  virtual void SetAccID(int) {}
};

}  // namespace warehouse
