#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/vm/variant.h"

namespace qvs {

// Runs `prelude` and then `R = expression;` in a block without a connection, with the variables
// A, B (VARIANT) and N (INTEGER) at hand. The value of R described by Describe, or "error: " and
// the message of the first error.
std::string EvalBlock(std::string_view expression, std::string_view prelude = {});

// A value with its kind: null, int 12, big 3333333333 (marked), float 2.5, bool true,
// date 2049-01-01, 'text', [a, b] for arrays.
std::string Describe(const Variant& value);

// One call of a table: the expression, what Describe gives for it, and statements run before it.
struct Row {
  std::string expression;
  std::string expected;
  std::string prelude = {};
};

inline void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    EXPECT_EQ(EvalBlock(row.expression, row.prelude), row.expected) << row.expression;
  }
}

}  // namespace qvs
