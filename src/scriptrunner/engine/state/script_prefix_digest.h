#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/crypto/digest.h"

namespace qvs {

// The digest of a script file's first bytes, the part a state file calls committed. Resume points
// only move forward, so the digest grows with them and the file is read once.
class ScriptPrefixDigest {
 public:
  // The script, by its absolute path; another file starts the digest over.
  void SetFile(const std::string& path);
  const std::string& File() const { return path_; }

  // The digest of the bytes before a position (positions count from 1, as the reader's do); throws
  // when the file cannot be read that far.
  std::string UpTo(std::int64_t position);

 private:
  std::string path_;
  std::int64_t digested_ = 0;
  std::optional<base::Sha1Accumulator> digest_;
};

// The absolute form of a script's path, the one a state file names.
std::string AbsoluteScriptPath(const std::string& path);

}  // namespace qvs
