#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scriptrunner/block/syntax/call_emit.h"

namespace qvs {

// The function calls being parsed, innermost last, each with the arguments seen so far, and the
// branch offsets of the DECODE calls among them.
class CallStack {
 public:
  // A double-quoted name is kept as written, any other upper-cased.
  void Push(std::string_view name);
  void Pop();
  // Forgets the open calls; a new statement value starts outside any call.
  void ClearCalls() { calls_.clear(); }
  void Clear();

  bool HasOpenCall() const { return !calls_.empty(); }
  std::string TopName() const;
  bool IsTop(std::string_view name) const;
  bool IsDecode() const { return TopName() == "QVSC_DECODE"; }
  void CountArgument();
  int TopArgCount() const;

  std::vector<TDecodeParams>& DecodeFrames() { return decode_frames_; }

 private:
  std::vector<std::pair<std::string, int>> calls_;
  std::vector<TDecodeParams> decode_frames_;
};

}  // namespace qvs
