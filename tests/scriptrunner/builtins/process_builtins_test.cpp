#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "builtin_eval.h"
#include "fb/client.h"
#include "fb/embedded_engine.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/run/run_control.h"
#include "temp_database.h"

namespace qvs {
namespace {

// `text` as a block string literal.
std::string Literal(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    out += c == '\'' ? "''" : std::string(1, c);
  }
  return out + "'";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Appends each line it gets to the global variable "seen".
const std::string kCollectLines =
    "EXECUTE QVSBLOCK (L VARCHAR(200)) AS DECLARE VARIABLE X INTEGER; BEGIN "
    "X = qvsc_SetGlobalVar('seen', qvsc_Concat(qvsc_GetGlobalVar('seen', ''), L, '|')); END";

TEST(ProcessBuiltins, ExecRunsProgramsWithoutAShell) {
  testsupport::TempDir dir;
  const std::string out = (dir.path() / "out.txt").string();
  ExpectRows({
      // CR LF, LF and no line end at all: three lines, in order.
      {"qvsc_Concat(qvsc_Exec(" + Literal(R"(sh -c "printf 'one\r\ntwo\nthree'; exit 3")") + ", '', " +
           Literal(kCollectLines) + "), '/', qvsc_GetGlobalVar('seen', ''))",
       "'3/one|two|three|'"},
      // Arguments reach the program as written: no shell expands or splits them.
      {"qvsc_Concat(qvsc_Exec(" + Literal(R"(printf "%s|%s" "a;b $HOME" *)") + ", 'OutFile=" + out +
           "', NULL), qvsc_LoadFromFile('" + out + "'))",
       "'0a;b $HOME|*\r\n'"},
      {"qvsc_Exec('/nonexistent/program', '', NULL)", "int 2"},
      {"qvsc_Exec('/nonexistent/program', 'ReturnPID', NULL)", "null"},
      {"qvsc_Exec('sh -c \"exit 1\"', 'ReturnPID', NULL) > 1", "bool true"},
      {"qvsc_Exec('sleep 5', 'NoWait', NULL)", "null"},
      // A callback block that does not parse: its message, and the program is not waited for.
      {"qvsc_Pos('At line', qvsc_Exec('true', '', 'AS BEGIN nonsense; END')) > 0", "bool true"},
  });
}

TEST(ProcessBuiltins, ExecReadsMegabytesOnBothStreamsWithoutBlocking) {
  testsupport::TempDir dir;
  const std::string out = (dir.path() / "big.txt").string();
  // Both streams at once into one pipe; no line ends, so the whole output is one line.
  const std::string command =
      R"(sh -c "head -c 3000000 /dev/zero | tr '\0' a & head -c 3000000 /dev/zero | tr '\0' b >&2; wait")";
  EXPECT_EQ(EvalBlock("qvsc_Concat(qvsc_Exec(" + Literal(command) + ", 'OutFile=" + out +
                      "', NULL), '/', qvsc_FileSize('" + out + "'))"),
            "'0/6000002'");
  const std::string text = ReadFile(out);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'a'), 3000000);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'b'), 3000000);
}

TEST(ProcessBuiltins, ShellExecuteStartsAProgramInItsFolder) {
  testsupport::TempDir dir;
  const std::filesystem::path script = dir.path() / "job.sh";
  std::ofstream(script) << "#!/bin/sh\necho \"$1|$2|$(pwd)\" > done.txt\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  EXPECT_EQ(EvalBlock("qvsc_ShellExecute('open', '" + script.string() + "', '\"x y\" z', '" +
                      dir.path().string() + "', 0)"),
            "null");
  const std::filesystem::path done = dir.path() / "done.txt";
  // The program runs on its own; a minute only keeps one that never runs from hanging the test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (ReadFile(done).empty() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(ReadFile(done), "x y|z|" + dir.path().string() + "\n");
}

// Answers for the user and keeps what it was shown.
class FakePrompter : public TBlockPrompter {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  int MessageDlg(const std::string& text, int type, int buttons) override {
    shown.push_back(text + "/" + std::to_string(type) + "/" + std::to_string(buttons));
    return kMrCancel;
  }
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                  bool masked) override {
    shown.push_back(caption + "/" + prompt + "/" + value + (masked ? "/masked" : ""));
    if (answer.empty()) {
      return false;
    }
    value = answer;
    return true;
  }

  std::vector<std::string> shown;
  std::string answer;
};

// Runs `body` in a block with the options given, the prompter and the progress messages
// recorded; R is the block's output.
struct PromptedRun {
  std::string result;
  std::vector<std::string> progress;
};

PromptedRun RunPrompted(FakePrompter& prompter, const std::string& options, const std::string& body) {
  TQVSBlock block;
  PromptedRun run;
  block.Environment().prompter = &prompter;
  block.Events().on_progress = [&run](TQVSBlock&, const std::string& message) {
    run.progress.push_back(message);
  };
  block.SetText("EXECUTE QVSBLOCK RETURNS (R VARIANT) " + options +
                " AS DECLARE VARIABLE V VARCHAR(50) = 'old'; DECLARE VARIABLE D INTEGER; BEGIN " + body +
                " END");
  block.Prepare();
  if (!block.GetPrepared()) {
    run.result = block.SyntaxErrorMessage();
    return run;
  }
  block.Execute();
  run.result = Describe(block.GetOutputVars().front()->Value());
  return run;
}

TEST(DialogBuiltins, QuestionsGoThroughTheBlocksPrompter) {
  FakePrompter prompter;
  EXPECT_EQ(RunPrompted(prompter, "",
                        "D = qvsc_MessageDlg('Sure?', __mtConfirmation, __mbOK + __mbCancel + 4096); "
                        "qvsc_ShowMessage('hi'); R = D;")
                .result,
            "int 2");
  EXPECT_EQ(RunPrompted(prompter, "", "R = qvsc_Concat(qvsc_InputQuery('C', 'P', V), V);").result,
            "'Falseold'");
  prompter.answer = "typed";
  EXPECT_EQ(RunPrompted(prompter, "", "R = qvsc_Concat(qvsc_PasswordQuery('C', 'P', V), V);").result,
            "'Truetyped'");
  // A computed value shows an empty field and takes no answer.
  EXPECT_EQ(RunPrompted(prompter, "", "R = qvsc_Concat(qvsc_InputQuery('C', 'P', V || ''), V);").result,
            "'Trueold'");
  EXPECT_EQ(prompter.shown,
            (std::vector<std::string>{"Sure?/3/12", "hi", "C/P/old", "C/P/old/masked", "C/P/"}));
}

TEST(DialogBuiltins, DebugAndProgressFollowTheBlockOptions) {
  FakePrompter prompter;
  PromptedRun plain = RunPrompted(
      prompter, "", "R = qvsc_Concat('a', qvsc_DebugMessage(1, NULL), qvsc_Progress(NULL), 'b');");
  EXPECT_EQ(plain.result, "'ab'");
  EXPECT_EQ(plain.progress, (std::vector<std::string>{"<NULL>"}));
  EXPECT_TRUE(prompter.shown.empty());
  PromptedRun debug =
      RunPrompted(prompter, "OPTION DEBUG OPTION NOPROGRESS",
                  "R = qvsc_Concat('a', qvsc_DebugMessage(1, NULL, ' x '), qvsc_Progress('p'), 'b');");
  EXPECT_EQ(debug.result, "'apb'");
  EXPECT_TRUE(debug.progress.empty());
  EXPECT_EQ(prompter.shown, (std::vector<std::string>{"1\r\n<NULL>\r\n x"}));
}

TEST(BlockStateBuiltins, LastErrorAndUserProperties) {
  ExpectRows({
      {"qvsc_Concat(qvsc_GetLastError() IS NULL, qvsc_err_SQLCode() IS NULL, qvsc_err_Name() IS NULL)",
       "'TrueTrueTrue'"},
      // Only objects the block holds by handle carry properties; anything else reads as null.
      {"qvsc_Concat(qvsc_SetUserProp(12345, 'x', 1), qvsc_GetUserProp(12345, 'x') IS NULL)", "'True'"},
      {"qvsc_dbd_GetObjectProp(1, 'Name')", "null"},
  });
  FakePrompter prompter;
  EXPECT_EQ(RunPrompted(prompter, "",
                        "TRY EXCEPTION E1 'bad thing'; EXCEPT R = qvsc_Concat(qvsc_err_Message(), '|', "
                        "qvsc_err_Name(), '|', qvsc_GetLastError()); END")
                .result,
            "'bad thing|E1|bad thing'");
}

TEST(RunControlBuiltins, KillTimerFeaturesAndKeys) {
  ExpectRows({
      {"qvsc_SetKillTimer(0.5)", "int 30000"},
      {"qvsc_SetKillTimer(-0.25)", "int 15000"},
      {"qvsc_SetKillTimer(0)", "null"},
      {"qvsc_SetKillTimer(NULL)", "null"},
      {"qvsc_SetKillTimer(36000)", "error: The kill timer's interval is out of range: 36000 minutes"},
      {"qvsc_Concat(qvsc_EnableFeature(5000), qvsc_DisableFeature('x'), qvsc_DisableFeature(7), 'ok')",
       "'ok'"},
      {"qvsc_RegisterFBCryptKey('k', 'secret', '')", "int 0"},
  });
  TQVSBlock block;
  block.SetText(
      "EXECUTE QVSBLOCK AS DECLARE VARIABLE X INTEGER; BEGIN "
      "X = qvsc_RegisterFBCryptKey('k1', '0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0xFF', 'lib'); "
      "X = qvsc_RegisterFBCryptKey('k1', '0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0xFF', 'lib'); "
      "X = qvsc_RegisterFBCryptKey('k2', '$01$02$03', ''); "
      "X = qvsc_DisableFeature(7); X = qvsc_DisableFeature(0); X = qvsc_EnableFeature(-100); "
      "X = qvsc_SetKillTimer(10); END");
  block.Prepare();
  ASSERT_TRUE(block.GetPrepared()) << block.SyntaxErrorMessage();
  block.Execute();
  TRunControl& control = block.GlobalVars().RunControl();
  // Eleven bytes written as a list are the key; a shorter list is the key text itself.
  const std::vector<fb::CryptKey> keys = fb::Client::Load()->CryptKeys();
  const fb::CryptKey k1{"k1", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\xFF", "lib"};
  EXPECT_EQ(std::count(keys.begin(), keys.end(), k1), 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), fb::CryptKey{"k2", "$01$02$03", ""}), 1);
  // Databases that need no key still open with keys at hand.
  fb::PrepareEmbeddedEngine();
  testsupport::TempDatabase database;
  EXPECT_NO_THROW(database.Attach());
  EXPECT_TRUE(control.FeatureOn(-100));
  EXPECT_FALSE(control.FeatureOn(7));
  EXPECT_TRUE(control.KillTimer().Running());
}

// The server's crypt plugin asks for a key by name; an unknown or empty name gets the first key.
TEST(RunControlBuiltins, KeyRequestsAnswerTheNamedKey) {
  const std::vector<fb::CryptKey> keys{{"a", "AAAA", ""}, {"b", "BB", ""}};
  struct Case {
    std::string request;
    unsigned capacity;
    std::string answer;
  };
  for (const Case& c :
       std::vector<Case>{{"b", 16, "BB"}, {"x", 16, "AAAA"}, {"", 16, "AAAA"}, {"a", 3, "AAA"}}) {
    char buffer[16] = {};
    const unsigned length = fb::AnswerKeyRequest(keys, c.request, buffer, c.capacity);
    EXPECT_EQ(std::string(buffer, length), c.answer) << c.request;
  }
  EXPECT_EQ(fb::AnswerKeyRequest({}, "a", nullptr, 0), 0u);
}

TEST(RunControlBuiltins, KillTimerFiresOnceAndRestarts) {
  std::mutex mutex;
  std::condition_variable changed;
  int fired = 0;
  TKillTimer timer([&] {
    const std::lock_guard lock(mutex);
    ++fired;
    changed.notify_all();
  });
  const auto fired_count = [&] {
    const std::lock_guard lock(mutex);
    return fired;
  };
  timer.Start(std::chrono::hours(1));
  timer.Start(std::chrono::milliseconds(20));  // a restart replaces the interval
  {
    std::unique_lock lock(mutex);
    // The guard only keeps a broken timer from hanging the test.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return fired > 0; }));
  }
  EXPECT_EQ(fired_count(), 1);
  EXPECT_FALSE(timer.Running());

  // A stop before the deadline keeps the timer from firing. A round in which this thread was held
  // up past the deadline proves nothing and is tried again.
  constexpr auto kInterval = std::chrono::milliseconds(50);
  bool stopped_in_time = false;
  for (int round = 0; round < 100 && !stopped_in_time; ++round) {
    const int before = fired_count();
    const auto started = std::chrono::steady_clock::now();
    timer.Start(kInterval);
    timer.Stop();
    stopped_in_time = std::chrono::steady_clock::now() - started < kInterval;
    std::this_thread::sleep_until(started + 3 * kInterval);
    if (stopped_in_time) {
      EXPECT_EQ(fired_count(), before);
    }
  }
  EXPECT_TRUE(stopped_in_time);
  EXPECT_FALSE(timer.Running());
}

}  // namespace
}  // namespace qvs
