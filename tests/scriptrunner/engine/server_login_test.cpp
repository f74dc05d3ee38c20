/*
 * Runs a CONNECT script against the loopback server, first with a wrong password and then with the
 * right one, and checks whether the login held. Each case has its own engine, whose handlers
 * collect errors and the connection state during ExecuteScript for the checks after it.
 */
#include <gtest/gtest.h>

#include "scriptrunner/engine/execution/script_engine.h"
#include "temp_database.h"

namespace qvs {
namespace {

// The embedded engine takes any password; a server checks it.
TEST(ServerLogin, WrongPasswordIsRefusedAndTheRightOneConnects) {
  const auto server = testsupport::LoopbackServer();
  ASSERT_TRUE(server) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
  const struct {
    std::string password;
    bool connects;
  } cases[] = {{server->password + "x", false}, {server->password, true}};
  for (const auto& test_case : cases) {
    TpFIBScript engine;
    std::vector<EScriptError> errors;
    engine.Events().OnError = [&errors](TpFIBScript&, EScriptError& error) { errors.push_back(error); };
    // Starts as false, so a run that never reaches the event below counts as not connected.
    bool connected = false;
    engine.Events().AfterScriptExecuted = [&connected](TpFIBScript& sender) {
      connected = sender.Database().Connected();
    };
    engine.ScriptLines() = {"CONNECT '" + server->Address() + "' USER '" + server->user + "' PASSWORD '" +
                            test_case.password + "';\nSELECT 1 FROM RDB$DATABASE;\n"};
    engine.ExecuteScript();
    EXPECT_EQ(connected, test_case.connects);
    if (test_case.connects) {
      EXPECT_TRUE(errors.empty()) << errors.front().what();
      EXPECT_EQ(engine.Settings().server_code, ServerCode::kFB30);
    } else {
      // Has to be an ASSERT, since the next check reads errors[0], which an empty list does not
      // have.
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors[0].ErrorCode, 335544472) << errors[0].what();  // login refused
    }
  }
}

}  // namespace
}  // namespace qvs
