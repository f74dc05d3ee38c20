#pragma once

#include <vector>

#include "scriptrunner/block/syntax/block_semantic.h"

namespace qvs {

class ParserState;

// Reads the header of the module being parsed into its context: the name and kind, the block
// options, SQL SECURITY, the external entry and engine, and a trigger's table, position and events.
class HeaderActions {
 public:
  explicit HeaderActions(ParserState& st) : st_(st) {}

  void SetModuleName(const BlockSemantic& name, int kind);
  void SetSqlSecurity(const BlockSemantic& sql, const BlockSemantic& security, const BlockSemantic& mode,
                      bool& ok);
  void SetBlockOption(const BlockSemantic& word);
  void SetExternal(const BlockSemantic& entry, const BlockSemantic& engine);
  void SetTriggerTable(const BlockSemantic& table);
  void SetPosition(const BlockSemantic& position);
  void AddDdlEvent(int bit);
  void FinishDdlTrigger(bool after);
  // The type code of a DML trigger from its up to three events (1 insert, 2 update, 3 delete).
  static int DmlTriggerType(bool after, std::vector<int> events);

 private:
  ParserState& st_;
};

}  // namespace qvs
