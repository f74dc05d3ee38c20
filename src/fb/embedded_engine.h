#pragma once

namespace fb {

// Points the embedded engine's lock and temporary folders at folders of this user (under the system
// temporary folder) unless FIREBIRD_LOCK / FIREBIRD_TMP are set already: the engine's default lock
// folder belongs to the firebird user, so other users could not open a local database otherwise.
// Raises fb::Error when that folder exists but is not this user's own or others can write to it.
// The client loader calls it before the library loads.
void PrepareEmbeddedEngine();

// The embedded engine sizes its shared files (lock table, monitoring) with ftruncate and uses them
// through a mapping, unchecked: under a file size limit below theirs the process ends by SIGBUS.
// Raises fb::Error that says so when the limit of this process is below what they need.
void RequireEmbeddedFileSizeLimit();

}  // namespace fb
