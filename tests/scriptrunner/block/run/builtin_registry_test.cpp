/*
 * Checks how built-in calls in a block are resolved and how object handles lead back to objects.
 * Wrong argument counts must already fail while a block is prepared, while correct calls are run
 * so that their values come back as rows. The registry and handle tests skip the block and call
 * the C++ lookups directly, which shows what a name or handle finds before a script is involved.
 */
#include "scriptrunner/block/run/builtin_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "block_fixture.h"
#include "scriptrunner/block/run/block_objects.h"

namespace qvs {
namespace {

using BuiltinCall = BlockTest;

TEST_F(BuiltinCall, WrongArgumentCountsStopThePrepare) {
  const struct {
    const char* call;
    const char* message;
  } cases[] = {
      {"qvsc_IIF(1, 2)", "Not enough actual parameters"},
      {"QVSC_IIF(1, 2, 3, 4)", "Too many parameters"},
      {"qvsc_decode(1, 2)",
       "Not enough actual parameters. qvsc_decode function expects at least 3 input parameters"},
      {"@QVSScript.DoUserCallback()", "Not enough actual parameters"},
  };
  for (const auto& c : cases) {
    block_.SetText(std::string("EXECUTE QVSBLOCK RETURNS (R INTEGER) AS BEGIN\n  R = ") + c.call + ";\nEND");
    block_.Prepare();
    EXPECT_FALSE(block_.GetPrepared()) << c.call;
    const std::string message = block_.SyntaxErrorMessage();
    // The message must directly follow a colon and a line break; text after it is accepted.
    EXPECT_NE(message.find(std::string(":\r\n") + c.message), std::string::npos) << c.call << ": " << message;
  }
}

TEST_F(BuiltinCall, InlineFormsConstantsAndTheHostCallbackRunInTheBlock) {
  block_.Events().on_user_callback = [](TQVSBlock&, const std::string& value, std::string& answer) {
    answer = value + "-pong";
  };
  Run("EXECUTE QVSBLOCK RETURNS (A VARCHAR(20), B INTEGER, C INTEGER, D INTEGER, E VARCHAR(20)) AS\n"
      "DECLARE VARIABLE J INTEGER;\nBEGIN\n"
      "  J = NULL;\n"
      "  A = qvsc_iif(J IS NULL, 'null', 'set') || qvsc_Coalesce(J, NULL, 'b');\n"
      "  B = __FMCREATE; C = __HKEY_LOCAL_MACHINE; D = __jsonArray + __JSONOBJECT;\n"
      "  E = @QVSScript.DoUserCallback('ping');\n"
      "  SUSPEND;\nEND");
  // J is NULL, so the IIF gives 'null' and the Coalesce passes over two NULLs to 'b', which join
  // to "nullb". The handler set above turns 'ping' into 'ping-pong'.
  EXPECT_EQ(rows_, (std::vector<std::string>{"nullb|65535|-2147483646|3|ping-pong"}));
  EXPECT_TRUE(errors_.empty());
}

TEST(BuiltinRegistry, LooksNamesUpWithoutRegardToCase) {
  const TQVSBlockFunctions& functions = BlockFunctionRegistry();
  ASSERT_NE(functions.Find("QVSC_iif"), nullptr);
  EXPECT_EQ(functions.Find("QVSC_iif")->ParamCount, 3);
  EXPECT_TRUE(functions.IsNamespace("qvsscript"));
  EXPECT_NE(functions.Find("@qvsscript.douSERcallback"), nullptr);
  EXPECT_FALSE(BlockConstantRegistry().Find("nosuchconstant").has_value());
}

// Two kinds that differ in nothing but their type, so a lookup can tell them apart only by the
// type asked for.
struct Session : TQVSBlockObject {};
struct OtherSession : TQVSBlockObject {};

TEST(BlockObjects, HandlesFindOnlyLiveObjectsOfTheAskedKind) {
  TBlockObjects objects;
  const std::int32_t handle = objects.Register(std::make_unique<Session>());
  ASSERT_NE(objects.Find<Session>(Variant(handle)), nullptr);
  EXPECT_EQ(objects.Find<OtherSession>(Variant(handle)), nullptr);
  EXPECT_EQ(objects.Find<Session>(Variant(handle + 1)), nullptr);
  // Text is refused as a handle, even when it spells a number.
  EXPECT_EQ(objects.Find<Session>(Variant("1")), nullptr);

  Session* session = objects.Find<Session>(Variant(handle));
  session->SetUserProp("Color", Variant("red"));
  EXPECT_EQ(session->GetUserProp("COLOR"), Variant("red"));
  EXPECT_TRUE(session->GetUserProp("size").IsNull());

  EXPECT_NE(objects.Unregister(Variant(handle)), nullptr);
  EXPECT_EQ(objects.Find<Session>(Variant(handle)), nullptr);  // a stale handle finds nothing
}

}  // namespace
}  // namespace qvs
