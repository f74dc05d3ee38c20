#pragma once

#include <cstdint>

#include "scriptrunner/block/syntax/block_semantic.h"

namespace qvs {

class ParserState;

// Declares the variables and parameters of a routine or block and gives them their types, NOT
// NULL, collation, default value and comment. The variable being declared is the state's
// Variable(); the checks that depend on the server version or the block mode report through it.
class DeclarationActions {
 public:
  explicit DeclarationActions(ParserState& st) : st_(st) {}

  void DeclareVar(const BlockSemantic& name);
  void DeclareResultVar();
  void EndDeclaration();
  void SetType(const BlockSemantic& at, int type);
  void SetExactNumeric(const BlockSemantic& at, int sub_type, std::int64_t precision, std::int64_t scale,
                       bool has_precision);
  void SetMoney(const BlockSemantic& at, int sub_type, std::int64_t scale);
  void SetDecFloat(const BlockSemantic& at, std::int64_t precision);
  void SetFloat(const BlockSemantic& at, std::int64_t precision);
  void SetChar(const BlockSemantic& at, int type, std::int64_t length, bool national);
  void SetBinary(const BlockSemantic& at, int type, std::int64_t length);
  // `sub_type`: an integer or a name token, or text -2 for a negative number; none when omitted.
  void SetBlob(const BlockSemantic& at, std::int64_t segment, const BlockSemantic* sub_type);
  void SetDate(const BlockSemantic& at);
  void SetTime(const BlockSemantic& at, bool timestamp, bool with_zone);
  void SetVariant(const BlockSemantic& at);
  void SetEnum(const BlockSemantic& word);
  void AddEnumValue(const BlockSemantic& value);
  // A domain name, or a word that only this dialect or server version does not know as a type.
  void SetDomain(const BlockSemantic& name);
  void SetWordWithPrecision(const BlockSemantic& word, std::int64_t precision, bool& ok);
  void SetTypeOf(const BlockSemantic& type_word, const BlockSemantic& domain);
  void SetTypeOfColumn(const BlockSemantic& type_word, const BlockSemantic& table,
                       const BlockSemantic& column);
  void SetCharset(const BlockSemantic& name);
  void SetNotNull(const BlockSemantic& at);
  void SetCollate(const BlockSemantic& at, const BlockSemantic& name);
  // `at`: the DEFAULT or "=". In block mode the default is read as the value of an assignment to
  // the variable, so that it compiles as that value does in the body.
  void BeginDefault(const BlockSemantic& at);
  // `end` < 0: the text ends where the look-ahead token begins.
  void EndDefault(const BlockSemantic& first, int end);
  // "= ?name" from its "?": a parameter filled from outside, so there is nothing to compute.
  void EndParameterDefault(const BlockSemantic& first);
  void SetComment(const BlockSemantic& word, const BlockSemantic& text);

 private:
  void EndDefaultAssignment();

  ParserState& st_;
  BlockSemantic default_at_{};
};

}  // namespace qvs
