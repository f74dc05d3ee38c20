#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace net {

// The archive types that can be asked for by number.
enum class ArchiveType : int {
  kZip = 1,
  kGZip = 2,
  kBZip2 = 3,
  kTar = 4,
  kLha = 5,
  kCab = 6,
  kBlakHole = 7,
  kJar = 8
};

// The name of a type as messages show it ("ZIP").
std::string_view ArchiveTypeName(ArchiveType type);

enum class CompressMethod {
  kStore,
  kDeflate,
  kFuse,
  kFrozen5,
  kFrozen6,
  kMsZip,
  kLzx,
  kQuantum,
  kUuEncode,
  kXxEncode,
  kBase64,
  kTarred,
  kTarGZip,
  kTarBZip,
  kBZip2,
};
enum class DeflateType { kStore, kFast, kNormal, kBest };
enum class StoredDirs {
  kNone,
  kAbsolute,
  kAbsoluteNoDrive,
  kAbsoluteNoRoot,
  kRelative,
  kRelativeStoreStart,
  kExplorerAuto
};
enum class ArchiveAction { kAdd, kMove, kDelete, kRead };
enum class DateAttribute { kFileDate, kSysDate, kMaxFileDate };
enum class OverwriteMode { kOverwrite, kSkip };

// How files are packed or unpacked; the defaults are those of a call without options.
struct ArchiveOptions {
  std::optional<CompressMethod> compress_method;
  std::optional<DeflateType> deflate_type;
  std::string password;
  StoredDirs stored_dirs = StoredDirs::kAbsoluteNoDrive;
  bool store_empty_subdirs = false;
  std::vector<std::string> store_files_of_type;  // upper-cased extensions kept without compression
  ArchiveAction action = ArchiveAction::kAdd;
  std::int64_t part_size = 0;  // bytes; 0: one file
  DateAttribute date_attribute = DateAttribute::kFileDate;
  bool recurse_dirs = false;
  bool confirm_overwrites = false;
  OverwriteMode overwrite_mode = OverwriteMode::kSkip;
  bool restore_file_attributes = false;
  bool use_stored_dirs = false;
};

// Applies one option line ("NAME=value" or a bare "NAME") for packing into `type` or, with `type`
// empty, for unpacking. Unknown names change nothing; a value that does not fit raises the
// option's own message.
void ApplyArchiveOption(ArchiveOptions& options, std::string_view line, std::optional<ArchiveType> type);

// Whether an archive of `type` can be packed with `method`.
bool SupportsCompressMethod(ArchiveType type, CompressMethod method);

// What packing or unpacking reports while it works: the event's name ("FILEBEGIN", "PROGRESS",
// ...), the file it concerns and the event's own values.
struct ArchiveEvent {
  using Value = std::variant<std::int64_t, std::string>;
  std::string name;
  std::string file_name;
  std::vector<std::pair<std::string, Value>> items;
};
using ArchiveEventSink = std::function<void(const ArchiveEvent&)>;

// The items of a comma-separated file specification, trimmed, empty ones dropped.
std::vector<std::string> SplitFileSpec(std::string_view spec);

}  // namespace net
