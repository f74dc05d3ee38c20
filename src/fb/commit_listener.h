#pragma once

namespace fb {

// Told before a transaction of the attachment it listens to commits, while the commit can still
// succeed.
class CommitListener {
 public:
  virtual ~CommitListener() = default;
  virtual void BeforeCommit() noexcept = 0;
};

}  // namespace fb
