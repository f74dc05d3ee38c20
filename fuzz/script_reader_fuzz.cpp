// Reads arbitrary bytes as a script, cut into tiny chunks (the first byte picks their size), and
// classifies every statement without running it. Reading in tiny chunks must find exactly what
// reading at once finds, and every statement must lie within the script.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/execution/statement_routine_table.h"
#include "scriptrunner/engine/reading/statement_kinds.h"

namespace {

struct Seen {
  qvs::StatementKind kind;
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
  engine.Settings().chunk_size = chunk_size;
  engine.SetServerVersion(static_cast<qvs::ServerCode>(server_code));
  engine.Hooks().executor = [&run](qvs::TpFIBScript& sender, qvs::TScriptStatement& statement) {
    (void)qvs::GetStatementKindText(statement.Kind, statement.OrAlter);
    run.statements.push_back({statement.Kind, statement.ObjectName, statement.Extra,
                              sender.Reader().StatementText(), statement.StartPos, statement.EndPos,
                              qvs::GetStatementDescription(statement)});
  };
  engine.Hooks().directive_processor = [&run](qvs::TpFIBScript&, qvs::TScriptStatement& statement) {
    run.statements.push_back(
        {statement.Kind, {}, {}, statement.Text, statement.StartPos, statement.EndPos, {}});
  };
  engine.Events().OnError = [&run](qvs::TpFIBScript&, qvs::EScriptError& error) {
    run.errors.push_back(error.what());
  };
  engine.ScriptLines() = {script};
  engine.ExecuteScript();
  return run;
}

// Replaying a reproducer with FUZZ_VERBOSE set shows what each reading found.
void Print(const Run& run) {
  std::fprintf(stderr, "--- run\n");
  for (const Seen& s : run.statements) {
    std::fprintf(stderr, "%d [%s] [%s] %lld-%lld {%s} (%s)\n", static_cast<int>(s.kind), s.name.c_str(),
                 s.extra.c_str(), static_cast<long long>(s.start_pos), static_cast<long long>(s.end_pos),
                 s.text.c_str(), s.description.c_str());
  }
  for (const std::string& error : run.errors) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 2048) {
    return 0;
  }
  const std::size_t chunk_size = 1 + data[0] % 8;
  const int server_code = (data[0] >> 3) % 17;
  const std::string script(reinterpret_cast<const char*>(data + 1), size - 1);
  const Run whole = Read(script, qvs::SessionSettings{}.chunk_size, server_code);
  const Run chunked = Read(script, chunk_size, server_code);
  if (std::getenv("FUZZ_VERBOSE") != nullptr) {
    Print(whole);
    Print(chunked);
  }
  for (const Seen& seen : whole.statements) {
    FUZZ_CHECK(static_cast<int>(seen.kind) >= 0 && static_cast<int>(seen.kind) < qvs::kStatementKindCount);
    FUZZ_CHECK(seen.start_pos >= 1 && seen.start_pos <= seen.end_pos);
    // The script's lines are read with a line end after the last one.
    FUZZ_CHECK(seen.end_pos <= static_cast<std::int64_t>(script.size() + 2) + 1);
  }
  FUZZ_CHECK(chunked == whole);
  return 0;
}
