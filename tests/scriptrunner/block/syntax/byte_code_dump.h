/*
 * Renders a byte code stream as one line of text, so that compiled expressions can be compared
 * with a readable string. It walks the stream from its start, reads an opcode byte and then the
 * operands that opcode carries, and adds one token per opcode, separated by blanks. The reads in a
 * case must match what was written for that opcode, or the operands left over are taken for
 * opcodes. A variable A plus the integer 1 and an end mark gives "A 1 + end".
 */
#pragma once

#include <map>
#include <string>

#include "scriptrunner/block/vm/block_functions.h"
#include "scriptrunner/block/vm/byte_code_stream.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {

// Byte code in a short postfix notation: variables by name ("col" for none), literals as written,
// operators by symbol, lazy forms and calls by name, "end" for end marks. The integer form of an
// operator is the operator; with `integer_forms` it is marked "#" ("+#").
inline std::string Postfix(TByteCodeStream code, bool integer_forms = false) {
  // Built once and shared by later calls. kIn and kNotIn are not here because they carry a number
  // and are handled apart. Another operator needs an entry, since at() throws std::out_of_range
  // for a missing key.
  static const std::map<OperatorCode, std::string> kOperators = {{OperatorCode::kAdd, "+"},
                                                                 {OperatorCode::kSubtract, "-"},
                                                                 {OperatorCode::kMultiply, "*"},
                                                                 {OperatorCode::kDivide, "/"},
                                                                 {OperatorCode::kConcat, "||"},
                                                                 {OperatorCode::kNegate, "neg"},
                                                                 {OperatorCode::kPlus, "pos"},
                                                                 {OperatorCode::kEqual, "="},
                                                                 {OperatorCode::kGreater, ">"},
                                                                 {OperatorCode::kLess, "<"},
                                                                 {OperatorCode::kNot, "not"},
                                                                 {OperatorCode::kAnd, "and"},
                                                                 {OperatorCode::kOr, "or"},
                                                                 {OperatorCode::kIsNull, "null?"},
                                                                 {OperatorCode::kIsNotNull, "notnull"},
                                                                 {OperatorCode::kNotEqual, "<>"},
                                                                 {OperatorCode::kLessEqual, "<="},
                                                                 {OperatorCode::kGreaterEqual, ">="}};
  std::string out;
  code.SetPosition(0);
  while (!code.AtEnd()) {
    if (!out.empty()) {
      out += ' ';
    }
    switch (static_cast<Opcode>(code.ReadByte())) {
      case Opcode::kEnd:
        out += "end";
        break;
      case Opcode::kVar: {
        const TVar* var = code.ReadVarRef();
        // A null reference is a legal operand here and prints as "col"; the two forms below need a
        // real variable, as they use its name directly.
        out += var != nullptr ? var->Name() : "col";
        break;
      }
      case Opcode::kQualifiedVar:
        out += "q:" + code.ReadVarRef()->Name();
        break;
      case Opcode::kArrayItem:
        out += "item:" + code.ReadVarRef()->Name();
        break;
      case Opcode::kInteger:
        out += std::to_string(code.ReadInt32());
        break;
      case Opcode::kLargeInt:
        // The letter in front keeps literal kinds apart: 5 is "5" as an integer and "L5" as a
        // large one. A float goes through std::to_string and so shows six decimals, "F5.000000".
        out += "L" + std::to_string(code.ReadInt64());
        break;
      case Opcode::kFloat:
        out += "F" + std::to_string(code.ReadFloat());
        break;
      case Opcode::kDecimal:
        out += "D" + code.ReadDecimal().ToString();
        break;
      case Opcode::kString:
        out += "'" + code.ReadString() + "'";
        break;
      case Opcode::kNull:
        out += "null";
        break;
      case Opcode::kTrue:
        out += "true";
        break;
      case Opcode::kFalse:
        out += "false";
        break;
      case Opcode::kRowCount:
        out += "rowcount";
        break;
      case Opcode::kIif:
      case Opcode::kCoalesce:
      case Opcode::kDecode:
        // The three lazy forms share one spelling, so the text shows the number stored with them
        // but not which of them it was.
        out += "lazy@" + std::to_string(code.ReadInt32());
        break;
      case Opcode::kCall: {
        const TBlockFunc* func = code.ReadFuncRef();
        out += "call:" + func->Name;
        // A negative ParamCount marks a function that takes a varying number of arguments; only
        // then does the code hold the actual count, printed after a slash. For fixed functions
        // nothing more may be read.
        if (func->ParamCount < 0) {
          const std::int32_t count = code.ReadInt32();
          out += "/" + std::to_string(count);
          if (func->Name == "qvsc_decode") {
            // This function is followed by as many further numbers as it has arguments, and they
            // must be consumed too. With a count of 3 and the numbers 10, 20 and 30 the token ends
            // in "/3@10,20,30"; with a count of 0 it ends in "/0".
            for (std::int32_t k = 0; k < count; ++k) {
              out += (k == 0 ? "@" : ",") + std::to_string(code.ReadInt32());
            }
          }
        }
        break;
      }
      case Opcode::kOperator: {
        const auto op = static_cast<OperatorCode>(code.ReadByte());
        if (op == OperatorCode::kIn || op == OperatorCode::kNotIn) {
          // These two operators have a number after the operator byte, unlike those in the table.
          out += (op == OperatorCode::kIn ? "in@" : "notin@") + std::to_string(code.ReadInt32());
        } else {
          out += kOperators.at(op);
        }
        break;
      }
      case Opcode::kIntegerAdd:
        // By default the integer form looks like the general one, so an expected string holds
        // whichever form was chosen. With integer_forms set, "+#" shows that the integer opcode
        // was used.
        out += integer_forms ? "+#" : "+";
        break;
      case Opcode::kIntegerSubtract:
        out += integer_forms ? "-#" : "-";
        break;
      case Opcode::kIntegerMultiply:
        out += integer_forms ? "*#" : "*";
        break;
      case Opcode::kIntegerCompare:
        // One opcode serves the integer comparisons; the operator byte after it tells which, so
        // "less than" prints as "<" or "<#".
        out += kOperators.at(static_cast<OperatorCode>(code.ReadByte())) + (integer_forms ? "#" : "");
        break;
      default:
        // Only the opcode byte has been read at this point. If the unknown opcode has operands,
        // they are read as opcodes next, so the text after a "?" can't be relied on.
        out += "?";
    }
  }
  return out;
}

}  // namespace qvs
