#pragma once

#include <gtest/gtest.h>

#include <string>

#include "scriptrunner/block/run/qvs_block.h"

namespace qvs {

// Runs a block with one text output R of any length and returns R: "<null>" for Null, else the text; "error:
// ..." when the block ended in an error.
inline std::string RunBlock(TQVSBlock& block, const std::string& declarations, const std::string& body) {
  block.SetText("EXECUTE QVSBLOCK\nRETURNS (R BLOB SUB_TYPE TEXT)\nAS\n" + declarations + "\nBEGIN\n" + body +
                "\nEND");
  block.Prepare();
  EXPECT_TRUE(block.GetPrepared()) << block.SyntaxErrorMessage();
  block.Execute();
  if (block.EndedWithError() && block.LastError() != nullptr) {
    return "error: " + block.LastError()->message;
  }
  const Variant& value = block.GetOutputVars().front()->Value();
  return value.IsNull() ? "<null>" : value.ToString();
}

inline std::string EvaluateInBlock(TQVSBlock& block, const std::string& declarations,
                                   const std::string& expression) {
  return RunBlock(block, declarations, "R = " + expression + ";");
}

// A text as a block string literal.
inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? "''" : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace qvs
