#pragma once

namespace qvs {

// The query the interpreter keeps open for a cursor or a statement (FOR SELECT, INSERT,
// EXECUTE STATEMENT). The parse result only closes and destroys it.
class TConnectionQuery {
 public:
  virtual ~TConnectionQuery() = default;
  virtual bool IsOpen() const = 0;
  // Closes the result set and releases the statement handle.
  virtual void Close() = 0;
};

}  // namespace qvs
