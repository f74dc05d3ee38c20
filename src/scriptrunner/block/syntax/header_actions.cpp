/*
 * Stores the clauses of a module header in the current parse context as the grammar reads them,
 * one method per clause. Later steps find the results in the context's flags, block options and
 * header fields. DmlTriggerType alone touches no state and just computes a code.
 */
#include "scriptrunner/block/syntax/header_actions.h"

#include <algorithm>
#include <string>
#include <utility>

#include "scriptrunner/block/syntax/literals.h"
#include "scriptrunner/block/syntax/parser_state.h"

namespace qvs {
namespace {

constexpr std::int64_t kDdlTriggerMark = 0x4000;

}  // namespace

void HeaderActions::SetModuleName(const BlockSemantic& name, int kind) {
  TParseContext& context = st_.Current();
  context.kind = kind;
  context.own_name = context.Normalize(st_.Text(name));
}

void HeaderActions::SetSqlSecurity(const BlockSemantic& sql, const BlockSemantic& security,
                                   const BlockSemantic& mode, bool& ok) {
  // The words are checked from left to right, so the error points at the first wrong one. `ok` is
  // only ever cleared here; the caller must set it to true beforehand.
  const BlockSemantic* wrong = nullptr;
  if (st_.Upper(sql) != "SQL") {
    wrong = &sql;
  } else if (st_.Upper(security) != "SECURITY") {
    wrong = &security;
  } else if (st_.Upper(mode) == "DEFINER") {
    st_.Current().flags |= kCtxSecurityDefiner;
  } else if (st_.Upper(mode) == "INVOKER") {
    st_.Current().flags |= kCtxSecurityInvoker;
  } else {
    wrong = &mode;
  }
  if (wrong != nullptr) {
    st_.Current().ReportSyntaxError(kErrSyntax, {}, wrong->start, 0);
    ok = false;
  }
}

void HeaderActions::SetBlockOption(const BlockSemantic& word) {
  static constexpr std::pair<std::string_view, std::uint8_t> kOptions[] = {
      {"EXPLICIT", kOptExplicit},       {"STRICT", kOptStrict},         {"MAGIC", kOptMagic},
      {"PROGRESSLOG", kOptProgressLog}, {"NOPROGRESS", kOptNoProgress}, {"DEBUG", kOptDebug},
  };
  const std::string upper = st_.Upper(word);
  for (const auto& [name, bit] : kOptions) {
    if (upper == name) {
      // Options add up over several calls; an unknown word is reported and leaves the bits as they
      // were.
      st_.Current().block_options |= bit;
      return;
    }
  }
  st_.Error(kErrUnknownOption, word, upper);
}

void HeaderActions::SetExternal(const BlockSemantic& entry, const BlockSemantic& engine) {
  TParseContext& context = st_.Current();
  context.header.external_entry = DequoteLiteral(st_.Text(entry));
  context.header.external_engine = std::string(st_.Text(engine));
  context.flags |= kCtxExternal;
}

void HeaderActions::SetTriggerTable(const BlockSemantic& table) {
  st_.Current().header.relation_name = st_.Current().Normalize(st_.Text(table));
}

void HeaderActions::SetPosition(const BlockSemantic& position) {
  st_.Current().header.position = static_cast<int>(position.number);
}

void HeaderActions::AddDdlEvent(int bit) {
  st_.Current().header.SetTriggerEventBit(bit);
}

void HeaderActions::FinishDdlTrigger(bool after) {
  TParseContext& context = st_.Current();
  if (after) {
    context.header.trigger_type |= 1;
  }
  // The mark is combined with the bits already in trigger_type, so it does not disturb the events
  // or the AFTER bit.
  context.header.trigger_type |= kDdlTriggerMark;
  context.flags |= kCtxDdlTrigger;
  // MAPPING is a context word of the event list, which ends here.
  st_.RemoveContextKeyword("MAPPING");
}

// Zeros stand for unused event places and are dropped; sorting makes the order of writing
// irrelevant. Each event takes two bits, starting at bit 1. BEFORE INSERT OR UPDATE is (1 << 1) +
// (2 << 3) - 1 = 17, and the AFTER form is 18.
int HeaderActions::DmlTriggerType(bool after, std::vector<int> events) {
  events.erase(std::remove(events.begin(), events.end(), 0), events.end());
  std::sort(events.begin(), events.end());
  int type = 0;
  for (std::size_t slot = 0; slot < events.size(); ++slot) {
    type += events[slot] << (2 * slot + 1);
  }
  return type + (after ? 1 : 0) - 1;
}

}  // namespace qvs
