/*
 * Parses whole module texts and checks what the parser leaves in the context: findings with their
 * positions, header data, declared variables, sub-contexts and the byte code of default values.
 * ParsePSQLObject takes CREATE, ALTER and RECREATE texts, ParseBlock takes EXECUTE QVSBLOCK, and
 * ParseExecuteBlock takes EXECUTE BLOCK. Findings are collected in the context in the order they
 * arise and do not stop the test, except that a stack overflow in ParseExecuteBlock comes out as
 * an exception. Small helpers flatten findings, locate words in the source and fetch variables by
 * name.
 */
#include "scriptrunner/block/syntax/parse_entry.h"

#include "byte_code_dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qvs {
namespace {

using ::testing::Contains;
using ::testing::MatchesRegex;

// The defaulted comparison covers all four fields, so an expected finding must match in kind,
// severity, position and message.
struct Finding {
  int kind;
  int severity;
  int position;
  std::string message;
  bool operator==(const Finding&) const = default;
};

// The test framework finds this function by its name and argument type and uses it in failure
// messages; without it a mismatch would print raw bytes.
void PrintTo(const Finding& f, std::ostream* os) {
  *os << "{" << f.kind << ", " << f.severity << ", " << f.position << ", \"" << f.message << "\"}";
}

// Keeps the order of the list, so comparing with an expected vector also checks the order in which
// findings were recorded.
std::vector<Finding> Findings(const TParseContext& context) {
  std::vector<Finding> out;
  for (std::size_t i = 0; i < context.errors.Count(); ++i) {
    const TParserError& e = context.errors[i];
    out.push_back({e.kind, e.severity, e.position, e.GetMessageText()});
  }
  return out;
}

// Gives the first occurrence, so the searched text must be specific enough to hit the intended
// place. A text that is not found gives -1.
int At(const std::string& text, const std::string& what) {
  return static_cast<int>(text.find(what));
}

// Throws instead of returning a null pointer, so a missing variable fails its own test and the
// others still run.
const TVar& Var(const TParseContext& context, const std::string& name) {
  const TVar* var = context.FindVar(name, true);
  if (var == nullptr) {
    throw std::runtime_error("no variable " + name);
  }
  return *var;
}

TEST(Parse, TextsThatAreNoModuleGiveOneSyntaxErrorWhereTheScannerStands) {
  // The position is behind the last token read: SELECT ends at 6 and BEGIN at 5, while blanks are
  // skipped up to the end at 3. In the last case the parser stops after QVSBLOCK, at 16, as this
  // entry does not accept blocks.
  const struct {
    std::string text;
    int position;
  } cases[] = {{"", 0}, {"   ", 3}, {"SELECT 1", 6}, {"BEGIN END", 5}, {"EXECUTE QVSBLOCK AS", 16}};
  for (const auto& c : cases) {
    const auto context = ParsePSQLObject(c.text, 3, ServerCode::kFB30);
    EXPECT_EQ(Findings(*context), (std::vector<Finding>{{0, 0, c.position, "Parsing error!"}})) << c.text;
  }
}

TEST(Parse, DeepNestingRaisesTheStackOverflowMessage) {
  // Each open parenthesis stays on the parser's stack until its partner is read, so 5000 of them
  // exceed the limit although the text is well formed.
  const std::string deep = "EXECUTE BLOCK AS DECLARE x INTEGER = " + std::string(5000, '(') + "1" +
                           std::string(5000, ')') + "; BEGIN END";
  try {
    (void)ParseExecuteBlock(deep, 3, ServerCode::kFB30);
    // Without this line the test would pass if nothing were thrown.
    FAIL() << "no overflow";
  } catch (const ParserOverflowError& e) {
    EXPECT_THAT(e.what(), MatchesRegex("yyerror: yyparse stack overflow, yystate=[0-9]+, yylineno=1"));
  }
  // The limit must leave room for real texts: a thousand levels still parse without a finding.
  const std::string nested = "EXECUTE QVSBLOCK AS DECLARE x INTEGER = " + std::string(1000, '(') + "1" +
                             std::string(1000, ')') + "; BEGIN END";
  EXPECT_EQ(ParseBlock(nested, 3, ServerCode::kFB30)->errors.Count(), 0u);
  // A block too deep to parse is a syntax error with its place.
  const auto refused =
      ParseBlock("EXECUTE QVSBLOCK AS DECLARE x INTEGER = " + std::string(5000, '('), 3, ServerCode::kFB30);
  ASSERT_EQ(refused->errors.ErrorCount(), 1u);
  // The text before the first parenthesis is 40 characters long, so the error lies inside the run
  // of parentheses.
  EXPECT_GT(refused->errors[0].position, 40);
}

TEST(Parse, SemanticFindingsStayInFrontOfTheSyntaxError) {
  const std::string text =
      "CREATE PROCEDURE p AS DECLARE VARIABLE x INTEGER; DECLARE VARIABLE x INTEGER; BEGIN";
  // The text lacks its END, so the syntax error is reported at the end of the text. The second x
  // starts at 67 and was already reported while the declarations were read.
  const auto context = ParsePSQLObject(text, 3, ServerCode::kFB30);
  // no unused-variable warnings after a syntax error
  EXPECT_EQ(Findings(*context),
            (std::vector<Finding>{{2, 0, 67, "Variable redeclared: 'x'"},
                                  {0, 0, static_cast<int>(text.size()), "Parsing error!"}}));
  // The redeclared variable is kept in the list next to the first one.
  EXPECT_EQ(context->vars.Count(), 2u);
}

TEST(Parse, TableTriggerTypes) {
  // Adding 1 to the type shows its structure: the lowest bit tells AFTER from BEFORE, and each
  // pair of bits above it names an event, 1 insert, 2 update, 3 delete. For 17 this gives 18,
  // binary 10010: BEFORE, then insert, then update. The order in the text does not matter, as
  // DELETE OR INSERT after the change gives 26, or 27 with 1 added, binary 11011, with insert in
  // the lower pair.
  const struct {
    std::string header;
    std::int64_t type;
    int active;
    int position;
  } cases[] = {
      {"FOR x BEFORE INSERT OR UPDATE", 17, 1, 0},
      {"FOR x ACTIVE AFTER INSERT", 2, 1, 0},
      {"FOR x INACTIVE BEFORE DELETE POSITION 5", 5, 0, 5},
      {"FOR x AFTER DELETE OR INSERT", 26, 1, 0},
      {"FOR x BEFORE UPDATE OR DELETE", 27, 1, 0},
      {"FOR x BEFORE DELETE OR INSERT OR UPDATE", 113, 1, 0},
      {"FOR x AFTER UPDATE OR INSERT OR DELETE", 114, 1, 0},
  };
  for (const auto& c : cases) {
    const auto context =
        ParsePSQLObject("CREATE TRIGGER t " + c.header + " AS BEGIN EXIT; END", 3, ServerCode::kFB30);
    EXPECT_EQ(context->errors.Count(), 0u) << c.header;
    EXPECT_EQ(context->kind, kContextTrigger);
    EXPECT_EQ(context->own_name, "T");
    EXPECT_EQ(context->header.relation_name, "X");
    EXPECT_EQ(context->header.trigger_type, c.type) << c.header;
    EXPECT_EQ(context->header.active, c.active) << c.header;
    EXPECT_EQ(context->header.position, c.position) << c.header;
  }
  // ALTER may leave out the table, and the type still comes from the rest of the header.
  const auto altered =
      ParsePSQLObject("ALTER TRIGGER t INACTIVE AFTER UPDATE AS BEGIN EXIT; END", 3, ServerCode::kFB30);
  EXPECT_EQ(altered->header.trigger_type, 4);
  EXPECT_EQ(altered->header.active, 0);
}

TEST(Parse, DatabaseAndDdlTriggers) {
  // DDL trigger types are bit sets on top of this mark: bit 0 means AFTER and every event has its
  // own bit. CREATE TABLE (bit 1) with DROP PROCEDURE (bit 6) before the change gives 16384 + 2 +
  // 64 = 16450. Database triggers use consecutive numbers from 8192 instead. The higher event bits
  // need a 64-bit shift, as they lie beyond an int.
  constexpr std::int64_t kMark = 0x4000;
  const struct {
    std::string header;
    std::int64_t type;
    std::uint8_t flags;
  } cases[] = {
      {"ON CONNECT", 8192, kCtxDatabaseTrigger},
      {"INACTIVE ON DISCONNECT", 8193, kCtxDatabaseTrigger},
      {"ON TRANSACTION START POSITION 1", 8194, kCtxDatabaseTrigger},
      {"ON TRANSACTION COMMIT", 8195, kCtxDatabaseTrigger},
      {"ON TRANSACTION ROLLBACK", 8196, kCtxDatabaseTrigger},
      {"BEFORE CREATE TABLE OR DROP PROCEDURE", kMark | (1 << 1) | (1 << 6), kCtxDdlTrigger},
      {"AFTER ALTER CHARACTER SET", kMark | 1 | (std::int64_t{1} << 39), kCtxDdlTrigger},
      {"AFTER DROP PACKAGE BODY OR CREATE MAPPING",
       kMark | 1 | (std::int64_t{1} << 44) | (std::int64_t{1} << 45), kCtxDdlTrigger},
      {"BEFORE ANY DDL STATEMENT", kMark | 0x7FFFFFFFFFFFDFFE, kCtxDdlTrigger},
      // every event bit stays within its place when more events come with ANY
      {"AFTER DROP USER OR ANY DDL STATEMENT", kMark | 1 | 0x7FFFFFFFFFFFDFFE, kCtxDdlTrigger},
  };
  for (const auto& c : cases) {
    const auto context = ParsePSQLObject("CREATE OR ALTER TRIGGER t " + c.header + " AS BEGIN EXIT; END", 3,
                                         ServerCode::kFB30);
    EXPECT_EQ(context->errors.Count(), 0u) << c.header;
    EXPECT_EQ(context->header.trigger_type, c.type) << c.header;
    EXPECT_EQ(context->flags, c.flags) << c.header;
  }
  // Three of these pair an action with an object that has no such event. The last one puts a DDL
  // event behind a FOR clause, which belongs to table triggers.
  for (const std::string bad : {"BEFORE ALTER COLLATION", "AFTER ALTER PACKAGE BODY",
                                "AFTER CREATE CHARACTER SET", "FOR x BEFORE CREATE TABLE"}) {
    const auto context =
        ParsePSQLObject("CREATE TRIGGER t " + bad + " AS BEGIN EXIT; END", 3, ServerCode::kFB30);
    ASSERT_EQ(context->errors.Count(), 1u) << bad;
    EXPECT_EQ(context->errors[0].kind, 0);
  }
}

// Follows one header from the text to the stored variables and findings, with lower-case source to
// show that names and character sets are stored in upper case.
TEST(Parse, ProcedureHeaderDeclaresParametersAndLocals) {
  const std::string text =
      "create or alter procedure proc (a integer, b varchar(10) character set utf8 = 'x')\n"
      "returns (r numeric(10,2)) sql security invoker as\n"
      "declare variable v bigint;\n"
      "declare w smallint default 1 + 2;\n"
      "begin exit; end";
  const auto context = ParsePSQLObject(text, 3, ServerCode::kFB30);
  EXPECT_EQ(context->kind, kContextProcedure);
  EXPECT_EQ(context->own_name, "PROC");
  EXPECT_EQ(context->flags, kCtxSecurityInvoker);
  EXPECT_EQ(context->CountOutputParams(), 1);
  const TVar& b = Var(*context, "B");
  EXPECT_EQ(b.direction, kDirInput);
  EXPECT_EQ(b.data_type, kTypeVarChar);
  EXPECT_EQ(b.length, 10);
  EXPECT_EQ(b.charset, "UTF8");
  EXPECT_EQ(b.default_text, "'x'");
  const TVar& r = Var(*context, "R");
  EXPECT_EQ(r.direction, kDirOutput);
  // NUMERIC(10,2) is stored as a scaled integer: ten digits need the 64-bit type, and the two
  // decimals become a scale of -2.
  EXPECT_EQ(r.data_type, kTypeBigInt);
  EXPECT_EQ(r.precision, 10);
  EXPECT_EQ(r.scale, -2);
  EXPECT_EQ(Var(*context, "W").default_text, "1 + 2");
  // accepted defaults are recorded as spans for the formatter
  ASSERT_EQ(context->replacements.size(), 2u);
  EXPECT_EQ(context->replacements[0].kind, 1);
  EXPECT_EQ(text.substr(static_cast<std::size_t>(context->replacements[1].position), 5), "1 + 2");
  // A default counts as an assignment. That is why b and w get kind 29, assigned but not used,
  // while a, r and v get kind 3, not used at all.
  EXPECT_EQ(Findings(*context),
            (std::vector<Finding>{
                {3, 1, At(text, "a integer"), "Input parameter 'A' declared, but never used"},
                {29, 1, At(text, "b varchar"), "Value assigned to 'B' never used"},
                {3, 1, At(text, "r numeric"), "Output parameter 'R' declared, but never used"},
                {3, 1, At(text, "v bigint"), "Variable 'V' declared, but never used"},
                {29, 1, At(text, "w smallint"), "Value assigned to 'W' never used"},
            }));
}

TEST(Parse, UnusedVariableWarningsFollowReadsAndWrites) {
  // The body does nothing, so every read and write comes from the default expressions: b = a + i
  // writes b and reads a and i, and c = b reads b and writes c.
  const auto context = ParsePSQLObject(
      "CREATE PROCEDURE p (i INTEGER) RETURNS (o INTEGER) AS\n"
      "DECLARE a INTEGER;\n"
      "DECLARE b INTEGER = a + i;\n"
      "DECLARE c INTEGER = b;\n"
      "BEGIN EXIT; END",
      3, ServerCode::kFB30);
  std::vector<std::pair<int, std::string>> warnings;
  for (std::size_t i = 0; i < context->errors.Count(); ++i) {
    warnings.emplace_back(context->errors[i].kind, context->errors[i].text);
  }
  // i is read (no warning for input), a is read but never set, b set and read, c set only
  EXPECT_EQ(warnings, (std::vector<std::pair<int, std::string>>{{3, "O"}, {28, "A"}, {29, "C"}}));
}

TEST(Parse, FunctionResultAndExternalBody) {
  const auto context =
      ParsePSQLObject("CREATE FUNCTION f (x INTEGER) RETURNS VARCHAR(5) DETERMINISTIC AS BEGIN EXIT; END", 3,
                      ServerCode::kFB30);
  EXPECT_EQ(context->kind, kContextFunction);
  EXPECT_EQ(context->flags, kCtxDeterministic);
  // The function's result is kept as a variable whose name has parentheses, so it cannot clash
  // with a plain declared name.
  const TVar& result = Var(*context, "(RESULT)");
  EXPECT_EQ(result.data_type, kTypeVarChar);
  EXPECT_EQ(result.length, 5);
  // The result counts as written and read from the start, so it gets no unused-variable warning.
  EXPECT_EQ(result.flags, kVarWritten | kVarRead | kVarResult);
  EXPECT_EQ(Findings(*context),
            (std::vector<Finding>{{3, 1, 19, "Input parameter 'X' declared, but never used"}}));

  const auto external = ParsePSQLObject("CREATE PROCEDURE p (a INTEGER) EXTERNAL NAME 'lib!fn' ENGINE udr", 3,
                                        ServerCode::kFB30);
  EXPECT_EQ(external->errors.Count(), 0u);  // nothing to use in an external body
  EXPECT_EQ(external->flags, kCtxExternal);
  // The entry point is stored without its quotes and keeps its case.
  EXPECT_EQ(external->header.external_entry, "lib!fn");
  EXPECT_EQ(external->header.external_engine, "udr");
}

TEST(Parse, SqlSecurityTakesOnlyItsThreeWords) {
  EXPECT_EQ(
      ParsePSQLObject("CREATE PROCEDURE p SQL SECURITY DEFINER AS BEGIN END", 3, ServerCode::kFB40)->flags,
      kCtxSecurityDefiner);
  const auto wrong =
      ParsePSQLObject("CREATE PROCEDURE p SQL SECURITY OWNER AS BEGIN END", 3, ServerCode::kFB40);
  // The error points to 32, where the word OWNER starts, and not behind it.
  EXPECT_EQ(Findings(*wrong), (std::vector<Finding>{{0, 0, 32, "Parsing error!"}}));
}

TEST(Parse, PackagesOpenSubContextsPerRoutine) {
  const auto header = ParsePSQLObject(
      "CREATE PACKAGE pk AS BEGIN FUNCTION f (a INTEGER) RETURNS INTEGER; "
      "PROCEDURE p (b INTEGER); END",
      3, ServerCode::kFB30);
  EXPECT_EQ(header->errors.Count(), 0u);  // headers have nothing to use
  EXPECT_EQ(header->kind, kContextPackage);
  ASSERT_EQ(header->sub_contexts.size(), 2u);
  const TParseContext& f = *header->sub_contexts[0];
  EXPECT_EQ(f.kind, kContextFunction);
  EXPECT_EQ(f.own_name, "F");
  // A routine in a package header has no body and is marked as a forward declaration. Its result
  // therefore has the result flag alone, without the read and written flags seen on a function
  // with a body.
  EXPECT_EQ(f.flags, kCtxForward);
  EXPECT_EQ(Var(f, "(RESULT)").flags, kVarResult);
  EXPECT_EQ(Var(f, "A").direction, kDirInput);
  EXPECT_EQ(header->sub_contexts[1]->kind, kContextProcedure);

  const std::string body_text =
      "RECREATE PACKAGE BODY pk AS BEGIN\n"
      "PROCEDURE p (a INTEGER) AS DECLARE v INTEGER; BEGIN END\n"
      "FUNCTION g RETURNS INTEGER;\n"
      "END";
  const auto body = ParsePSQLObject(body_text, 3, ServerCode::kFB30);
  EXPECT_EQ(body->kind, kContextPackageBody);
  EXPECT_EQ(body->own_name, "PK");
  ASSERT_EQ(body->sub_contexts.size(), 2u);
  // In a package body the mark depends on the routine: p has a body, while g is just declared.
  EXPECT_EQ(body->sub_contexts[0]->flags, 0);
  EXPECT_EQ(body->sub_contexts[1]->flags, kCtxForward);
  // The variables of p belong to its own context, so the package body has none, even though the
  // warning about v is in its list.
  EXPECT_EQ(body->vars.Count(), 0u);
  // the routines' warnings land in the package body's list
  EXPECT_THAT(Findings(*body),
              Contains(Finding{3, 1, At(body_text, "v INTEGER"), "Variable 'V' declared, but never used"}));
}

// Uses most parts of a block header in one text. The three findings are of different kinds, and
// none of them stops the parse, so the declarations after them can be checked too.
TEST(Parse, BlockHeaderOptionsAndDeclarations) {
  const std::string text =
      "EXECUTE QVSBLOCK b (i INTEGER = 5) RETURNS (o VARIANT)\n"
      "OPTION Explicit OPTION debug OPTION foo AS\n"
      "DECLARE VARIABLE e ENUM('a', 'b''c');\n"
      "DECLARE VARIABLE d some_domain;\n"
      "DECLARE VARIABLE c VARCHAR(10) COMMENT 'note';\n"
      "DECLARE VARIABLE z INTEGER = y;\n"
      "DECLARE QVSBLOCK sub AS BEGIN END\n"
      "BEGIN END;";
  const auto context = ParseBlock(text, 3, ServerCode::kFB30);
  EXPECT_TRUE(context->block_mode);
  EXPECT_EQ(context->own_name, "B");
  // The accepted options are combined as bits and their names ignore case. The unknown one adds a
  // finding and no bit.
  EXPECT_EQ(context->block_options, kOptExplicit | kOptDebug);
  EXPECT_EQ(Findings(*context),
            (std::vector<Finding>{
                {22, 0, At(text, "foo"), "Unknown option: FOO"},
                {44, 1, At(text, "some_domain"),
                 "Domain based datatypes are ignored in QVSBlock. VARIANT datatype will be used "
                 "instead"},
                {1, 0, At(text, "y;"), "Unknown variable: 'y'"},
            }));
  const TVar& i = Var(*context, "I");
  EXPECT_EQ(i.default_text, "5");
  // The default of 5 counts as a write.
  EXPECT_EQ(i.flags, kVarWritten);
  EXPECT_EQ(Var(*context, "O").data_type, kTypeUntyped);
  EXPECT_EQ(Var(*context, "E").data_type, kTypeEnum);
  // A doubled quote inside the literal stands for one quote.
  EXPECT_EQ(Var(*context, "E").EnumNames(), (std::vector<std::string>{"a", "b'c"}));
  // The domain is not looked up in a block, so d falls back to the untyped kind that VARIANT has,
  // which is what the warning announces.
  EXPECT_EQ(Var(*context, "D").data_type, kTypeUntyped);
  EXPECT_EQ(Var(*context, "C").comment, "note");
  ASSERT_EQ(context->sub_contexts.size(), 1u);
  const TParseContext& sub = *context->sub_contexts[0];
  EXPECT_EQ(sub.kind, kContextBlock);
  EXPECT_TRUE(sub.block_mode);
  EXPECT_EQ(Var(*context, "SUB").data_type, kTypeUntyped);
  // The nested block is also a variable of the outer one, and its value is the source from the
  // block's name to its END.
  EXPECT_EQ(Var(*context, "SUB").Value().ToString(), "sub AS BEGIN END");
}

TEST(Parse, BlockDeclaresUnknownNamesUnlessExplicit) {
  // Without OPTION Explicit the unknown y becomes an untyped variable instead of an error. It is
  // read and never set, yet the block gets no warning for that.
  const auto context =
      ParseBlock("EXECUTE QVSBLOCK AS DECLARE x INTEGER = y + 1; BEGIN END", 3, ServerCode::kFB30);
  EXPECT_EQ(context->errors.Count(), 0u);
  EXPECT_EQ(Var(*context, "Y").data_type, kTypeUntyped);
  EXPECT_EQ(Var(*context, "Y").flags, kVarRead);
}

TEST(Parse, PsqlOnlyWordsAreNamesInBlocksAndTheOtherWayRound) {
  // ParsePSQLObject refuses both kinds of EXECUTE text; each has its own entry function.
  EXPECT_EQ(ParsePSQLObject("EXECUTE QVSBLOCK AS BEGIN END", 3, ServerCode::kFB30)->errors.ErrorCount(), 1);
  EXPECT_EQ(ParsePSQLObject("EXECUTE BLOCK AS BEGIN END", 3, ServerCode::kFB30)->errors.ErrorCount(), 1);
  const auto block = ParseExecuteBlock(
      "EXECUTE BLOCK (a INTEGER = ?) RETURNS (r INTEGER) AS DECLARE v INTEGER = 1; BEGIN EXIT; END", 3,
      ServerCode::kFB30);
  EXPECT_TRUE(block->execute_block);
  EXPECT_FALSE(block->block_mode);
  std::vector<std::pair<int, std::string>> warnings;
  for (std::size_t i = 0; i < block->errors.Count(); ++i) {
    warnings.emplace_back(block->errors[i].kind, block->errors[i].text);
  }
  // The ? default of a counts as a write just as the 1 of v does, so both are reported as assigned
  // but not used.
  EXPECT_EQ(warnings, (std::vector<std::pair<int, std::string>>{{29, "A"}, {3, "R"}, {29, "V"}}));
}

TEST(Parse, MessageLimitFollowsTheServer) {
  const struct {
    ServerCode code;
    int limit;
  } cases[] = {
      {ServerCode::kFB25, 1021}, {ServerCode::kFB40, 1021}, {ServerCode::kFB10, 78}, {ServerCode::kNone, 78}};
  // kNone gets the small limit of kFB10 here, although the keyword tables treat it like a new
  // server for the crypt words.
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePSQLObject("CREATE PROCEDURE p AS BEGIN END", 3, c.code)->message_limit, c.limit);
  }
}

// One declaration in a procedure: the type it gives and the findings it records.
struct DeclarationCase {
  std::string declaration;
  int dialect;
  int code;
  int type;
  int sub_type;
  int precision;
  int scale;
  int length;
  // Holds the kinds of errors in the order they were recorded; warnings are left out.
  std::vector<int> errors;
};

TEST(Parse, DeclaredTypes) {
  // The precision picks the storage type: DECIMAL(4) gives 7, DECIMAL(9,3) gives 8, NUMERIC(10,2)
  // gives 16 and NUMERIC(25,4) gives 26. In dialect 1 the same NUMERIC(10,2) becomes 27, the type
  // of DOUBLE PRECISION. A missing length is filled in, 1 for CHAR and 80 for BLOB, where length
  // means the segment size. A type the server refuses is still stored: DECFLOAT(20) keeps 25 and
  // its precision next to errors 12 and 43.
  const DeclarationCase cases[] = {
      {"SMALLINT", 3, 15, 7, 0, 0, 0, 0, {}},
      {"INT", 3, 15, 8, 0, 0, 0, 0, {}},
      {"NUMERIC(10,2)", 3, 15, 16, 1, 10, -2, 0, {}},
      {"NUMERIC(10,2)", 1, 15, 27, 1, 10, -2, 0, {}},
      {"DECIMAL(4)", 3, 15, 7, 2, 4, 0, 0, {}},
      {"DECIMAL(9,3)", 3, 15, 8, 2, 9, -3, 0, {}},
      {"NUMERIC(25,4)", 3, 16, 26, 1, 25, -4, 0, {}},
      {"NUMERIC", 3, 15, 8, 1, 0, 0, 0, {}},
      {"__MONEY(4)", 3, 6, 16, 5, 0, -4, 0, {}},
      {"__NMONEY", 3, 0, 16, 4, 0, 0, 0, {}},
      {"DECFLOAT(16)", 3, 16, 24, 0, 16, 0, 0, {}},
      {"DECFLOAT", 3, 16, 25, 0, 34, 0, 0, {}},
      {"DECFLOAT(20)", 3, 16, 25, 0, 20, 0, 0, {43}},
      {"DECFLOAT(20)", 3, 13, 25, 0, 20, 0, 0, {12, 43}},
      {"FLOAT(10)", 3, 15, 27, 0, 0, 0, 0, {}},
      {"LONG FLOAT", 3, 15, 27, 0, 0, 0, 0, {}},
      {"DOUBLE PRECISION", 3, 15, 27, 0, 0, 0, 0, {}},
      {"CHAR", 3, 15, 14, 0, 0, 0, 1, {}},
      {"NATIONAL CHARACTER VARYING(7)", 3, 15, 37, 0, 0, 0, 7, {}},
      {"BINARY(4)", 3, 16, 14, 1, 0, 0, 4, {}},
      {"BLOB SUB_TYPE 1 SEGMENT SIZE 100", 3, 15, 261, 1, 0, 0, 100, {}},
      {"BLOB(200, -5)", 3, 15, 261, -5, 0, 0, 200, {}},
      {"BLOB", 3, 15, 261, 0, 0, 0, 80, {}},
      {"BOOLEAN", 3, 15, 17, 0, 0, 0, 0, {}},
      {"BOOLEAN", 3, 13, 17, 0, 0, 0, 0, {11}},
      {"BIGINT", 3, 4, 16, 0, 0, 0, 0, {7}},
      {"INT128", 3, 15, 26, 0, 0, 0, 0, {7}},
      {"DATE", 1, 15, 35, 0, 0, 0, 0, {}},
      {"DATE", 3, 15, 12, 0, 0, 0, 0, {}},
      {"TIME", 1, 15, 13, 0, 0, 0, 0, {4}},
      {"TIME WITH TIME ZONE", 3, 16, 28, 0, 0, 0, 0, {}},
      {"TIMESTAMP WITHOUT TIME ZONE", 3, 16, 35, 0, 0, 0, 0, {}},
      {"VARIANT", 3, 15, 1, 0, 0, 0, 0, {12}},
      {"INTEGER NOT NULL", 3, 9, 8, 0, 0, 0, 0, {12}},
      {"INTEGER = 1", 3, 4, 8, 0, 0, 0, 0, {16}},
      {"INTEGER DEFAULT 1", 3, 5, 8, 0, 0, 0, 0, {}},
      {"VARCHAR(20) COLLATE X", 3, 9, 37, 0, 0, 0, 20, {0}},
      {"INTEGER COLLATE X", 3, 15, 8, 0, 0, 0, 0, {0}},
      {"TYPE OF COLUMN t.c", 3, 15, 0, 0, 0, 0, 0, {}},
      {"KIND OF dom", 3, 15, 0, 0, 0, 0, 0, {35}},
  };
  for (const DeclarationCase& c : cases) {
    const auto context =
        ParsePSQLObject("CREATE PROCEDURE p AS DECLARE VARIABLE v " + c.declaration + "; BEGIN END",
                        c.dialect, static_cast<ServerCode>(c.code));
    const std::string what = c.declaration + " / " + std::to_string(c.code);
    const TVar& v = Var(*context, "V");
    EXPECT_EQ(v.data_type, c.type) << what;
    EXPECT_EQ(v.sub_type, c.sub_type) << what;
    EXPECT_EQ(v.precision, c.precision) << what;
    EXPECT_EQ(v.scale, c.scale) << what;
    EXPECT_EQ(v.length, c.length) << what;
    std::vector<int> errors;
    for (std::size_t i = 0; i < context->errors.Count(); ++i) {
      // The declared v is not used in the body, so warnings are expected here and have to be
      // skipped.
      if (context->errors[i].severity == kSeverityError) {
        errors.push_back(context->errors[i].kind);
      }
    }
    EXPECT_EQ(errors, c.errors) << what;
  }
}

TEST(Parse, TypeDetailsAndCollateTexts) {
  const auto context = ParsePSQLObject(
      "CREATE PROCEDURE p (o INTEGER) RETURNS (q INTEGER = 1) AS\n"
      "DECLARE a TYPE OF COLUMN tab.col;\n"
      "DECLARE b TYPE OF dom;\n"
      "DECLARE c VARCHAR(3) COLLATE x;\n"
      "DECLARE d NCHAR(2);\n"
      "DECLARE e BLOB SUB_TYPE text;\n"
      "DECLARE f INTEGER COLLATE x;\n"
      "BEGIN END",
      3, ServerCode::kFB25);
  const TVar& a = Var(*context, "A");
  EXPECT_EQ(a.RelationName(), "TAB");
  EXPECT_EQ(a.DomainName(), "COL");
  // A column type sets two flags, the general TYPE OF mark and the one for columns; a domain type
  // shares the first and has its own second one.
  EXPECT_EQ(a.flags, kVarTypeOfColumn | kVarTypeOf);
  EXPECT_EQ(Var(*context, "B").flags, kVarDomainTyped | kVarTypeOf);
  EXPECT_EQ(Var(*context, "D").charset, "+");
  EXPECT_EQ(Var(*context, "E").sub_type_name, "TEXT");
  // TYPE OF COLUMN refers to two objects, the table and the column, and TYPE OF to one, the
  // domain. They are listed in the order of the declarations.
  EXPECT_EQ(context->referenced_objects,
            (std::vector<std::pair<std::string, int>>{{"TAB", 2}, {"COL", 11}, {"DOM", 1}}));
  std::vector<std::string> messages;
  for (std::size_t i = 0; i < context->errors.Count(); ++i) {
    if (context->errors[i].severity == kSeverityError) {
      messages.push_back(context->errors[i].GetMessageText());
    }
  }
  // The first message belongs to the output parameter q, whose default is refused. The second
  // belongs to f; the COLLATE on the VARCHAR c is accepted on this server.
  EXPECT_EQ(messages, (std::vector<std::string>{"Default values not supported",
                                                "COLLATE clause not allowed for specified datatype"}));
  // On this older server the clause is refused even for a character type, so the message speaks of
  // the clause and not of the type.
  const auto old_server = ParsePSQLObject("CREATE PROCEDURE p AS DECLARE c VARCHAR(3) COLLATE x; BEGIN END",
                                          3, ServerCode::kFB20);
  EXPECT_EQ(old_server->errors[0].GetMessageText(),
            "COLLATE clause not supported for procedure parameters/variables");
}

TEST(Parse, DeclarationNamesAndSubRoutines) {
  const std::string long_name(32, 'n');
  const auto context = ParsePSQLObject(
      "CREATE PROCEDURE p AS\n"
      "DECLARE " +
          long_name +
          " INTEGER;\n"
          "DECLARE PROCEDURE sp (a INTEGER) AS DECLARE x INTEGER; BEGIN END\n"
          "DECLARE FUNCTION sf RETURNS INTEGER;\n"
          "BEGIN END",
      3, ServerCode::kFB30);
  EXPECT_EQ(context->errors[0].kind, kErrNameTooLong);
  // The first line with its break takes 22 characters and DECLARE with its blank 8, so the finding
  // points at the name itself.
  EXPECT_EQ(context->errors[0].position, 30);
  ASSERT_EQ(context->sub_contexts.size(), 2u);
  const TParseContext& sp = *context->sub_contexts[0];
  EXPECT_EQ(sp.own_name, "SP");
  EXPECT_EQ(sp.parent, context.get());
  EXPECT_EQ(sp.vars.Count(), 2u);
  // The variable with the long name is kept in spite of its error. The parameter and the local of
  // sp are counted in its own context.
  EXPECT_EQ(context->vars.Count(), 1u);
  EXPECT_EQ(context->sub_contexts[1]->flags, kCtxForward);
  EXPECT_EQ(Var(*context->sub_contexts[1], "(RESULT)").direction, kDirOutput);
}

// A named parameter as a default, "= ?name" as "= :name", is taken as written and compiles to no
// byte code: the value comes from whoever fills the parameter.
TEST(Parse, NamedParameterDefaultsAreAcceptedWithoutByteCode) {
  using Entry = std::unique_ptr<TParseContext> (*)(std::string_view, int, ServerCode);
  // The table stores plain function pointers with three parameters. ParseBlock takes a further
  // optional argument, so it does not fit and is wrapped in a lambda without captures; the other
  // two are used directly.
  const struct {
    std::string text;
    Entry parse;
  } cases[] = {
      // in a block ":Q" is the block's own variable Q, computed
      {"EXECUTE QVSBLOCK (I INTEGER = ?P, J INTEGER = ?Q) AS DECLARE V INTEGER = ?P; BEGIN END",
       [](std::string_view text, int dialect, ServerCode code) { return ParseBlock(text, dialect, code); }},
      {"CREATE PROCEDURE X (I INTEGER = ?P, J INTEGER = :Q) AS DECLARE V INTEGER = ?P; BEGIN V = I + J; "
       "END",
       ParsePSQLObject},
      {"EXECUTE BLOCK (I INTEGER = ?P, J INTEGER = :Q) AS DECLARE V INTEGER = ?P; BEGIN V = I + J; END",
       ParseExecuteBlock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto context = c.parse(c.text, 3, ServerCode::kFB30);
    EXPECT_EQ(context->errors.ErrorCount(), 0);
    EXPECT_EQ(Var(*context, "I").default_text, "?P");
    // In a block :Q would be an expression over a variable, so that text uses ?Q for the same
    // purpose.
    EXPECT_EQ(Var(*context, "J").default_text, context->block_mode ? "?Q" : ":Q");
    EXPECT_EQ(Var(*context, "V").default_text, "?P");
    for (const char* name : {"I", "J", "V"}) {
      EXPECT_TRUE(Var(*context, name).default_code.Empty()) << name;
      // The parameter counts as assigned even though there is no code that assigns it, so reading
      // the variable later does not look like reading an unset one.
      EXPECT_NE(Var(*context, name).flags & kVarWritten, 0) << name;
      EXPECT_EQ(context->DefaultAssignment(Var(*context, name)), nullptr) << name;
    }
    // Outside blocks the server gets the default's text, as for any default it accepts.
    EXPECT_EQ(context->replacements.size(), context->block_mode ? 0u : 3u);
  }
  // The name belongs to the "?": a block's COMMENT still follows it.
  const auto commented =
      ParseBlock("EXECUTE QVSBLOCK AS DECLARE V INTEGER = ?P COMMENT 'p'; BEGIN END", 3, ServerCode::kFB30);
  EXPECT_EQ(commented->errors.ErrorCount(), 0);
  EXPECT_EQ(Var(*commented, "V").comment, "p");
}

TEST(Parse, DefaultValuesCompileToByteCode) {
  const std::string text =
      "EXECUTE QVSBLOCK AS\n"
      "DECLARE a INTEGER = 1 + 2 * 3;\n"
      "DECLARE b INTEGER = -9223372036854775808;\n"
      "DECLARE c INTEGER = 99999999999999999999;\n"
      "DECLARE d VARCHAR(99999999999999999999);\n"
      "BEGIN END";
  const auto context = ParseBlock(text, 3, ServerCode::kFB30);
  // The expected code is written by hand in postfix order: the operands 1, 2 and 3 come first,
  // then the multiplication, then the addition, because * binds tighter than +.
  TByteCodeStream a;
  a.EmitOpcode(Opcode::kInteger);
  a.EmitInt32(1);
  a.EmitOpcode(Opcode::kInteger);
  a.EmitInt32(2);
  a.EmitOpcode(Opcode::kInteger);
  a.EmitInt32(3);
  a.EmitOperator(OperatorCode::kMultiply);
  a.EmitOperator(OperatorCode::kAdd);
  EXPECT_EQ(Var(*context, "A").default_code.Bytes(), a.Bytes());
  // The smallest 64-bit value must come out as a single constant with no separate negation behind
  // it.
  TByteCodeStream b;
  b.EmitOpcode(Opcode::kLargeInt);
  b.EmitLargeInt(std::numeric_limits<std::int64_t>::min());  // the minus takes back the literal's negation
  EXPECT_EQ(Var(*context, "B").default_code.Bytes(), b.Bytes());
  // a literal beyond 64 bits is a finding, not an exception
  EXPECT_EQ(Findings(*context),
            (std::vector<Finding>{
                {0, 0, At(text, "9999"), "'99999999999999999999' is not a valid integer value"},
                {0, 0, At(text, "(9999") + 1, "'99999999999999999999' is not a valid integer value"}}));
}

}  // namespace
}  // namespace qvs

namespace qvs {
namespace {

// Compares the default's byte code in postfix form, where the order of operands and operators
// shows how the expression was grouped. Two groupings are easy to get wrong: || binds tighter than
// *, so a || b * c is (a || b) * c, and a leading minus covers a whole product but not a sum, so
// -a * b negates the result while -a + b negates a.
TEST(Parse, ExpressionPrecedenceInDefaults) {
  // In the dump, L marks an integer beyond 32 bits, such as 2147483648, D a number with a decimal
  // point, and F one written with an exponent. Hex 0x10 shows as plain 16, and != has the same
  // operator as <>.
  const struct {
    std::string expression;
    std::string code;
  } cases[] = {
      {"a + b * c", "A B C * +"},
      {"a || b * c", "A B || C *"},
      {"a + b || c", "A B C || +"},
      {"-a * b", "A B * neg"},
      {"-a + b", "A neg B +"},
      {"a - b - c", "A B - C -"},
      {"NOT a = 1", "A 1 = not"},
      {"a = 1 AND b = 2 OR c IS NOT NULL", "A 1 = B 2 = and C notnull or"},
      {"(a > b) = (c > d)", "A B > C D > ="},
      {"a != b", "A B <>"},
      {"'It''s' || NULL", "'It's' null ||"},
      {"2147483647 + 2147483648", "2147483647 L2147483648 +"},
      {"0x10 / 1.5", "16 D1.5 /"},
      {"1.50e0 * 0.10", "F1.500000 D0.10 *"},
      {"TRUE", "true"},
  };
  for (const auto& c : cases) {
    const auto context = ParseBlock(
        "EXECUTE QVSBLOCK (a INTEGER, b INTEGER, c INTEGER, d INTEGER) "
        "AS DECLARE x VARIANT = " +
            c.expression + "; BEGIN END",
        3, ServerCode::kFB30);
    // All four names are declared as parameters, so a finding here would mean the expression
    // itself was not accepted.
    EXPECT_EQ(context->errors.Count(), 0u) << c.expression;
    EXPECT_EQ(Postfix(Var(*context, "X").default_code), c.code) << c.expression;
  }
}

}  // namespace
}  // namespace qvs
