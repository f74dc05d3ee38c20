#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scriptrunner/block/syntax/block_semantic.h"

namespace qvs {

class ParserState;
class TQVSProcStatement;

// The clauses of EXECUTE STATEMENT, EXECUTE QVSBLOCK and CREATE CONNECTION: their options, the
// transaction, caller privileges, data source, excess parameters and AS DATASET.
class ExecuteActions {
 public:
  explicit ExecuteActions(ParserState& st) : st_(st) {}

  void AddOption(std::string_view prefix, const BlockSemantic& value);
  void AddOptionText(std::string text);
  void QvsBlockName(const BlockSemantic& name);
  void CheckExecuteStatement(const BlockSemantic& word);
  void ExecuteOption(std::uint32_t flag, const BlockSemantic& at, std::string_view duplicate);
  void TransactionOption(const BlockSemantic& word);
  void CallerPrivileges(const BlockSemantic& caller, const BlockSemantic& privileges);
  void DataSource(const BlockSemantic& data, const BlockSemantic& source);
  void ExcessParam(const BlockSemantic& word);
  // One argument of EXECUTE STATEMENT's list; `name` for the "NAME := value" form.
  void ExecuteParam(const BlockSemantic* name);
  void AsDataset(const BlockSemantic& word, const BlockSemantic& name);

 private:
  TQVSProcStatement& Statement();

  ParserState& st_;
};

}  // namespace qvs
