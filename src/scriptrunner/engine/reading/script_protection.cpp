/*
 * Protects script files by adding a repeating key sequence to their bytes, and restores them by
 * subtracting it. EncryptScriptFile draws a random key, stores it behind the magic and the flag
 * with the password mixed in by StoredKeyMaterial, and then writes the text block by block.
 * KeyFromStored undoes the mixing for both ways back: DecryptScriptFile, which writes a plain
 * file, and MakeUnprotectFilter, which restores chunks as they are read. Both directions must
 * agree on salt, rotation and the points where the sequence restarts, or the text does not come
 * back.
 */
#include "scriptrunner/engine/reading/script_protection.h"

#include <crypt.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

constexpr std::size_t kKeySize = ProtectedScriptHeader::kKeySize;
// Key positions run 0..1023 and then one position whose key value is 0.
constexpr std::size_t kKeyPeriod = kKeySize + 1;
constexpr std::size_t kRotation = 256;
// Files written and read by this program must agree on it.
constexpr const char* kPasswordSalt = "Qv";

// Traditional crypt gives 13 characters, two of salt and eleven of hash, and the salt is cut off
// here. An asterisk in front is crypt's mark of failure; taken as a hash, it would silently yield
// a wrong key.
std::string CryptTail(const std::string& text) {
  crypt_data data{};
  const char* hashed = crypt_r(text.c_str(), kPasswordSalt, &data);
  if (hashed == nullptr || hashed[0] == '*' || std::char_traits<char>::length(hashed) != 13) {
    throw std::runtime_error("The password cannot be prepared for script protection");
  }
  return std::string(hashed + 2);
}

ProtectionKey RotateLeft(const ProtectionKey& key, std::size_t by) {
  ProtectionKey rotated{};
  for (std::size_t i = 0; i < kKeySize; ++i) {
    rotated[i] = key[(i + by) % kKeySize];
  }
  return rotated;
}

// The extension is appended, not exchanged: "load.sql" becomes "load.sql.esql".
std::string DefaultTarget(const std::string& target, const std::string& source, const char* extension) {
  return base::Trim(target).empty() ? source + extension : target;
}

// Compares the files themselves, so another path or a link to the source is caught as well. A
// target that does not exist yet makes the comparison fail, which counts as different. This must
// run before CreateTarget, whose truncation would empty the source.
void RefuseSameFile(const std::string& source, const std::string& target) {
  std::error_code error;
  if (std::filesystem::equivalent(source, target, error)) {
    throw std::runtime_error("The target file is the script file itself: " + target);
  }
}

std::ifstream OpenSource(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Cannot open file " + name);
  }
  return in;
}

std::ofstream CreateTarget(const std::string& name) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("Cannot create file " + name);
  }
  return out;
}

// The end of the file only shortens the chunk; the next call then returns an empty one, which ends
// the callers' loops.
std::string ReadUpTo(std::ifstream& in, std::size_t size) {
  std::string chunk(size, '\0');
  in.read(chunk.data(), static_cast<std::streamsize>(size));
  chunk.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    throw std::runtime_error("Stream read error");
  }
  return chunk;
}

}  // namespace

ProtectionKey PasswordKey(const std::string& password) {
  ProtectionKey key{};
  if (password.empty()) {
    return key;
  }
  const std::string text = CryptTail(CryptTail(password));
  // The eleven characters repeat over the whole key: key[11] is text[0] again, and so is
  // key[1023], as 1023 = 93 * 11.
  for (std::size_t i = 0; i < kKeySize; ++i) {
    key[i] = static_cast<unsigned char>(text[i % text.size()]);
  }
  return key;
}

ProtectionKey StoredKeyMaterial(const ProtectionKey& key, const std::string& password) {
  const ProtectionKey password_key = PasswordKey(password);
  ProtectionKey sum{};
  for (std::size_t i = 0; i < kKeySize; ++i) {
    sum[i] = static_cast<unsigned char>(key[i] + password_key[i]);
  }
  return RotateLeft(sum, kRotation);
}

ProtectionKey KeyFromStored(const ProtectionKey& stored, const std::string& password) {
  const ProtectionKey password_key = PasswordKey(password);
  // The steps of StoredKeyMaterial are undone in reverse, rotation before password. Turning by
  // 1024 - 256 = 768 completes the circle: sum[300] was stored at index 44, and (300 + 768) % 1024
  // is 44.
  ProtectionKey key = RotateLeft(stored, kKeySize - kRotation);
  for (std::size_t i = 0; i < kKeySize; ++i) {
    key[i] = static_cast<unsigned char>(key[i] - password_key[i]);
  }
  return key;
}

// Bytes wrap at 256, which makes the two directions exact opposites: 0xF0 + 0x20 is stored as
// 0x10, and 0x10 - 0x20 gives 0xF0 again. The sequence restarts every 256000 bytes, so offset
// 256000 uses key position 0, not 256000 % 1025 = 775.
void ApplyKeySequence(std::string& chunk, std::size_t offset, const ProtectionKey& key, bool protect) {
  for (std::size_t j = 0; j < chunk.size(); ++j) {
    const std::size_t position = ((offset + j) % kProtectionChunkSize) % kKeyPeriod;
    if (position == kKeySize) {
      continue;  // the key value there is 0
    }
    const auto byte = static_cast<unsigned char>(chunk[j]);
    chunk[j] = static_cast<char>(protect ? byte + key[position] : byte - key[position]);
  }
}

bool LooksRestored(const std::string& text) {
  // A script holds no NUL bytes and starts as text; a wrong key leaves neither true for long.
  constexpr std::size_t kHeadSize = 64;
  if (text.find('\0') != std::string::npos) {
    return false;
  }
  const std::string_view head(text.data(), std::min(text.size(), kHeadSize));
  return std::none_of(head.begin(), head.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || byte == 0x7F;
  });
}

void EncryptScriptFile(const std::string& source, const std::string& target, const std::string& password) {
  const std::string target_name = DefaultTarget(target, source, ".esql");
  std::ifstream in = OpenSource(source);
  RefuseSameFile(source, target_name);
  ProtectionKey key{};
  std::random_device random;
  std::generate(key.begin(), key.end(), [&random] { return static_cast<unsigned char>(random()); });
  const ProtectionKey stored = StoredKeyMaterial(key, password);

  std::ofstream out = CreateTarget(target_name);
  out.write(FileScriptSource::kProtectedMagic.data(),
            static_cast<std::streamsize>(FileScriptSource::kProtectedMagic.size()));
  out.put(password.empty() ? '\0' : '\1');
  out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
  for (std::string chunk = ReadUpTo(in, kProtectionChunkSize); !chunk.empty();
       chunk = ReadUpTo(in, kProtectionChunkSize)) {
    ApplyKeySequence(chunk, 0, key, true);
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  // Closing flushes what is still buffered, so a full disk may show only now; the stream has to be
  // tested after it.
  out.close();
  if (!out) {
    throw std::runtime_error("Cannot write file " + target_name);
  }
}

void DecryptScriptFile(const std::string& source, const std::string& target, bool& password_used,
                       const std::string& password) {
  const std::string target_name = DefaultTarget(target, source, ".sql");
  const FileScriptSource in(source);
  const auto& header = in.ProtectedHeader();
  if (!header) {
    throw std::runtime_error("The file is not a protected script: " + source);
  }
  // Set before the password is checked, so the caller learns that one is needed even when the next
  // line raises.
  password_used = header->password_used;
  if (password_used && password.empty()) {
    throw std::runtime_error("Script is password-protected but no password specified!");
  }
  const ProtectionKey key = KeyFromStored(header->key, password_used ? password : std::string());

  // Everything is restored and checked before the target is touched.
  std::ifstream data = OpenSource(source);
  data.seekg(FileScriptSource::kProtectedHeaderSize);
  std::vector<std::string> chunks;
  for (std::string chunk = ReadUpTo(data, kProtectionChunkSize); !chunk.empty();
       chunk = ReadUpTo(data, kProtectionChunkSize)) {
    ApplyKeySequence(chunk, 0, key, false);
    if (chunks.empty() && password_used && !LooksRestored(chunk)) {
      throw std::runtime_error("Wrong password for the protected script " + source);
    }
    chunks.push_back(std::move(chunk));
  }
  RefuseSameFile(source, target_name);
  std::ofstream out = CreateTarget(target_name);
  for (const auto& chunk : chunks) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  out.close();
  if (!out) {
    throw std::runtime_error("Cannot write file " + target_name);
  }
}

ScriptChars::ChunkFilter MakeUnprotectFilter(const ProtectedScriptHeader& header,
                                             const std::string& password) {
  auto key = std::make_shared<const ProtectionKey>(
      KeyFromStored(header.key, header.password_used ? password : std::string()));
  // The offset lives outside the closure so that copies of the filter go on counting together. It
  // is never set back: a second pass over the data needs a new filter.
  auto offset = std::make_shared<std::size_t>(0);
  const bool check = header.password_used;
  return [key, offset, check](std::string& chunk) {
    ApplyKeySequence(chunk, *offset, *key, false);
    if (check && *offset == 0 && !LooksRestored(chunk)) {
      throw std::runtime_error("Wrong password for the protected script");
    }
    *offset += chunk.size();
  };
}

std::string ReadScriptText(const std::string& file_name, const std::string& password) {
  FileScriptSource source(file_name);
  const ScriptChars::ChunkFilter restore =
      source.ProtectedHeader() ? MakeUnprotectFilter(*source.ProtectedHeader(), password) : nullptr;
  std::string text;
  // Chunks need not match the protection's block size, because the filter keeps the offset. The
  // second chunk starts at 1048576, which is 24576 into a block and so at key position 24576 %
  // 1025 = 1001.
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  for (std::string chunk = source.ReadChunk(kChunk); !chunk.empty(); chunk = source.ReadChunk(kChunk)) {
    if (restore) {
      restore(chunk);
    }
    text += chunk;
  }
  return text;
}

}  // namespace qvs
