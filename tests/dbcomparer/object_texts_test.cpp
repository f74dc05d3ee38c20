/*
 * Checks, character for character, the statements that single objects write about themselves:
 * headers, full and empty bodies, and create, alter and drop forms. Most objects live on the stack
 * and are never added to the container; they hold its address and take the server options, and any
 * domains they refer to, from there. Some tests therefore change the server version halfway and
 * ask the same object again. Expected texts use CRLF line ends, so a changed break or blank fails
 * a test.
 */
#include <gtest/gtest.h>

#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/external_function.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"
#include "structure_builders.h"

namespace dbc {
namespace {

using namespace dbc::testing;

// A single container is enough, since nothing is compared between two sides. Each test gets a
// fresh one, so version changes and added domains do not carry over.
class ObjectTexts : public ::testing::Test {
 protected:
  ObjectTexts() { PrepareSide(objs_, false); }
  TObjs objs_;
};

// The placeholder body depends on the routine: EXIT for a procedure without outputs, SUSPEND for
// one with outputs, RETURN NULL for a function.
TEST_F(ObjectTexts, RoutineHeadersAndEmptyBodies) {
  TPrcData bare(&objs_);
  bare.Name = "RECALC";
  EXPECT_EQ(bare.Ddl().GetHeaderSQL(false), "PROCEDURE RECALC");
  EXPECT_EQ(bare.Ddl().GetCreateEmptyBodySQL(), "CREATE PROCEDURE RECALC\r\nAS\r\nBEGIN\r\n  EXIT;\r\nEND");

  TPrcData selectable(&objs_);
  selectable.Name = "LIST";
  selectable.AddOutput(IntColumn(objs_, "ID"));
  EXPECT_EQ(selectable.Ddl().GetHeaderSQL(false), "PROCEDURE LIST\r\nRETURNS (\r\n  ID INTEGER)");
  EXPECT_EQ(selectable.Ddl().GetEmptyBody(), "BEGIN\r\n  SUSPEND;\r\nEND");

  auto domain = std::make_unique<TDmnData>(&objs_);
  domain->Name = "D_MONEY";
  domain->Body->FieldType = ftype::kNumeric;
  domain->Body->Precision = 15;
  domain->Body->Scale = 4;
  // The domain has to be in the container, because the parameter below refers to it by name only.
  // Precision 15 and scale 4 come back as NUMERIC(15,4) in the empty-body text.
  objs_.Add(std::move(domain));
  TPrcData function(&objs_);
  function.Name = "PRICE";
  // Switching the flag also changes Kind, which is checked below.
  function.SetIsFunction(true);
  function.Deterministic = true;
  auto amount = std::make_unique<TFldData>(&objs_);
  amount->Name = "AMOUNT";
  amount->FieldType = ftype::kDomainType;
  amount->DomainName = "D_MONEY";
  function.AddInput(std::move(amount));
  // A function's result is stored as an output column. Its type appears after RETURNS, but the
  // name RESULT is not written.
  function.AddOutput(IntColumn(objs_, "RESULT"));
  EXPECT_EQ(function.Kind, ObjKind::StoredFunction);
  EXPECT_EQ(function.Ddl().GetHeaderSQL(false),
            "FUNCTION PRICE(\r\n  AMOUNT D_MONEY)\r\nRETURNS INTEGER DETERMINISTIC");
  // The empty body needs no domain: the base type is written, the domain shown as a comment.
  EXPECT_EQ(function.Ddl().GetAlterEmptyBodySQL(),
            "ALTER FUNCTION PRICE(\r\n  AMOUNT /* D_MONEY */ NUMERIC(15,4))\r\nRETURNS INTEGER "
            "DETERMINISTIC\r\nAS\r\n"
            "BEGIN\r\n  RETURN NULL;\r\nEND");
}

TEST_F(ObjectTexts, ExternalBodiesGetADelimiterTheyDoNotClose) {
  TPrcData routine(&objs_);
  routine.Name = "EXT";
  routine.EntryPoint = "lib!fn'x";
  routine.EngineName = "UDR";
  // The body contains !' and would end a literal delimited by an exclamation mark too early, so
  // the writer moves on to #. The entry point is an ordinary literal, where the apostrophe is
  // doubled instead.
  routine.Source = "say 'hi!'";
  EXPECT_EQ(routine.Ddl().GetCreateSQL(),
            "CREATE PROCEDURE EXT\r\nEXTERNAL NAME 'lib!fn''x' ENGINE UDR\r\nAS\r\nq'#say 'hi!'#'");
}

// The stored header text is reused as it stands until a public routine takes a domain parameter;
// then the header is written anew from the routines.
TEST_F(ObjectTexts, PackageHeaderIsRegeneratedOnlyForDomainParameters) {
  TPkgData package(&objs_);
  package.Name = "PK";
  package.Header = "BEGIN\r\n  PROCEDURE P;\r\nEND";
  auto visible = std::make_unique<TPrcData>(&objs_);
  visible->Name = "P";
  // The package owns the routine from here on. The borrowed pointer is kept so that a parameter
  // can be added later and seen by the package.
  TPrcData* const p = package.AddRoutine(std::move(visible));
  auto hidden = std::make_unique<TPrcData>(&objs_);
  hidden->Name = "H";
  hidden->IsPrivate = true;
  auto typed = IntColumn(objs_, "A");
  typed->TypeOf = true;
  typed->FieldType = ftype::kDomainType;
  typed->DomainName = "D_X";
  hidden->AddInput(std::move(typed));
  package.AddRoutine(std::move(hidden));
  EXPECT_FALSE(package.HasDomainParams());  // the private routine does not count
  EXPECT_EQ(package.Ddl().GetCreateEmptyBodySQL(),
            "CREATE OR ALTER PACKAGE PK\r\nAS\r\nBEGIN\r\n  PROCEDURE P;\r\nEND");
  auto param = IntColumn(objs_, "B");
  param->TypeOf = true;
  param->FieldType = ftype::kDomainType;
  param->DomainName = "D_X";
  // Giving the public routine the same kind of parameter as the private one tips the result.
  p->AddInput(std::move(param));
  EXPECT_TRUE(package.HasDomainParams());
  // Only P is listed, as H is private. D_X was never added to the container, so there is no base
  // type to write after the commented-out domain.
  EXPECT_EQ(
      package.Ddl().GetCreateEmptyBodySQL(),
      "CREATE OR ALTER PACKAGE PK\r\nAS\r\nBEGIN\r\n  PROCEDURE P(\r\n    B /* TYPE OF D_X */ );\r\nEND");
}

TEST_F(ObjectTexts, TriggerTypeLinesAndEmptyBodies) {
  TTrgData trigger(&objs_);
  trigger.Name = "ON_CONNECT";
  trigger.Source = "AS BEGIN END";
  // No trigger type is set yet, and the type line shows asterisks in its place.
  EXPECT_EQ(trigger.Ddl().GetCreateSQL(),
            "CREATE TRIGGER ON_CONNECT\r\nACTIVE\r\n***\r\nPOSITION 0 \r\nAS BEGIN END");
  trigger.SetTriggerType(8192);
  EXPECT_EQ(trigger.TriggerKind, 2);
  EXPECT_EQ(trigger.Ddl().GetTypeText(), "ON CONNECT");
  EXPECT_EQ(trigger.Ddl().GetEmptyBody(), "AS\r\nBEGIN\r\n  EXIT;\r\nEND");
  // For this server the placeholder declares a variable and assigns to it, where the Firebird text
  // uses EXIT.
  objs_.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_InterBase_7x;
  EXPECT_EQ(trigger.Ddl().GetEmptyBody(), "AS\r\nDECLARE VARIABLE I INTEGER;\r\nBEGIN\r\n  I = 0;\r\nEND");
  EXPECT_EQ(
      trigger.Ddl().GetCreateEmptyBodySQL(),
      "CREATE TRIGGER ON_CONNECT\r\nACTIVE\r\nON CONNECT\r\nPOSITION 0 \r\n" + trigger.Ddl().GetEmptyBody());
  // Writing the empty-body statement must leave the stored source untouched, since the real body
  // is still needed afterwards.
  EXPECT_EQ(trigger.Source, "AS BEGIN END");
}

TEST_F(ObjectTexts, CreateOrAlterOnlyWhereTheServerHasIt) {
  TViwData view(&objs_);
  view.Name = "V";
  view.AddColumn(IntColumn(objs_, "A"));
  view.SetSource("SELECT 1 FROM RDB$DATABASE");
  EXPECT_EQ(view.Ddl().GetCreateOrAlterSQL(),
            "CREATE OR ALTER VIEW V (\r\n    A)\r\nAS\r\nSELECT 1 FROM RDB$DATABASE");
  // Firebird 2.1 lacks this form for views, so the call falls back to the plain create text.
  objs_.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_21;
  EXPECT_EQ(view.Ddl().GetCreateOrAlterSQL(), view.Ddl().GetCreateSQL());
  objs_.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  TGnrData generator(&objs_);
  generator.Name = "G";
  // A generator gets the plain create statement even on the version where the view was given
  // CREATE OR ALTER.
  EXPECT_EQ(generator.Ddl().GetCreateOrAlterSQL(), "CREATE GENERATOR G");
}

TEST_F(ObjectTexts, GeneratorForms) {
  TGnrData generator(&objs_);
  generator.Name = "G";
  // The flag, not the number, brings in the INCREMENT clause; the generator without it in the test
  // above is written as CREATE GENERATOR.
  generator.HasIncrement = true;
  generator.Increment = -2;
  EXPECT_EQ(generator.Ddl().GetCreateSQL(), "CREATE SEQUENCE G\r\n  INCREMENT BY -2");
  EXPECT_EQ(generator.Ddl().GetDropSQL(), "DROP SEQUENCE G");
  // Here the generator is removed by deleting its system-table row. The name becomes a string
  // literal, so its apostrophe is doubled.
  objs_.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_InterBase_6x;
  generator.Name = "O'G";
  EXPECT_EQ(generator.Ddl().GetDropSQL(), "DELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'O''G'");
}

TEST_F(ObjectTexts, ExternalFunctionsAlterInPlaceOnlyForTheirModule) {
  // Builds functions that are alike except for module and return type, so each comparison below
  // has exactly one difference. The caller owns the result; it is not added to the container.
  auto declare = [this](const std::string& module, int return_type) {
    auto udf = std::make_unique<TUdfData>(&objs_);
    udf->Name = "STRLEN";
    udf->EntryPoint = "IB_UDF_strlen";
    udf->ModuleName = module;
    auto argument = std::make_unique<TFldData>(&objs_);
    argument->FieldType = ftype::kCString;
    argument->CharLength = 32767;
    udf->AddArgument(std::move(argument));
    udf->ReturnValue->FieldType = return_type;
    udf->ReturnValue->ByValue = true;
    return udf;
  };
  auto old_udf = declare("ib_udf", ftype::kInteger);
  EXPECT_EQ(old_udf->Ddl().GetCreateSQL(),
            "DECLARE EXTERNAL FUNCTION STRLEN\r\n    CSTRING(32767)\r\n    RETURNS INTEGER BY VALUE\r\n"
            "    ENTRY_POINT 'IB_UDF_strlen'\r\n    MODULE_NAME 'ib_udf'");
  auto moved = declare("o'udf", ftype::kInteger);
  // Only the module differs, so an ALTER is possible, and it carries the module of the function
  // passed in.
  EXPECT_EQ(old_udf->Ddl().GetAlterSQLFrom(*moved, false),
            "ALTER EXTERNAL FUNCTION STRLEN\r\n  MODULE_NAME 'o''udf'");
  auto retyped = declare("ib_udf", ftype::kBigint);
  // A new return type cannot be altered in place, so the text is empty. The reason is left in the
  // receiver's Differences, which is why they are read after this call.
  EXPECT_EQ(old_udf->Ddl().GetAlterSQLFrom(*retyped, false), "");
  EXPECT_TRUE(HasDiff(old_udf->Differences, diff::kReturnValue));
}

}  // namespace
}  // namespace dbc
