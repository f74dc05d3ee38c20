// Reads arbitrary bytes as a script, cut into tiny chunks (the first byte picks their size), and
// classifies every statement without running it. Reading in tiny chunks must find exactly what
// reading at once finds, and every statement must lie within the script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "scriptrunner/engine/pfib_script.h"
#include "scriptrunner/engine/statement_kinds.h"

namespace {

using fuzz::Check;

struct Seen {
  int kind;
  std::string name;
  std::string extra;
  std::string text;
  std::int64_t start_pos;
  std::int64_t end_pos;
  std::string description;
  bool operator==(const Seen&) const = default;
};

struct Run {
  std::vector<Seen> statements;
  std::vector<std::string> errors;
  bool operator==(const Run&) const = default;
};

Run Read(const std::string& script, std::size_t chunk_size, int server_code) {
  Run run;
  qvs::TpFIBScript engine;
  engine.SetChunkSize(chunk_size);
  engine.SetServerVersion(server_code);
  engine.SetStatementExecutor([&run](qvs::TpFIBScript& sender, qvs::TScriptStatement& statement) {
    (void)qvs::GetStatementKindText(statement.Kind, statement.OrAlter);
    run.statements.push_back({statement.Kind, statement.ObjectName, statement.Extra, sender.StatementText(),
                              statement.StartPos, statement.EndPos, qvs::GetStatementDescription(statement)});
  });
  engine.SetDirectiveProcessor([&run](qvs::TpFIBScript&, qvs::TScriptStatement& statement) {
    run.statements.push_back(
        {statement.Kind, {}, {}, statement.Text, statement.StartPos, statement.EndPos, {}});
  });
  engine.Events().OnError = [&run](qvs::TpFIBScript&, qvs::EScriptError& error) {
    run.errors.push_back(error.what());
  };
  engine.ScriptLines() = {script};
  engine.ExecuteScript();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 2048) {
    return 0;
  }
  const std::size_t chunk_size = 1 + data[0] % 8;
  const int server_code = (data[0] >> 3) % 17;
  const std::string script(reinterpret_cast<const char*>(data + 1), size - 1);
  const Run whole = Read(script, qvs::TpFIBScript::kDefaultChunkSize, server_code);
  for (const Seen& seen : whole.statements) {
    Check(seen.kind >= 0 && seen.kind <= qvs::kKindUnknown);
    Check(seen.start_pos >= 1 && seen.start_pos <= seen.end_pos);
    Check(seen.end_pos <= static_cast<std::int64_t>(script.size()) + 1);
  }
  Check(Read(script, chunk_size, server_code) == whole);
  return 0;
}
