// File, folder and path built-ins: whole files as text, file facts, copies and moves, folders,
// file searches, path parts, free disk space and file digests.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/crypto/digest.h"
#include "base/files/file_copy.h"
#include "base/files/regular_file.h"
#include "base/files/stream64.h"
#include "base/text/ascii_case.h"
#include "base/time/date_serial.h"
#include "scriptrunner/builtins/ansi_chars.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/builtins/file_search.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

namespace fs = std::filesystem;

// Attribute bits of qvsc_FileAttr and qvsc_SetFileAttr.
constexpr int kFaReadOnly = 1;
constexpr int kFaHidden = 2;
constexpr int kFaDirectory = 16;
constexpr int kFaArchive = 32;

// File names arrive as UTF-8 or as ANSI text; the file system takes UTF-8.
std::string NameArg(EvalStack& stack) {
  return EnsureUTF8(PopArg(stack).ToString());
}

// The overloads taking an error code keep a failed lookup from raising; it gives false. A folder
// is not a file here, and symbolic links are followed.
void FileExists(EvalStack& stack, BlockHost*, Variant& result) {
  std::error_code error;
  const std::string name = NameArg(stack);
  result = Variant(!name.empty() && fs::exists(name, error) && !fs::is_directory(name, error));
}

void DirectoryExists(EvalStack& stack, BlockHost*, Variant& result) {
  std::error_code error;
  const std::string name = NameArg(stack);
  result = Variant(!name.empty() && fs::is_directory(name, error));
}

// Any failure, such as a missing file or lacking permission, gives false and raises no error.
void DeleteFile(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string name = NameArg(stack);
  result = Variant(!name.empty() && ::unlink(name.c_str()) == 0);
}

// rmdir removes only an empty folder; one that still has entries stays and the result is false.
void RemoveDirectory(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string name = NameArg(stack);
  result = Variant(!name.empty() && ::rmdir(name.c_str()) == 0);
}

void ForceDirectories(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string name = NameArg(stack);
  // An empty name raises an error, while other failures to create the folder are reported as
  // false.
  if (name.empty()) {
    throw std::runtime_error("Unable to create directory");
  }
  std::error_code error;
  fs::create_directories(name, error);
  // create_directories itself returns false when the folder is already there, so success is judged
  // by the error code and by the folder being present. An existing folder therefore gives true.
  result = Variant(!error && fs::is_directory(name, error));
}

void SaveToFile(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int32_t mode = IntArg(PopArg(stack));
  const std::string value = PopArg(stack).ToString();
  const std::string name = NameArg(stack);
  // Mode 0 replaces the file and mode 1 appends to it. The check comes before the file is opened,
  // so a wrong mode leaves an existing file untouched.
  if (mode != 0 && mode != 1) {
    throw std::runtime_error("Unsupported write mode in qvsc_SaveToFile");
  }
  std::error_code error;
  // Appending to a file that does not exist yet falls back to creating it.
  const bool append = mode == 1 && fs::exists(name, error);
  base::TFileStream64 file(name, append ? base::kFmOpenReadWrite : base::kFmCreate);
  // Matters for appending: an existing file must be written from its end, or its first bytes would
  // be overwritten. In a newly created file the end is position 0.
  file.Seek(0, base::SeekOrigin::kEnd);
  file.WriteBuffer(value.data(), static_cast<std::int64_t>(value.size()));
  result = Variant(static_cast<std::int32_t>(value.size()));
}

// Without a block there is nobody to request a stop, so the work runs to its end.
bool Stopped(const BlockHost* block) {
  return block != nullptr && block->StopRequested();
}

// In blocks, so that a stop of the block ends the read of a large file.
void LoadFromFile(EvalStack& stack, BlockHost* block, Variant& result) {
  const std::string name = NameArg(stack);
  // This comes before the open, because opening a FIFO for reading could wait for a writer without
  // end.
  base::RequireRegularFile(name);
  base::TFileStream64 file(name, base::kFmOpenRead);
  std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
  constexpr std::size_t kBlock = std::size_t{16} << 20;
  // A block is 16 MiB, so a 40 MiB file is read as 16, 16 and 8 MiB with a stop check before each
  // read. A stopped read gives null and not the part read so far.
  for (std::size_t done = 0; done < bytes.size(); done += kBlock) {
    if (Stopped(block)) {
      result = Variant::Null();
      return;
    }
    const std::size_t count = std::min(kBlock, bytes.size() - done);
    file.ReadBuffer(bytes.data() + done, static_cast<std::int64_t>(count));
  }
  result = Variant(bytes);
}

// The first file matching a name that may hold "*" and "?".
std::optional<std::string> FirstMatch(const std::string& name) {
  // A name without wildcards is only tested for existence, so it may also name a folder.
  if (name.find_first_of("*?") == std::string::npos) {
    std::error_code error;
    return fs::exists(name, error) ? std::optional<std::string>(name) : std::nullopt;
  }
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::vector<std::string> found =
      FindFiles(folder, slash == std::string::npos ? name : name.substr(slash + 1), kGfFullName);
  return found.empty() ? std::nullopt : std::optional<std::string>(found.front());
}

// No match and a failed stat look the same to the callers, which each put their own substitute in
// place.
std::optional<struct stat> StatOfFirstMatch(EvalStack& stack) {
  const std::optional<std::string> name = FirstMatch(NameArg(stack));
  struct stat info {};
  if (!name || ::stat(name->c_str(), &info) != 0) {
    return std::nullopt;
  }
  return info;
}

void FileSize(EvalStack& stack, BlockHost*, Variant& result) {
  const auto info = StatOfFirstMatch(stack);
  // A missing file gives a plain integer 0, while a found one gives its size as a large integer. A
  // result of 0 thus stands for an empty file as well as a missing one.
  result = info ? Variant::LargeInt(info->st_size) : Variant(0);
}

// The tm structure counts years from 1900 and months from 0, hence the two corrections. The result
// is local time in whole seconds.
base::TDateTime LocalDateTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return base::EncodeDateTime({{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                               {local.tm_hour, local.tm_min, local.tm_sec, 0}});
}

void FileDateTime(EvalStack& stack, BlockHost*, Variant& result) {
  const auto info = StatOfFirstMatch(stack);
  result = info ? Variant::Date(LocalDateTime(info->st_mtime)) : Variant::Null();
}

// The bits the platform has: read-only from the owner's write permission, hidden from a leading
// dot; every plain file counts as archived.
int AttributesOf(const struct stat& info, std::string_view name) {
  // A file ".profile" with mode 0444 gives 32 + 1 + 2 = 35, and a visible folder its owner can
  // write gives 16.
  int attributes = S_ISDIR(info.st_mode) ? kFaDirectory : kFaArchive;
  if ((info.st_mode & S_IWUSR) == 0) {
    attributes |= kFaReadOnly;
  }
  const std::size_t slash = name.rfind('/');
  const std::string_view base_name = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (!base_name.empty() && base_name.front() == '.') {
    attributes |= kFaHidden;
  }
  return attributes;
}

void FileAttr(EvalStack& stack, BlockHost*, Variant& result) {
  // The matched name is needed besides the file's facts, since the hidden bit comes from the name;
  // StatOfFirstMatch would give only the facts.
  const std::optional<std::string> name = FirstMatch(NameArg(stack));
  struct stat info {};
  if (!name || ::stat(name->c_str(), &info) != 0) {
    result = Variant::Null();
    return;
  }
  result = Variant(static_cast<std::int32_t>(AttributesOf(info, *name)));
}

void SetFileDateTime(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant when = PopArg(stack);
  const std::string name = NameArg(stack);
  // Stays in place when the time cannot be converted below.
  result = Variant(false);
  const base::DateTimeParts parts = base::DecodeDateTime(when.ToDateTime());
  // The reverse of LocalDateTime: the value is read as local time, with years taken from 1900 and
  // months from 0 again.
  std::tm local{};
  local.tm_year = parts.date.year - 1900;
  local.tm_mon = parts.date.month - 1;
  local.tm_mday = parts.date.day;
  local.tm_hour = parts.time.hour;
  local.tm_min = parts.time.minute;
  local.tm_sec = parts.time.second;
  // Leaves it to mktime to find out whether daylight saving time applies on that date. A fixed 0
  // would move summer times by the daylight saving shift.
  local.tm_isdst = -1;
  const std::time_t time = std::mktime(&local);
  if (time == static_cast<std::time_t>(-1)) {
    return;
  }
  // The access and the modification time both get the new value. Milliseconds are scaled to
  // nanoseconds: 250 becomes 250000000.
  const timespec times[2] = {{time, parts.time.millisecond * 1000000L},
                             {time, parts.time.millisecond * 1000000L}};
  result = Variant(::utimensat(AT_FDCWD, name.c_str(), times, 0) == 0);
}

void SetFileAttr(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int32_t attributes = IntArg(PopArg(stack));
  const std::string name = NameArg(stack);
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) {
    result = Variant(false);
    return;
  }
  // Of the attribute bits only read-only has an effect here. Setting it turns mode 0664 into 0444,
  // and clearing it then gives 0644, so the group's write permission does not come back.
  const mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;
  // Read-only takes every write permission away; clearing it gives the owner's back.
  const mode_t mode =
      (attributes & kFaReadOnly) != 0 ? (info.st_mode & ~write_bits) : (info.st_mode | S_IWUSR);
  // st_mode also holds the file type; the mask leaves only the permission bits that chmod takes.
  result = Variant(::chmod(name.c_str(), mode & 07777) == 0);
}

// Serves both the rename and the move function. The target is the last argument and so comes off
// first. The system call replaces an existing target file, and it cannot move between file
// systems, in which case the result is false.
void RenameFile(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string target = NameArg(stack);
  const std::string source = NameArg(stack);
  result = Variant(!source.empty() && !target.empty() && ::rename(source.c_str(), target.c_str()) == 0);
}

// In steps, so that a stop of the block ends the copy of a large file; what was copied goes.
void CopyFile(EvalStack& stack, BlockHost* block, Variant& result) {
  const Variant fail_if_exists = PopArg(stack);
  const std::string target = NameArg(stack);
  const std::string source = NameArg(stack);
  // A null or empty flag counts as false and is tested first, so that it never reaches the boolean
  // conversion.
  const bool keep = !IsNullOrEmpty(fail_if_exists) && fail_if_exists.ToBoolean();
  // A FIFO's open would wait for a writer for good, and a device never ends; a folder is only no file
  // to copy.
  if (std::error_code error; !fs::is_directory(source, error)) {
    base::RequireRegularFile(source);
  }
  // True only for a completed copy; every other outcome, a stop included, gives false.
  result = Variant(base::CopyFileInSteps(source, target, keep, [block] { return Stopped(block); }) ==
                   base::FileCopyResult::kCopied);
}

void GetFiles(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int32_t flags = IntArg(PopArg(stack));
  const std::string mask = EnsureUTF8(PopArg(stack).ToString());
  const std::string path = EnsureUTF8(PopArg(stack).ToString());
  TVar* list = PopArgVar(stack);
  // Without a variable to fill, no search is made and the count is 0.
  if (list == nullptr) {
    result = Variant(0);
    return;
  }
  int start = 0;
  // Without the append flag the old items are cleared and the names start at index 0. With it they
  // follow the existing items, except that a list holding a single null counts as empty. A
  // variable holding one text keeps it at index 0, and the names start at 1.
  if ((flags & kGfAppend) == 0) {
    list->ClearItems(false);
  } else if (list->GetItemCount() > 1 || !list->GetItemByIndex(0).IsNull()) {
    start = list->GetItemCount();
  }
  const std::vector<std::string> found = FindFiles(path, mask, flags);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::string& name = found[i];
    // Unless UTF-8 is requested by flag, names are converted to ANSI text, which can lose
    // characters, so such a name may no longer lead back to its file.
    list->SetItem(start + static_cast<int>(i),
                  Variant((flags & kGfUtf8) != 0 ? name : Utf8ToAnsiLossy(name)));
  }
  // Counts the names found by this call, not the items already in the list.
  result = Variant(static_cast<std::int32_t>(found.size()));
}

void ExtractFileDir(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string name = PopArg(stack).ToString();
  const std::size_t slash = name.rfind('/');
  // "/a/b.txt" gives "/a" and "b.txt" gives an empty text. For a file in the root folder the slash
  // itself is kept, so "/b.txt" gives "/".
  result = Variant(slash == std::string::npos ? std::string() : name.substr(0, slash == 0 ? 1 : slash));
}

void ExtractFileName(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string name = PopArg(stack).ToString();
  const std::size_t slash = name.rfind('/');
  // A name that ends in a slash gives an empty text.
  result = Variant(slash == std::string::npos ? name : name.substr(slash + 1));
}

void ChangeFileExt(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string extension = PopArg(stack).ToString();
  const std::string name = PopArg(stack).ToString();
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  // A dot counts only after the last slash, so that a dot in a folder name is left alone: "/a.b/c"
  // with ".txt" becomes "/a.b/c.txt". The extension has to bring its own dot, as it is appended
  // unchanged.
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  result = Variant((has_extension ? name.substr(0, dot) : name) + extension);
}

void GetCurrentDir(EvalStack&, BlockHost*, Variant& result) {
  std::error_code error;
  // On failure the path is empty, and so is the result.
  result = Variant(fs::current_path(error).string());
}

void SetCurrentDir(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant name = PopArg(stack);
  // The current folder belongs to the whole process, so this changes how relative names resolve
  // for all other code running in it.
  result = Variant(!IsNullOrEmpty(name) && ::chdir(EnsureUTF8(name.ToString()).c_str()) == 0);
}

void GetRunDir(EvalStack&, BlockHost*, Variant& result) {
  std::error_code error;
  // On Linux this link points to the running program. If it cannot be read, the current folder
  // takes its place. The result ends in a slash, so a file name can be appended directly.
  fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
  if (error || folder.empty()) {
    folder = fs::current_path(error);
  }
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') {
    text += '/';
  }
  result = Variant(text);
}

void GetDiskFreeSpace(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant folder = PopArg(stack);
  // A null or empty name stands for the current folder.
  const std::string name = IsNullOrEmpty(folder) ? "." : EnsureUTF8(folder.ToString());
  struct statvfs info {};
  if (::statvfs(name.c_str(), &info) != 0) {
    result = Variant::LargeInt(0);
    return;
  }
  // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
  // of f_frsize: 1000 blocks of 4096 give 4096000 bytes. Both are widened first so that the
  // product is computed in 64 bits.
  result =
      Variant::LargeInt(static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize));
}

void Md5File(EvalStack& stack, BlockHost* block, Variant& result) {
  const Variant name = PopArg(stack);
  // A null name is handed back as null, before any file is looked for.
  if (name.IsNull()) {
    result = name;
    return;
  }
  const std::string file_name = EnsureUTF8(name.ToString());
  base::RequireRegularFile(file_name);
  base::TFileStream64 file(file_name, base::kFmOpenRead | base::kFmShareDenyWrite);
  const std::string digest = base::Md5HexOfStream(file, [block] { return Stopped(block); });
  // An empty digest, as opposed to hex text, is passed on as null.
  result = digest.empty() ? Variant::Null() : Variant(base::AsciiUpper(digest));
}

// The declared counts must match what the handlers pop. RenameFile stands in two rows, so a change
// to it affects both functions.
const BuiltinEntry kFileBuiltins[] = {
    {"qvsc_FileExists", 1, "\"FileName : string\"", FileExists},
    {"qvsc_DirectoryExists", 1, "\"Name : string\"", DirectoryExists},
    {"qvsc_DeleteFile", 1, "\"FileName : string\"", DeleteFile},
    {"qvsc_RemoveDirectory", 1, "\"DirName : string\"", RemoveDirectory},
    {"qvsc_ForceDirectories", 1, "\"Dir : string\"", ForceDirectories},
    {"qvsc_SaveToFile", 3, "\"FileName : string\", \"Value : variant\", \"Mode : integer\"", SaveToFile},
    {"qvsc_LoadFromFile", 1, "\"FileName : string\"", LoadFromFile},
    {"qvsc_FileSize", 1, "\"FileName : string\"", FileSize},
    {"qvsc_FileDateTime", 1, "\"FileName : string\"", FileDateTime},
    {"qvsc_FileAttr", 1, "\"FileName : string\"", FileAttr},
    {"qvsc_SetFileDateTime", 2, "\"FileName : string; DateTime : timestamp\"", SetFileDateTime},
    {"qvsc_SetFileAttr", 2, "\"FileName : string; Attr : integer\"", SetFileAttr},
    {"qvsc_RenameFile", 2, "\"OldName : string; NewName : string\"", RenameFile},
    {"qvsc_MoveFile", 2, "\"ExistingFileName : string\", \"NewFileName : string\"", RenameFile},
    {"qvsc_CopyFile", 3,
     "\"ExistingFileName : string\", \"NewFileName : string\", \"FailIfExists : boolean\"", CopyFile},
    {"qvsc_GetFiles", 4,
     "\"FileList : array of variants\", \"Path : string\", \"Mask : string\", \"Flags : integer\"", GetFiles},
    {"qvsc_ExtractFileDir", 1, "\"FileName : string\"", ExtractFileDir},
    {"qvsc_ExtractFileName", 1, "\"FileName : string\"", ExtractFileName},
    {"qvsc_GetCurrentDir", 0, "", GetCurrentDir},
    {"qvsc_SetCurrentDir", 1, "\"Directory : string\"", SetCurrentDir},
    {"qvsc_GetRunDir", 0, "", GetRunDir},
    {"qvsc_GetDiskFreeSpace", 1, "\"DirectoryName : variant\"", GetDiskFreeSpace},
    {"qvsc_md5File", 1, "\"FileName : string\"", Md5File},
};

}  // namespace

void RegisterFileBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kFileBuiltins);
  // Registered apart from the table because it belongs to a namespace, for which a table row has
  // no field.
  functions.AddNamespaceFunction("SysUtils", "ChangeFileExt", 0, 1,
                                 "\"FileName : string\", \"Extension : string\"", ChangeFileExt, 2);
}

}  // namespace qvs
