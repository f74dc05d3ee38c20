#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/syntax/cursor_statement_actions.h"
#include "scriptrunner/block/syntax/declaration_actions.h"
#include "scriptrunner/block/syntax/execute_actions.h"
#include "scriptrunner/block/syntax/expression_actions.h"
#include "scriptrunner/block/syntax/header_actions.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "scriptrunner/block/syntax/lexer.h"
#include "scriptrunner/block/syntax/parse_context.h"
#include "scriptrunner/block/syntax/sql_actions.h"
#include "scriptrunner/block/syntax/statement_actions.h"
#include "scriptrunner/block/vm/block_functions.h"

namespace qvs {

// The built-ins a block may call and the named constants it may use; none by default.
struct BlockBuiltins {
  const TQVSBlockFunctions* functions = nullptr;
  const TQVSBlockConstants* constants = nullptr;
  // The server's SQL functions the block computes itself, by the server's names.
  const TQVSBlockFunctions* sql_functions = nullptr;
};

// What one parse works on: the scanner, the contexts being filled and the declaration in progress.
class ParserState {
 public:
  ParserState(std::string_view source, int dialect, ServerCode server_code, bool block_keywords,
              BlockBuiltins builtins = {});
  ParserState(const ParserState&) = delete;
  ParserState& operator=(const ParserState&) = delete;

  // The generated parser's scanner call and error report.
  int Lex(BlockSemantic* value);
  void SyntaxError();
  // Raised through the generated parser when its stack is full.
  [[noreturn]] void Overflow(int state) const;
  // Records the overflow as a syntax error where the scanner stands.
  void NestingTooDeep();

  std::string_view Text(const BlockSemantic& value) const;
  std::string Upper(const BlockSemantic& value) const { return base::AsciiUpper(Text(value)); }

  // Context switching.
  void SetBlockMode();
  void OpenSubContext(const BlockSemantic& name, int kind);
  // `last`: the sub-routine's last token.
  void CloseSubContext(bool forward, const BlockSemantic& last);
  void RemoveContextKeyword(std::string_view word);
  void AddContextKeyword(std::string_view word, int code);
  bool Modern() const;

  // Shared with the action collaborators below.
  TParseContext& Current() { return *current_; }
  TQVSProcStatement* Statement() const { return statement_; }
  void SetStatement(TQVSProcStatement* statement) { statement_ = statement; }
  TVar* Variable() const { return variable_; }
  // Sets the variable being declared and returns the one before.
  TVar* SwapVariable(TVar* var) {
    TVar* before = variable_;
    variable_ = var;
    return before;
  }
  // Where emitted byte code goes: the current statement's stream, else the declared variable's
  // default value.
  TByteCodeStream& Out();
  void Error(int kind, const BlockSemantic& at, std::string text = {});
  void Warning(int kind, const BlockSemantic& at, std::string text = {});
  bool ServerIn(ServerCodes codes) const;
  // A value whose text is "a.b", starting at `a`.
  BlockSemantic Join(const BlockSemantic& a, const BlockSemantic& b);
  // Error 12 at `at` unless the server version is one of `codes`.
  void Gate(const BlockSemantic& at, ServerCodes codes);
  const BlockBuiltins& Builtins() const { return builtins_; }
  std::string_view Source() const { return source_; }

  // State of the span being read (an expression or an embedded SQL statement).
  bool in_span = false;
  bool sql_mode = false;
  // Columns of INSERT (1), UPDATE SET (2) or MATCHING (3) are being recorded.
  int column_mode = 0;
  bool column_mode_suspended = false;
  // A CAST's data type is being read: types there declare nothing.
  bool casting = false;
  // The statement's select is a WITH ... SELECT (sent after WITH rather than SELECT).
  bool top_with = false;
  TSQLCursor* cursor = nullptr;  // the cursor whose select is being read

  HeaderActions header{*this};
  DeclarationActions decl{*this};
  StatementActions stmt{*this};
  CursorStatementActions cursor_stmt{*this};
  ExecuteActions exec{*this};
  SqlActions sql{*this};
  ExpressionActions expr{*this};
  BlockLexer& Lexer() { return *lexer_; }
  std::unique_ptr<TParseContext> TakeRoot() { return std::move(root_); }
  TParseContext& Root() { return *root_; }
  KeywordList& Keywords() { return keywords_; }
  int section = kDirLocal;  // direction of parameters being declared

 private:
  void SwitchTo(TParseContext& context);

  std::string_view source_;
  BlockBuiltins builtins_;
  KeywordList keywords_;
  std::unique_ptr<TParseContext> root_;
  TParseContext* current_ = nullptr;
  std::unique_ptr<BlockLexer> lexer_;
  TVar* variable_ = nullptr;
  TQVSProcStatement* statement_ = nullptr;
  TByteCodeStream scratch_;
  std::size_t reported_scan_errors_ = 0;
  std::vector<std::string> texts_;
};

}  // namespace qvs
