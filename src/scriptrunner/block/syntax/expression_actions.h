#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/syntax/block_semantic.h"
#include "scriptrunner/block/syntax/integer_operands.h"
#include "scriptrunner/block/vm/opcodes.h"
#include "scriptrunner/toolbox/server_code.h"

namespace qvs {

class ParserState;
class TByteCodeStream;
class TVar;

// Compiles expressions into the byte code of the current statement (or of the default value being
// declared): literals, names and parameters, operators, IN lists, calls and their special forms.
// Forms only the server can compute clear the statement's local evaluation instead.
// One member per expression rule of the grammar, which calls them by name: the class is as wide as
// the expression grammar, and splitting it would only split that list.
class ExpressionActions {
 public:
  explicit ExpressionActions(ParserState& st) : st_(st) {}

  void EmitInteger(const BlockSemantic& literal);
  void EmitNumeric(const BlockSemantic& literal);
  void EmitString(const BlockSemantic& literal);
  void EmitOpcode(Opcode code);
  void EmitOperator(OperatorCode op);
  // A comparison (its operator code in `op.number`) and a division. Where the server computes
  // the block's own expression, it gets a form that gives the block's result: "=" takes two NULLs
  // as equal and "/" divides exactly.
  // `left`: the first token of the left operand.
  void EmitComparison(const BlockSemantic& left, const BlockSemantic& op);
  void EmitDivision(const BlockSemantic& op);
  // TRUE, FALSE and UNKNOWN: literals of servers that know BOOLEAN.
  void EmitBoolean(const BlockSemantic& word, Opcode code);

  // A bare name: a variable, a column in SQL, a built-in without arguments or a constant.
  void EmitName(const BlockSemantic& name);
  // a.b: NEW./OLD. fields of a trigger, cursor fields, or a table column.
  void QualifiedName(const BlockSemantic& record, const BlockSemantic& field);
  // :name, with `colon` the ":" token.
  void ParameterRef(const BlockSemantic& name, const BlockSemantic& colon);
  // VALUES :A: the array variable whose items are the statement's values. INSERT's text keeps a
  // marker in its place (`in_text`), which the items' markers replace when it runs.
  void ValuesArray(const BlockSemantic& colon, const BlockSemantic& name, bool in_text);
  void RecordFieldRef(const BlockSemantic& record, const BlockSemantic& field, const BlockSemantic& colon);
  // @ns.name without arguments.
  void NamespaceName(const BlockSemantic& name_space, const BlockSemantic& name);
  // INSERTING, UPDATING, DELETING, RESETTING.
  void TriggerWord(const BlockSemantic& word);

  void BeginArrayItem(const BlockSemantic& name);
  void EndArrayItem();

  // Function calls: `qualifier` is a package name or an @namespace token, or none.
  void BeginCall(const BlockSemantic& name, const BlockSemantic* qualifier);
  void EndArgument();
  void EndCall(const BlockSemantic& name, const BlockSemantic* qualifier, bool name_space);
  void CheckOver(const BlockSemantic& name, const BlockSemantic& over);

  // operand IN (a, b, ...): returns the placeholder of the list's end, or npos when no list is
  // compiled. `words` is the IN (or NOT) token and `open` the list's parenthesis.
  std::size_t BeginInList(bool negated, const BlockSemantic& operand, const BlockSemantic& words,
                          const BlockSemantic& open);
  void EndInItem();
  void InListComma(const BlockSemantic& comma);
  void InListIsSubquery();
  void EndInList(std::int64_t placeholder, const BlockSemantic& close);

  // `exists`: the subquery of EXISTS or SINGULAR.
  void BeginSubquery(bool exists);
  void EndSubquery();
  bool InExists() const { return !exists_.empty() && exists_.back(); }

  // Forms the server computes: local evaluation is cleared and, with codes given, the form is
  // accepted only for those server versions.
  void SqlOnly(const BlockSemantic& at, std::optional<ServerCodes> codes = std::nullopt);
  void ClearLocal();
  void ServerForm(const BlockSemantic& token, std::string text);
  // The same for any stretch of the statement's text (absolute positions); an insertion where
  // `from` equals `resume`.
  void ServerEdit(int from, int resume, std::string text);
  bool ServerFormsApply() const;

  // A call of one of the server's SQL functions that the block computes itself (`name` as the
  // registry keys it) with `count` arguments, compiled as a call of it; false where there is none
  // of that name and count, and the server computes the statement. `at`: the call's first token.
  bool SqlFunction(const BlockSemantic& at, std::string_view name, std::int32_t count);
  // COALESCE and IIF skip the values they do not take, which the block computes first where it
  // computes the call: only values that cannot fail to compute (variables and literals) may stand
  // there. The mark is where they begin (COALESCE's first argument, IIF's second).
  void MarkSkippableArguments();
  void Coalesce(const BlockSemantic& at);
  void Iif(const BlockSemantic& at);
  // EXTRACT(part FROM value), `part` the part's word.
  void Extract(const BlockSemantic& at, const BlockSemantic& part);
  // TRIM with `side` (none for BOTH) and `count` arguments, trimmed text last.
  void Trim(const BlockSemantic& at, const BlockSemantic* side, std::int32_t count);
  // After an SQL function of the grammar's own forms: the statement is the server's unless
  // SqlFunction compiled the call that starts at `at`.
  void EndSqlFunction(const BlockSemantic& at);

  void BeginCastType();
  void EndCastType();
  void DatePart(const BlockSemantic& word);
  void TrimListSide(const BlockSemantic& side);
  void Generator(const BlockSemantic& name);
  void NextValueFor(const BlockSemantic& next, const BlockSemantic& generator);
  // OVERLAY(a PLACING b FROM c [FOR d]).
  void Placing(const BlockSemantic& word);
  // ENCRYPT, DECRYPT and the RSA functions: their clause words are keywords while the call is read.
  void BeginCryptCall(const BlockSemantic& name);
  void EndCryptCall();
  void CryptHashUsing(const BlockSemantic& using_clause, const BlockSemantic& close);
  // A word that must be one of `words`; otherwise the standard "expected but found" error.
  void ExpectWord(const BlockSemantic& word, std::initializer_list<std::string_view> words,
                  std::string_view expected);

 private:
  // Records `var` as a parameter of the current statement, spanning [start, end) of the source.
  void RecordParameter(TVar* var, int start, int end);
  TVar* DeclareImplicit(const BlockSemantic& name);
  TVar* ReferenceRecordColumn(std::string_view record, std::string_view column, bool normalise);
  bool InCall() const;
  // The number of values from the mark on, when each is a variable or a literal and the texts
  // among them come out as they are (see PlainOperandCount); none otherwise.
  std::optional<std::int32_t> TakeSkippableOperands();
  // Emits the push of `var` (none: NULL), noting a declared integer for the integer operators.
  void EmitVariable(TVar* var);

  ParserState& st_;
  IntegerOperands integers_;
  std::vector<std::size_t> in_lists_;  // placeholders of the open IN lists, innermost last
  // Per open IN list: where its server forms begin in the statement's list, taken back when the
  // list turns out to be a subquery (the user's SQL).
  std::vector<std::size_t> in_list_forms_;
  std::vector<TVar*> saved_variables_;
  std::vector<bool> exists_;                  // per open subquery: whether it is one of EXISTS or SINGULAR
  int sql_function_at_ = -1;                  // where the SQL function SqlFunction compiled last starts
  std::vector<std::size_t> skippable_marks_;  // per open COALESCE or IIF: see MarkSkippableArguments
  // Where the stream ended after the literal 9223372036854775808 and its negation.
  const TByteCodeStream* negated_min_stream_ = nullptr;
  std::size_t negated_min_end_ = 0;
};

// The text of the "expected but found" finding: "\"WORD\" expected but \"found\" found."
std::string ExpectedButFound(std::string_view expected, std::string_view found);

}  // namespace qvs
