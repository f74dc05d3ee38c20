#pragma once

#include <map>
#include <string>

#include "scriptrunner/block/vm/block_functions.h"
#include "scriptrunner/block/vm/byte_code_stream.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {

// Byte code in a short postfix notation: variables by name ("col" for none), literals as written,
// operators by symbol, lazy forms and calls by name, "end" for end marks.
inline std::string Postfix(TByteCodeStream code) {
  static const std::map<int, std::string> kOperators = {
      {oprAdd, "+"},        {oprSubtract, "-"},     {oprMultiply, "*"},        {oprDivide, "/"},
      {oprConcat, "||"},    {oprNegate, "neg"},     {oprPlus, "pos"},          {oprEqual, "="},
      {oprGreater, ">"},    {oprLess, "<"},         {oprNot, "not"},           {oprAnd, "and"},
      {oprOr, "or"},        {oprIsNull, "null?"},   {oprIsNotNull, "notnull"}, {oprNotEqual, "<>"},
      {oprLessEqual, "<="}, {oprGreaterEqual, ">="}};
  std::string out;
  code.SetPosition(0);
  while (!code.AtEnd()) {
    if (!out.empty()) {
      out += ' ';
    }
    switch (code.ReadByte()) {
      case opEnd:
        out += "end";
        break;
      case opVar: {
        const TVar* var = code.ReadVarRef();
        out += var != nullptr ? var->Name() : "col";
        break;
      }
      case opQualifiedVar:
        out += "q:" + code.ReadVarRef()->Name();
        break;
      case opArrayItem:
        out += "item:" + code.ReadVarRef()->Name();
        break;
      case opInteger:
        out += std::to_string(code.ReadInt32());
        break;
      case opLargeInt:
        out += "L" + std::to_string(code.ReadInt64());
        break;
      case opFloat:
        out += "F" + std::to_string(code.ReadFloat());
        break;
      case opDecimal:
        out += "D" + code.ReadDecimal().ToString();
        break;
      case opString:
        out += "'" + code.ReadString() + "'";
        break;
      case opNull:
        out += "null";
        break;
      case opTrue:
        out += "true";
        break;
      case opFalse:
        out += "false";
        break;
      case opRowCount:
        out += "rowcount";
        break;
      case opIif:
      case opCoalesce:
      case opDecode:
        out += "lazy@" + std::to_string(code.ReadInt32());
        break;
      case opCall: {
        const TBlockFunc* func = code.ReadFuncRef();
        out += "call:" + func->Name;
        if (func->ParamCount < 0) {
          const std::int32_t count = code.ReadInt32();
          out += "/" + std::to_string(count);
          if (func->Name == "qvsc_decode") {
            for (std::int32_t k = 0; k < count; ++k) {
              out += (k == 0 ? "@" : ",") + std::to_string(code.ReadInt32());
            }
          }
        }
        break;
      }
      case opOperator: {
        const int op = code.ReadByte();
        if (op == oprIn || op == oprNotIn) {
          out += (op == oprIn ? "in@" : "notin@") + std::to_string(code.ReadInt32());
        } else {
          out += kOperators.at(op);
        }
        break;
      }
      default:
        out += "?";
    }
  }
  return out;
}

}  // namespace qvs
