/*
 * Checks the context object that the parser fills while it reads a module, here driven by direct
 * calls instead of a parse. One root context owns sub-contexts for nested routines and blocks.
 * Findings reported on a sub-context go to the root, while names, replacements, statements, open
 * calls and flags are kept on the context they were recorded on. Several tests depend on call
 * order, since a sub-context or an open statement changes how later calls behave.
 */
#include "scriptrunner/block/syntax/parse_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvs {
namespace {

TEST(ParseContext, ReferencedAndAffectedObjectsSkipOwnRoutines) {
  TParseContext root(3, ServerCode::kFB30);
  root.own_name = "PROC";
  // Registers helper as a routine of this module, so later references to a procedure of that name
  // are not references to an outside object.
  root.CreateSubContext("helper", kContextProcedure, 10);
  root.AddReferencedObject("tab", kObjTable);
  root.AddReferencedObject("TAB", kObjTable);
  root.AddReferencedObject("tab", kObjFunction);
  root.AddReferencedObject("helper", kObjProcedure);
  // An object is identified by name and kind together: the repeated table is stored once, while
  // the function of the same name gets its own entry. Unquoted names are stored in upper case.
  EXPECT_EQ(root.referenced_objects, (std::vector<std::pair<std::string, int>>{{"TAB", 2}, {"TAB", 7}}));
  TQVSProcStatement& statement = root.NewStatement();
  root.AddAffectedObject(statement, "\"Tab\"", kObjTable);
  root.AddAffectedObject(statement, "helper", kObjProcedure);
  EXPECT_FALSE(root.self_reference);
  // A module that names itself still gets an entry, and the self_reference flag is set as well.
  // The sub-routine helper, by contrast, left neither.
  root.AddAffectedObject(statement, "proc", kObjProcedure);
  EXPECT_EQ(statement.affected_objects, (std::vector<std::pair<std::string, int>>{{"Tab", 2}, {"PROC", 3}}));
  EXPECT_TRUE(root.self_reference);
}

TEST(ParseContext, ReplacementsKeepPositionOrderAndKinds) {
  TParseContext root(3, ServerCode::kFB30);
  root.own_name = "PK";
  root.RecordReplacement("f", "", 5);  // no sub-routines yet: nothing to rename
  EXPECT_TRUE(root.replacements.empty());
  TParseContext& sub = root.CreateSubContext("f", kContextFunction, 0);
  // The same call that did nothing above now records an entry, because f has become a sub-routine.
  root.RecordReplacement("f", "", 40);
  root.RecordReplacement("g", "pk", 20);
  root.RecordReplacement("g", "other", 30);  // another package's routine stays
  root.RecordReplacement("g", "", 35);       // not one of ours
  root.RecordSpan(sub, 50, 60);
  // The entries were recorded at 40, 20 and 50 and must come out sorted by position. Kind 0 is the
  // name qualified with the module's own name, kind 2 the call of a sub-routine, and kind 1 the
  // span, which is nested because it was recorded for a sub-context.
  ASSERT_EQ(root.replacements.size(), 3u);
  EXPECT_EQ(root.replacements[0].kind, 0);
  EXPECT_EQ(root.replacements[0].position, 20);
  EXPECT_EQ(root.replacements[1].kind, 2);
  EXPECT_EQ(root.replacements[1].position, 40);
  EXPECT_EQ(root.replacements[2].kind, 1);
  EXPECT_TRUE(root.replacements[2].nested);
}

TEST(ParseContext, FindingsGoToTheRootAndSubContextsCloseIntoTheirParent) {
  const std::string source = "DECLARE QVSBLOCK inner AS BEGIN END";
  TParseContext root(3, ServerCode::kFB30);
  root.block_mode = true;
  TParseContext& sub = root.CreateSubContext("inner", kContextBlock, 17);
  // The new context takes the block mode from its parent, which is why the parent's flag is set
  // first.
  EXPECT_TRUE(sub.block_mode);
  EXPECT_EQ(sub.own_name, "INNER");
  sub.ReportSyntaxWarning(kErrDomainIgnored, "", 3, 4);
  sub.ReportSyntaxError(kErrFeatureNotSupported, "", 7, 2);
  EXPECT_EQ(sub.errors.Count(), 0u);
  EXPECT_EQ(root.errors.ErrorCount(), 1);
  EXPECT_EQ(root.errors.WarningCount(), 1);
  // The entry itself is in the root's list, but the context that reported the error remembers its
  // position.
  EXPECT_EQ(sub.last_error_position, 7);
  // Closing gives the parent a variable named after the sub-block, whose value is the source from
  // the start position to the end position. Here that is 17 to 35, the 18 characters from the name
  // to END.
  sub.CloseSubContext(false, static_cast<int>(source.size()), source);
  EXPECT_EQ(sub.end_position, 35);
  EXPECT_EQ(sub.flags, 0);
  const TVar* var = root.FindVar("inner", true);
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->Value().ToString(), "inner AS BEGIN END");
  // a quoted sub-block name keeps its case in the variable
  root.CreateSubContext("\"Mixed\"", kContextBlock, 0).CloseSubContext(false, 5, source);
  EXPECT_NE(root.FindVar("Mixed", false), nullptr);
}

// Unquoted call names are folded to upper case when pushed and quoted ones keep their case, so
// "Mixed" does not match mixed. Arguments are counted for the call on top of the stack.
TEST(ParseContext, CallStackAndScannerFlags) {
  TParseContext context(3, ServerCode::kFB30);
  EXPECT_EQ(context.calls.TopName(), "");
  EXPECT_EQ(context.calls.TopArgCount(), 0);
  context.calls.Push("qvsc_decode");
  EXPECT_TRUE(context.calls.IsDecode());
  context.calls.Push("\"Mixed\"");
  context.calls.CountArgument();
  context.calls.CountArgument();
  EXPECT_TRUE(context.calls.IsTop("\"Mixed\""));
  EXPECT_FALSE(context.calls.IsTop("mixed"));
  EXPECT_EQ(context.calls.TopArgCount(), 2);
  context.calls.Pop();
  EXPECT_EQ(context.calls.TopName(), "QVSC_DECODE");
  context.calls.Pop();
  // One pop more than there were pushes: popping an empty stack must leave it empty.
  context.calls.Pop();
  EXPECT_FALSE(context.calls.HasOpenCall());
  context.open.PushScannerFlag(true);
  context.open.PushScannerFlag(false);
  EXPECT_FALSE(context.open.PopScannerFlag());
  EXPECT_TRUE(context.open.PopScannerFlag());
  // The third pop finds no flag and gives false, the same as a stored false.
  EXPECT_FALSE(context.open.PopScannerFlag());
}

TEST(ParseContext, TriggerEventBitsAndTextFragments) {
  TParseContext context(3, ServerCode::kFB30);
  context.header.SetTriggerEventBit(0);
  // Neither 0 nor -2 names an event, so the type must stay 0.
  context.header.SetTriggerEventBit(-2);
  EXPECT_EQ(context.header.trigger_type, 0);
  context.header.SetTriggerEventBit(3);
  context.header.SetTriggerEventBit(-1);
  // The value -1 sets the whole event mask, which already includes bit 3. Adding the numbers
  // instead of combining the bits would carry into bit 4 and spoil the mask.
  EXPECT_EQ(context.header.trigger_type, 0x7FFFFFFFFFFFDFFE);  // no carry out of bit 3
  TQVSProcStatement& statement = context.NewStatement();
  AddTextFragment(statement, "INSERT INTO t VALUES (1)", 12, 13);
  ASSERT_EQ(statement.text_fragments.size(), 1u);
  EXPECT_EQ(statement.text_fragments[0].first, "t");
  // Start and end are packed into one number as end plus start times 99999, here 13 + 1199988 =
  // 1200001. The end is exclusive, so 12 to 13 is the single character t.
  EXPECT_EQ(statement.text_fragments[0].second, 13 + 12 * 99999);
}

// In dialect 3 a quoted name matches by exact case, so "Ab" is not found as ab. Unquoted names
// ignore case. In dialect 1 even the quoted name is found in another case.
TEST(ParseContext, DeclaredNamesByDialect) {
  TParseContext dialect3(3, ServerCode::kFB30);
  TVar& quoted = dialect3.NewVar();
  quoted.SetName("\"Ab\"", 3);
  TVar& plain = dialect3.NewVar();
  plain.SetName("cd", 3);
  EXPECT_TRUE(dialect3.IsDeclaredVar("\"Ab\""));
  EXPECT_FALSE(dialect3.IsDeclaredVar("ab"));
  EXPECT_TRUE(dialect3.IsDeclaredVar("Cd"));
  TParseContext dialect1(1, ServerCode::kFB30);
  dialect1.NewVar().SetName("\"Ab\"", 1);
  EXPECT_TRUE(dialect1.IsDeclaredVar("\"ab\""));
}

}  // namespace
}  // namespace qvs

namespace qvs {
namespace {

TEST(ParseContext, NewStatementsNestUnderOpenStatements) {
  TParseContext context(3, ServerCode::kFB30);
  TQVSProcStatement& handler = context.NewStatement();
  EXPECT_EQ(handler.level, 0);
  EXPECT_EQ(handler.owner, nullptr);
  // While a statement is on the open list, new statements get it as owner and lie one level
  // deeper. The conditions below also go to it and not to inner, which was never opened.
  context.open.statements.push_back(&handler);
  TQVSProcStatement& inner = context.NewStatement();
  EXPECT_EQ(inner.level, 1);
  EXPECT_EQ(inner.owner, &handler);
  context.AddWhenException("e_fail");
  context.AddWhenGdsCode("lock_conflict");
  context.AddWhenSqlCode(-803);
  context.AddWhenSqlState("23000");
  // The second value tells the kind of condition, and the SQL code is kept as text. Of the four,
  // the exception alone is a database object, so it alone appears among the references.
  EXPECT_EQ(handler.when_list, (std::vector<std::pair<std::string, int>>{
                                   {"e_fail", 1}, {"lock_conflict", 2}, {"-803", 3}, {"23000", 4}}));
  EXPECT_EQ(context.referenced_objects, (std::vector<std::pair<std::string, int>>{{"E_FAIL", 8}}));
  context.NewCursor().SetName("cur");
  // A successful lookup also stores the cursor in the statement, which the next line relies on.
  EXPECT_EQ(context.FindCursorRef(inner, "Cur"), inner.cursor);
  EXPECT_NE(inner.cursor, nullptr);
  EXPECT_EQ(context.FindCursorRef(inner, "other"), nullptr);
  EXPECT_TRUE(context.IsDeclaredCursor("CUR"));
  context.SetStatementName(inner, "\"Mixed\"");
  EXPECT_EQ(inner.name, "Mixed");
}

}  // namespace
}  // namespace qvs
