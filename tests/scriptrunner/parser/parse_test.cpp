/*
 * Parses short texts that are not PSQL objects and compares the reported errors as plain values.
 * Findings copies the errors out of the parse context so that gtest can compare and print whole
 * lists.
 */
#include "scriptrunner/parser/parse_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvs {
namespace {

struct Finding {
  int kind;
  int severity;
  int position;
  std::string message;
  bool operator==(const Finding&) const = default;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Finding.
void PrintTo(const Finding& f, std::ostream* os) {
  *os << "{" << f.kind << ", " << f.severity << ", " << f.position << ", \"" << f.message << "\"}";
}

std::vector<Finding> Findings(const TParseContext& context) {
  std::vector<Finding> out;
  for (std::size_t i = 0; i < context.errors.Count(); ++i) {
    const TParserError& e = context.errors[i];
    out.push_back({e.kind, e.severity, e.position, e.GetMessageText()});
  }
  return out;
}

const TVar& Var(const TParseContext& context, const std::string& name) {
  const TVar* var = context.FindVar(name, true);
  if (var == nullptr) {
    throw std::runtime_error("no variable " + name);
  }
  return *var;
}

TEST(Parse, EmptyTextAndWrongFirstWordGiveOneSyntaxError) {
  for (const std::string text : {"", "   ", "SELECT 1", "BEGIN END"}) {
    const auto context = ParsePSQLObject(text, 3, kServerFB30);
    // The position is the end of the first word, or of the text if it is blank: "SELECT 1" gives
    // 6, "BEGIN END" gives 5 and three blanks give 3.
    EXPECT_EQ(Findings(*context),
              (std::vector<Finding>{{0, 0, static_cast<int>(text.size() > 3 ? text.find(' ') : text.size()),
                                     "Parsing error!"}}))
        << text;
  }
}

}  // namespace
}  // namespace qvs
