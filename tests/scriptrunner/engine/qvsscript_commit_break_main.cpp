// qvsscript that ends as if killed right after its Nth commit, before the state file records it:
// the window a resumed run must find uncertain. Usage: qvsscript_commit_break N script [options].
#include <cstdlib>
#include <string>

#include "scriptrunner/driver/program_main.h"
#include "scriptrunner/engine/execution/script_engine.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    return 2;
  }
  const int breaking_commit = std::atoi(argv[1]);
  argv[1] = argv[0];
  return qvs::RunQvsscriptProgram(argc - 1, argv + 1, [breaking_commit](qvs::TpFIBScript& engine) {
    engine.Keeper().SetBetweenCommitAndState([breaking_commit](int commits) {
      if (commits == breaking_commit) {
        std::_Exit(137);
      }
    });
  });
}
