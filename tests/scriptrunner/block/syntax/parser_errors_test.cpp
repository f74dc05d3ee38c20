/*
 * Checks how parser findings are worded and counted, and how cursors are stored, looked up and
 * torn down. The error tests fill findings by hand or through the list, so no source text is
 * parsed. The cursor tests attach a small fake query that counts its closes, which shows what
 * destroying a cursor list does to the queries it refers to.
 */
#include "scriptrunner/block/syntax/parser_errors.h"

#include <gtest/gtest.h>

#include <memory>

#include "scriptrunner/block/syntax/cursors.h"

namespace qvs {
namespace {

struct MessageCase {
  int kind;
  std::string text;
  int value;
  std::string expected;
};

TEST(ParserErrors, MessageTexts) {
  // For kind 3 the value picks the noun: 1 gives input parameter, 2 output parameter and 0 plain
  // variable. A quote inside a name is doubled, so O'K is printed as 'O''K'. Kinds without a
  // message, here 47 and -1, give an empty string.
  const MessageCase cases[] = {
      {0, "", 0, "Parsing error!"},
      {0, "'99999999999999999999' is not a valid integer value", 0,
       "'99999999999999999999' is not a valid integer value"},
      {1, "X", 0, "Unknown variable: 'X'"},
      {2, "A", 0, "Variable redeclared: 'A'"},
      {3, "X", 1, "Input parameter 'X' declared, but never used"},
      {3, "Y", 2, "Output parameter 'Y' declared, but never used"},
      {3, "Z", 0, "Variable 'Z' declared, but never used"},
      {12, "", 0, "Feature not supported"},
      {22, "FOO", 0, "Unknown option: FOO"},
      {28, "A", 0, "Variable 'A' might not have been initialized"},
      {29, "O'K", 0, "Value assigned to 'O''K' never used"},
      {31, "X", 0, "MATCHED expected, but 'X' found"},
      {44, "", 0, "Domain based datatypes are ignored in QVSBlock. VARIANT datatype will be used instead"},
      {46, "@ns", 0, "Unknown QVSBlock namespace: @ns"},
      {47, "x", 0, ""},
      {-1, "x", 0, ""},
  };
  for (const MessageCase& c : cases) {
    TParserError error;
    error.kind = c.kind;
    error.text = c.text;
    error.value = c.value;
    EXPECT_EQ(error.GetMessageText(), c.expected) << "kind " << c.kind;
  }
}

TEST(ParserErrors, MessageLimitAndCounts) {
  TParserErrors errors;
  errors.AddError(3, "A", 0, kSeverityWarning, 1, 10);
  // This reference is kept across the next AddError and then written through, so growing the list
  // must not move findings already in it.
  TParserError& limit = errors.AddError(18, "", 0, kSeverityError, 5, 20);
  errors.AddError(29, "B", 0, kSeverityWarning, 1, 30);
  limit.message_limit = 1021;
  EXPECT_EQ(limit.GetMessageText(), "Exception message too long, only 1021 chars allowed");
  EXPECT_EQ(errors.ErrorCount(), 1);
  EXPECT_EQ(errors.WarningCount(), 2);
  EXPECT_EQ(errors[1].position, 20);
  EXPECT_EQ(errors[1].length, 5);
}

class FakeQuery : public TConnectionQuery {
 public:
  explicit FakeQuery(bool open) : open_(open) {}
  bool IsOpen() const override { return open_; }
  void Close() override {
    open_ = false;
    ++closes;
  }
  int closes = 0;

 private:
  bool open_;
};

TEST(Cursors, DestroyingClosesOnlyOwnedOpenQueries) {
  auto owned = std::make_shared<FakeQuery>(true);
  auto foreign = std::make_shared<FakeQuery>(true);
  {
    TSQLCursors cursors;
    cursors.Add(3).query = owned;
    TSQLCursor& other = cursors.Add(3);
    other.query = foreign;
    // Ownership is on unless switched off: the first cursor never sets it and its query is still
    // closed.
    other.owns_query = false;
  }
  EXPECT_EQ(owned->closes, 1);
  EXPECT_EQ(foreign->closes, 0);
  EXPECT_TRUE(foreign->IsOpen());
}

TEST(Cursors, NamesAndLookUp) {
  TSQLCursors cursors;
  TSQLCursor& c = cursors.Add(3);
  c.SetName("cur");
  c.AddFieldName("A");
  c.AddFieldName("A");
  c.AddFieldName("\"b\"");
  EXPECT_EQ(c.Name(), "CUR");
  EXPECT_EQ(c.field_names, (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(cursors.FindCursor("cur", false, 3), &c);
  // With true the name must match as stored, and SetName stored it in upper case; with false, cur
  // still finds CUR.
  EXPECT_EQ(cursors.FindCursor("cur", true, 3), nullptr);
  EXPECT_EQ(cursors.FindCursor("CUR", true, 3), &c);
  cursors.Remove(&c);
  EXPECT_EQ(cursors.Count(), 0u);
}

}  // namespace
}  // namespace qvs
