#pragma once

#include <string>

#include "scriptrunner/engine/state/script_state.h"

namespace qvs {

// The work a run left uncertain when it ended between a commit and the state file write: the
// statements between the last recorded commit and the pending one, through the INPUT scripts they
// lie in, and the data lines of an INSERTEX that committed part of its file; with each file's name
// and lines, for the user to check in the database. `password` restores protected scripts.
std::string UncertainWork(const std::string& script_file, const TScriptStateData& state,
                          const std::string& password);

}  // namespace qvs
