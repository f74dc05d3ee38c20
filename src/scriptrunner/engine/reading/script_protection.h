#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "scriptrunner/engine/reading/script_chars.h"
#include "scriptrunner/engine/reading/script_source.h"

namespace qvs {

// Protected script files hide a script's text from casual reading. This is protection, not
// encryption: a file written without a password is readable by anyone who knows the format, and the
// password goes through the traditional crypt(3), which uses its first eight characters only.
using ProtectionKey = std::array<unsigned char, ProtectedScriptHeader::kKeySize>;

// Data is restored in chunks of this size; the key sequence starts again in each.
inline constexpr std::size_t kProtectionChunkSize = 256000;

// The password's key bytes; all zero for an empty password.
ProtectionKey PasswordKey(const std::string& password);
// Key material as stored in the file, and back.
ProtectionKey StoredKeyMaterial(const ProtectionKey& key, const std::string& password);
ProtectionKey KeyFromStored(const ProtectionKey& stored, const std::string& password);
// Adds (protect) or subtracts the key sequence; offset is the position of chunk[0] in the data.
void ApplyKeySequence(std::string& chunk, std::size_t offset, const ProtectionKey& key, bool protect);
// False for restored text that cannot be a script (a wrong password): NUL bytes, or control
// characters near the start.
bool LooksRestored(const std::string& text);

// Writes the protected form; an empty or blank target means source + ".esql".
void EncryptScriptFile(const std::string& source, const std::string& target, const std::string& password);
// Writes the plain form; an empty or blank target means source + ".sql". Raises when the source is
// not a protected file, or needs a password that is missing or wrong; the target is then untouched.
void DecryptScriptFile(const std::string& source, const std::string& target, bool& password_used,
                       const std::string& password);

// The whole text of a script file as the engine reads it, the positions of its statements counted
// from its start: a protected script restored, a byte-order mark left out. Raises when the file
// cannot be read or restored.
std::string ReadScriptText(const std::string& file_name, const std::string& password);

// The chunk filter of the engine's reader for a protected file.
ScriptChars::ChunkFilter MakeUnprotectFilter(const ProtectedScriptHeader& header,
                                             const std::string& password);

}  // namespace qvs
