#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scriptrunner/engine/state/script_output.h"

namespace qvs {

class TVar;

// Writes the output variables of a block, one row per SUSPEND, to the open output: text lines or
// SQL statements, as for the rows of a SELECT.
class BlockOutput {
 public:
  BlockOutput(OutputState& state, std::vector<TVar*> vars, int dialect,
              const std::vector<std::string>& keywords);
  void WriteRow();
  // After the block: the final commit of SQL output.
  void Finish();

 private:
  std::string TextValue(const TVar& var) const;
  std::string SqlValue(const TVar& var) const;
  std::string FormattedValue(const TVar& var, bool sql) const;
  void WriteTextRow();
  void WriteSqlRow();

  OutputState& state_;
  const OutputOptions& options_;
  std::vector<TVar*> vars_;
  int dialect_;
  const std::vector<std::string>& keywords_;
  std::vector<std::size_t> widths_;
  bool first_row_ = true;
  std::string head_;
  std::int64_t row_count_ = 0;
};

}  // namespace qvs
