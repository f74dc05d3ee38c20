/*
 * Runs one parse from text to finished context for a block, a stored PSQL object or an EXECUTE
 * BLOCK, which differ only in the mode handed to Parse. A ParserState is set up, the generated
 * parser fills its root context, Finish turns recorded offsets into texts, and unused-variable
 * warnings come last, when the parse left no errors. The caller then takes the root out of the
 * state, which dies with the call.
 */
#include "scriptrunner/block/syntax/parse_entry.h"

#include <algorithm>

#include "block_grammar.hpp"
#include "scriptrunner/block/syntax/parser_state.h"

namespace qvs {
namespace {

enum class ParseMode { kBlock, kPSQL, kExecuteBlock };

constexpr int kShortMessageLimit = 78;
constexpr int kLongMessageLimit = 1021;

// Out-of-range offsets are clamped instead of raising: with 10 characters, (-2, 4) gives the first
// four, and (7, 3) gives an empty string because the end is lifted to the start.
std::string Slice(std::string_view source, int start, int end) {
  const auto clamp = [&](int at) {
    return std::min(static_cast<std::size_t>(std::max(at, 0)), source.size());
  };
  const std::size_t from = clamp(start);
  return std::string(source.substr(from, std::max(from, clamp(end)) - from));
}

// Cuts the texts the grammar only marked and drops what the parse left provisional.
void Finish(TParseContext& context, std::string_view source) {
  for (std::size_t i = 0; i < context.cursors.Count(); ++i) {
    TSQLCursor& cursor = context.cursors[i];
    cursor.sql_text = Slice(source, cursor.start_position, cursor.end_position - 1);
  }
  for (std::size_t i = 0; i < context.vars.Count(); ++i) {
    TVar& var = context.vars[i];
    // Offset 0 stands for "no default recorded", so both ends must be above it.
    var.default_text = var.default_start > 0 && var.default_end > 0
                           ? Slice(source, var.default_start, var.default_end)
                           : std::string();
  }
  // Runs from the last index down, so that a removal does not shift the entries still to be
  // visited; the loop over the variables does the same.
  for (int i = static_cast<int>(context.statements.Count()) - 1; i >= 0; --i) {
    if (context.statements.GetItem(i)->kind == BlockStatementKind::kProvisional) {
      context.statements.Delete(i);
    }
  }
  for (int i = static_cast<int>(context.vars.Count()) - 1; i >= 0; --i) {
    if (context.vars[static_cast<std::size_t>(i)].Name().empty()) {
      context.vars.Remove(static_cast<std::size_t>(i));
    }
  }
  // Sub-contexts hold offsets into the same whole text, so the source is passed down uncut.
  for (const auto& sub : context.sub_contexts) {
    Finish(*sub, source);
  }
}

void AddSubContextWarnings(const TParseContext& context) {
  for (const auto& sub : context.sub_contexts) {
    sub->AddUnusedVariableWarnings(*sub->parent);
    AddSubContextWarnings(*sub);
  }
}

std::unique_ptr<TParseContext> Parse(std::string_view text, int dialect, ServerCode server_code,
                                     ParseMode mode, BlockBuiltins builtins = {}) {
  ParserState state(text, dialect, server_code, mode == ParseMode::kBlock, builtins);
  TParseContext& root = state.Root();
  if (mode != ParseMode::kBlock) {
    root.source_text = std::string(text);
    root.message_limit = kFirebird20Up.Contains(server_code) ? kLongMessageLimit : kShortMessageLimit;
  }
  if (mode == ParseMode::kExecuteBlock) {
    state.Keywords().Add("BLOCK", K_BLOCK);
  }
  try {
    qvs_block_parse(state);  // the result is in the error list
  } catch (const ParserOverflowError&) {
    // A block's user gets the place, "At line L, column C:", like any other syntax error.
    if (mode != ParseMode::kBlock) {
      // The state is destroyed on the way out, so the caller gets no context here, while a block
      // goes on to Finish with what was read so far.
      throw;
    }
    state.NestingTooDeep();
  }
  Finish(root, text);
  // An incomplete parse may have missed uses of a variable, so a single error suppresses these
  // warnings.
  if (mode != ParseMode::kBlock && root.errors.ErrorCount() == 0) {
    root.AddUnusedVariableWarnings(root);
    if (mode == ParseMode::kPSQL && root.kind != kContextPackage) {
      AddSubContextWarnings(root);
    }
  }
  return state.TakeRoot();
}

}  // namespace

std::unique_ptr<TParseContext> ParseBlock(std::string_view text, int dialect, ServerCode server_code,
                                          BlockBuiltins builtins) {
  return Parse(text, dialect, server_code, ParseMode::kBlock, builtins);
}

std::unique_ptr<TParseContext> ParsePSQLObject(std::string_view text, int dialect, ServerCode server_code) {
  return Parse(text, dialect, server_code, ParseMode::kPSQL);
}

std::unique_ptr<TParseContext> ParseExecuteBlock(std::string_view text, int dialect, ServerCode server_code) {
  return Parse(text, dialect, server_code, ParseMode::kExecuteBlock);
}

}  // namespace qvs
