/*
 * Builds or updates an archive by writing a complete new one in a scratch folder and then renaming
 * it over the old. PackFiles collects the source files, works out which old entries survive, and
 * has an EntryWriter copy those first and add the new files after them. LibarchiveWriter streams
 * entries directly, while FolderWriter lays them out on disk and lets another tool pack the
 * folder. Finish must come before MoveIntoPlace, which also splits the result into parts. Source
 * files of a move are deleted at the very end, once the archive stands in its place.
 */
#include "net/archive_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "net/archive_programs.h"
#include "net/archive_unpack.h"
#include "net/cabinet_writer.h"
#include "net/zip_parts.h"

namespace net {
namespace {

namespace fs = std::filesystem;

struct ReaderCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
// Freeing also closes an archive that is still open, which cleans up after an exception, but a
// deleter cannot report a failed close. Finish therefore closes explicitly.
struct WriterCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using Reader = std::unique_ptr<archive, ReaderCloser>;
using Writer = std::unique_ptr<archive, WriterCloser>;

// One file to pack: where it is and the name it gets in the archive.
struct SourceFile {
  fs::path path;
  std::string stored_name;
  bool is_dir = false;
};

bool Matches(const std::string& pattern, const std::string& text) {
  return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

// A pattern may name a file alone, such as "*.bak", or a whole path. Paths are absolute here
// because CollectItem starts from an absolute one.
bool Excluded(const std::vector<std::string>& excludes, const fs::path& path) {
  return std::any_of(excludes.begin(), excludes.end(), [&](const std::string& pattern) {
    return Matches(pattern, path.filename().string()) || Matches(pattern, path.string());
  });
}

// For /srv/data/in/a.csv found from /srv/data, kNone gives "a.csv", kRelative "in/a.csv",
// kRelativeStoreStart "data/in/a.csv" and the absolute kinds "srv/data/in/a.csv".
std::string StoredName(const fs::path& file, const fs::path& base, StoredDirs stored_dirs) {
  switch (stored_dirs) {
    case StoredDirs::kNone:
      return file.filename().string();
    case StoredDirs::kRelative:
    case StoredDirs::kExplorerAuto:
      return file.lexically_relative(base).generic_string();
    case StoredDirs::kRelativeStoreStart:
      return (base.filename() / file.lexically_relative(base)).generic_string();
    case StoredDirs::kAbsolute:
    case StoredDirs::kAbsoluteNoDrive:
    case StoredDirs::kAbsoluteNoRoot:
      break;
  }
  // Never a leading "/": an archive must not name places outside the folder it is unpacked into.
  return file.relative_path().generic_string();
}

// The files of one specification item, e.g. "/data/*.csv" or a folder.
void CollectItem(const std::string& item, const ArchiveOptions& options,
                 const std::vector<std::string>& excludes, std::vector<SourceFile>& files) {
  fs::path spec = fs::absolute(item);
  std::string pattern = "*";
  fs::path base = spec;
  if (!fs::is_directory(spec)) {
    pattern = spec.filename().string();
    base = spec.parent_path();
  }
  // A missing folder is no error at this point. PackFiles complains only when all items together
  // yield nothing.
  if (!fs::is_directory(base)) {
    return;
  }
  const auto visit = [&](const fs::directory_entry& entry) {
    // Leaves out this one entry. The walk still goes into an excluded folder and judges what it
    // finds there by its own name and path.
    if (Excluded(excludes, entry.path())) {
      return;
    }
    if (entry.is_regular_file() && Matches(pattern, entry.path().filename().string())) {
      files.push_back({entry.path(), StoredName(entry.path(), base, options.stored_dirs), false});
    } else if (entry.is_directory() && options.recurse_dirs && options.store_empty_subdirs &&
               options.stored_dirs != StoredDirs::kNone && fs::is_empty(entry.path())) {
      // Only empty folders get an entry of their own, since the others follow from the names of
      // their files. The trailing slash marks the name as a folder.
      files.push_back({entry.path(), StoredName(entry.path(), base, options.stored_dirs) + "/", true});
    }
  };
  if (options.recurse_dirs) {
    for (const auto& entry :
         fs::recursive_directory_iterator(base, fs::directory_options::skip_permission_denied)) {
      visit(entry);
    }
  } else {
    for (const auto& entry : fs::directory_iterator(base)) {
      visit(entry);
    }
  }
}

std::vector<SourceFile> CollectFiles(std::string_view file_spec, std::string_view exclude_spec,
                                     const ArchiveOptions& options) {
  const std::vector<std::string> excludes = SplitFileSpec(exclude_spec);
  std::vector<SourceFile> files;
  for (const std::string& item : SplitFileSpec(file_spec)) {
    CollectItem(item, options, excludes, files);
  }
  std::set<std::string> seen;
  // The first file with a given stored name wins. Under kNone, /a/x.txt and /b/x.txt both become
  // "x.txt" and the second is dropped here, so a move does not delete it either.
  std::erase_if(files, [&](const SourceFile& f) { return !seen.insert(f.stored_name).second; });
  return files;
}

// Needs the archive still alive, as the reason is read from it. libarchive may have no reason to
// give, hence the null check.
[[noreturn]] void Fail(archive* a, const std::string& what) {
  const char* reason = archive_error_string(a);
  throw std::runtime_error(what + (reason != nullptr ? ": " + std::string(reason) : std::string()));
}

// libarchive's failures lie below ARCHIVE_WARN. Warnings pass, and so does ARCHIVE_EOF, which is
// positive.
void Check(archive* a, int status, const std::string& what) {
  if (status < ARCHIVE_WARN) {
    Fail(a, what);
  }
}

// Without the option the strongest level is used, the same as for kBest.
int DeflateLevel(const ArchiveOptions& options) {
  if (!options.deflate_type) {
    return 9;
  }
  switch (*options.deflate_type) {
    case DeflateType::kStore:
      return 0;
    case DeflateType::kFast:
      return 1;
    case DeflateType::kNormal:
      return 6;
    case DeflateType::kBest:
      break;
  }
  return 9;
}

// Format, filters and options have to be set before the file is opened, so the open comes last. If
// a step throws, the unique_ptr frees the half-configured writer.
Writer OpenWriter(ArchiveType type, const ArchiveOptions& options, const std::string& temp_name) {
  Writer writer(archive_write_new());
  archive* a = writer.get();
  const std::string level = std::to_string(DeflateLevel(options));
  switch (type) {
    case ArchiveType::kZip:
    case ArchiveType::kJar: {
      Check(a, archive_write_set_format_zip(a), "Cannot create the archive");
      archive_write_set_options(a, "hdrcharset=UTF-8");
      // Either a method or a deflate type of "store" turns compression off, and no level is set
      // then.
      const bool store = options.compress_method == CompressMethod::kStore || DeflateLevel(options) == 0;
      Check(a, archive_write_set_format_option(a, "zip", "compression", store ? "store" : "deflate"),
            "Cannot create the archive");
      if (!store) {
        archive_write_set_format_option(a, "zip", "compression-level", level.c_str());
      }
      if (!options.password.empty()) {
        Check(a, archive_write_set_format_option(a, "zip", "encryption", "aes256"),
              "Cannot encrypt the archive");
        Check(a, archive_write_set_passphrase(a, options.password.c_str()), "Cannot encrypt the archive");
      }
      break;
    }
    case ArchiveType::kTar:
      Check(a, archive_write_set_format_pax_restricted(a), "Cannot create the archive");
      // Any other method, or none, leaves the tar without a compressing filter.
      if (options.compress_method == CompressMethod::kTarGZip) {
        Check(a, archive_write_add_filter_gzip(a), "Cannot create the archive");
      } else if (options.compress_method == CompressMethod::kTarBZip) {
        Check(a, archive_write_add_filter_bzip2(a), "Cannot create the archive");
      }
      break;
    case ArchiveType::kGZip:
      // The raw format adds no headers of its own, so the gzip stream holds the bare content of
      // one file. That is why PackFiles insists on a single source for this type.
      Check(a, archive_write_set_format_raw(a), "Cannot create the archive");
      Check(a, archive_write_add_filter_gzip(a), "Cannot create the archive");
      archive_write_set_filter_option(a, "gzip", "compression-level", level.c_str());
      break;
    case ArchiveType::kBZip2:
      Check(a, archive_write_set_format_raw(a), "Cannot create the archive");
      Check(a, archive_write_add_filter_bzip2(a), "Cannot create the archive");
      break;
    default:
      throw std::runtime_error(std::string(ArchiveTypeName(type)) + " archives cannot be created");
  }
  Check(a, archive_write_open_filename(a, temp_name.c_str()),
        "Cannot create the archive \"" + temp_name + "\"");
  return writer;
}

// The types left out are written afresh each time: their old archive is not merged, and deleting
// or listing entries does nothing.
bool HoldsManyFiles(ArchiveType type) {
  return type == ArchiveType::kZip || type == ArchiveType::kJar || type == ArchiveType::kTar ||
         type == ArchiveType::kLha || type == ArchiveType::kCab;
}

// Entries of the archive that is replaced, except those `keep` turns down.
template <typename Keep>
void CopyEntries(const std::string& archive_name, const ArchiveOptions& options, archive* out, Keep keep) {
  // The predicate is asked before the output is touched. PackFiles uses this to list entries,
  // passing a null output and a predicate that always returns false.
  Reader reader(archive_read_new());
  archive* in = reader.get();
  archive_read_support_format_all(in);
  archive_read_support_filter_all(in);
  if (!options.password.empty()) {
    // The password that encrypts the new archive is also the one used to read the old.
    archive_read_add_passphrase(in, options.password.c_str());
  }
  Check(in, archive_read_open_filename(in, archive_name.c_str(), 65536),
        "Cannot read \"" + archive_name + "\"");
  archive_entry* entry = nullptr;
  while (archive_read_next_header(in, &entry) == ARCHIVE_OK) {
    const char* name = archive_entry_pathname_utf8(entry);
    if (name == nullptr || !keep(std::string(name))) {
      continue;
    }
    Check(out, archive_write_header(out, entry), "Cannot write the archive");
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int status = ARCHIVE_OK;
    while ((status = archive_read_data_block(in, &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data(out, block, size) < 0) {
        Fail(out, "Cannot write the archive");
      }
    }
    // A complete entry leaves the loop with ARCHIVE_EOF, which Check accepts; a failed read raises
    // the error.
    Check(in, status, "Cannot read \"" + archive_name + "\"");
  }
}

void WriteFile(archive* out, const SourceFile& file, const ArchiveOptions& options, bool raw) {
  struct stat info {};
  if (::stat(file.path.c_str(), &info) != 0) {
    throw std::runtime_error("Cannot read \"" + file.path.string() + "\"");
  }
  std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
  // Brings in size, mode and times from the file. The lines after it override single fields, so
  // they must follow.
  archive_entry_copy_stat(entry.get(), &info);
  archive_entry_set_pathname_utf8(entry.get(), file.stored_name.c_str());
  // The numeric owner and group of the packing machine are not recorded.
  archive_entry_set_uid(entry.get(), 0);
  archive_entry_set_gid(entry.get(), 0);
  if (options.date_attribute == DateAttribute::kSysDate) {
    archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
  }
  if (file.is_dir) {
    archive_entry_set_filetype(entry.get(), AE_IFDIR);
    archive_entry_set_size(entry.get(), 0);
    Check(out, archive_write_header(out, entry.get()), "Cannot write the archive");
    return;
  }
  // For "photo.jpg" the extension is ".JPG" and the list is searched for "JPG". A name without an
  // extension stops at the empty test, without which substr(1) would throw.
  const std::string extension = base::AsciiUpper(file.path.extension().string());
  const bool store_only = !raw && !extension.empty() &&
                          std::find(options.store_files_of_type.begin(), options.store_files_of_type.end(),
                                    extension.substr(1)) != options.store_files_of_type.end();
  // Must precede the header, because the zip writer fixes an entry's compression when the header
  // is written.
  if (store_only) {
    archive_write_set_format_option(out, "zip", "compression", "store");
  }
  Check(out, archive_write_header(out, entry.get()), "Cannot write the archive");
  std::ifstream in(file.path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Cannot read \"" + file.path.string() + "\"");
  }
  char buffer[65536];
  // The last read usually falls short and reports failure, but gcount still holds its bytes: a
  // file of 70000 bytes is written as 65536 and then 4464. The next read gets nothing and ends the
  // loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (archive_write_data(out, buffer, static_cast<std::size_t>(in.gcount())) < 0) {
      Fail(out, "Cannot write the archive");
    }
  }
  if (in.bad()) {
    throw std::runtime_error("Cannot read \"" + file.path.string() + "\"");
  }
  // The setting belongs to the writer and not to the entry, so it would otherwise stay in force
  // for the files that follow.
  if (store_only && options.compress_method != CompressMethod::kStore) {
    archive_write_set_format_option(out, "zip", "compression", "deflate");
  }
}

bool AnyMatch(const std::vector<std::string>& patterns, const std::string& name) {
  const std::string base_name = fs::path(name).filename().string();
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
    const std::string pattern = fs::path(p).filename().string();
    return Matches(p, name) || Matches(pattern, base_name);
  });
}

void Tell(const ArchiveEventSink& on_event, ArchiveEvent event) {
  // Callers may pass an empty sink; calling one would throw.
  if (on_event) {
    on_event(event);
  }
}

// Which entries of an archive that is written again stay in it.
struct Kept {
  // Names the new files bring along. Their old entries are left out, so the archive does not end
  // up with two entries of the same name.
  std::set<std::string> replaced;
  std::vector<std::string> deleted;
  bool operator()(const std::string& name) const {
    return replaced.count(name) == 0 && !AnyMatch(deleted, name);
  }
};

// Where the new archive's entries go until it is complete.
class EntryWriter {
 public:
  // PackFiles destroys the writers through a pointer to this base.
  virtual ~EntryWriter() = default;
  virtual void Add(const SourceFile& file) = 0;
  // Called once after the last Add; before it returns, the temporary archive may be incomplete.
  virtual void Finish() = 0;
};

// The kinds libarchive writes.
class LibarchiveWriter : public EntryWriter {
 public:
  LibarchiveWriter(ArchiveType type, const ArchiveOptions& options, const std::string& temp_name,
                   const std::string& old_archive, const Kept& kept, const ArchiveEventSink& on_event)
      : type_(type), options_(options), writer_(OpenWriter(type, options, temp_name)) {
    // Old entries are copied during construction and so stand before the new ones. The predicate
    // reports an entry as it agrees to keep it.
    if (!old_archive.empty()) {
      CopyEntries(old_archive, options, writer_.get(), [&](const std::string& name) {
        if (!kept(name)) {
          return false;
        }
        Tell(on_event, {"READ", name, {}});
        return true;
      });
    }
  }
  void Add(const SourceFile& file) override {
    WriteFile(writer_.get(), file, options_, !HoldsManyFiles(type_));
  }
  void Finish() override {
    // Closing writes what is still pending, such as the zip directory, so a full disk may show up
    // only here.
    Check(writer_.get(), archive_write_close(writer_.get()), "Cannot write the archive");
    writer_.reset();
  }

 private:
  ArchiveType type_;
  // A reference, so the options must outlive the writer, as those given to PackFiles do.
  const ArchiveOptions& options_;
  Writer writer_;
};

// LHA and CAB: the entries are laid out in a folder under the names they get, then handed to
// jlha or libgcab, which have no interface that streams them.
class FolderWriter : public EntryWriter {
 public:
  FolderWriter(ArchiveType type, const ArchiveOptions& options, std::string temp_name, const fs::path& folder,
               const std::string& old_archive, const Kept& kept, const ArchiveEventSink& on_event)
      : type_(type), options_(options), temp_name_(std::move(temp_name)), folder_(folder) {
    fs::create_directories(folder_);
    if (!old_archive.empty()) {
      ArchiveOptions unpack;
      // Recreates the stored folders below folder_, so each file's path relative to it is the
      // entry's name again.
      unpack.use_stored_dirs = true;
      UnpackFiles(old_archive, "", "", folder_.string(), unpack, {});
      // The paths are gathered first because files are removed below, and removing them during the
      // walk would leave it unspecified what the iterator still visits.
      std::vector<fs::path> found;
      for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
        if (entry.is_regular_file()) {
          found.push_back(entry.path());
        }
      }
      for (const fs::path& path : found) {
        const std::string name = path.lexically_relative(folder_).generic_string();
        if (kept(name)) {
          names_.push_back(name);
          Tell(on_event, {"READ", name, {}});
        } else {
          fs::remove(path);
        }
      }
    }
  }
  void Add(const SourceFile& file) override {
    if (file.is_dir) {
      return;  // neither jlha nor a cabinet keeps empty folders
    }
    // Relies on StoredName giving a relative name: joining a path that starts with "/" would
    // discard folder_ and point elsewhere on the disk.
    const fs::path target = folder_ / file.stored_name;
    fs::create_directories(target.parent_path());
    fs::copy_file(file.path, target, fs::copy_options::overwrite_existing);
    // Adds no duplicate, since names are unique among the new files and an old file of this name
    // was removed by the constructor.
    names_.push_back(file.stored_name);
  }
  void Finish() override {
    const bool store = options_.compress_method == CompressMethod::kStore;
    if (type_ == ArchiveType::kCab) {
      std::vector<std::pair<std::string, fs::path>> files;
      for (const std::string& name : names_) {
        files.emplace_back(name, folder_ / name);
      }
      WriteCabinet(temp_name_, files, store);
      return;
    }
    // jlha names the entries as they are given, relative to the folder it runs in.
    std::string command = "c";
    // The letters join into one argument: "czq" to store, "co6q" for kFrozen6 and "co5q" for
    // anything else, also when no method was chosen.
    if (store) {
      command += "z";
    } else if (options_.compress_method == CompressMethod::kFrozen6) {
      command += "o6";
    } else {
      command += "o5";
    }
    std::vector<std::string> argv{"jlha", command + "q", temp_name_};
    argv.insert(argv.end(), names_.begin(), names_.end());
    RunArchiveProgram(argv, folder_.string());
  }

 private:
  ArchiveType type_;
  const ArchiveOptions& options_;
  std::string temp_name_;
  fs::path folder_;
  std::vector<std::string> names_;
};

// `zip -s` takes whole KB or MB with their letter; any other size goes as a bare number, which zip
// reads as bytes from its 64 KB minimum on (only a small bare number means megabytes to it).
std::string ZipSplitSize(std::int64_t bytes) {
  // The larger unit is tried first: 2097152 gives "2m", 102400 gives "100k" and 100001 stays
  // "100001".
  if (bytes % (1024 * 1024) == 0) {
    return std::to_string(bytes / (1024 * 1024)) + "m";
  }
  if (bytes % 1024 == 0) {
    return std::to_string(bytes / 1024) + "k";
  }
  return std::to_string(bytes);
}

// The extension of the temporary file has no say in the format. A tar is written as new.zip too,
// because OpenWriter goes by the type, and the final name comes with the move.
std::string TempArchiveName(ArchiveType type, const fs::path& scratch) {
  switch (type) {
    case ArchiveType::kLha:
      return (scratch / "new.lzh").string();
    case ArchiveType::kCab:
      return (scratch / "new.cab").string();
    default:
      return (scratch / "new.zip").string();
  }
}

// Moves the finished archive into place, split into parts when asked; stale parts of an earlier
// split archive of the same name go.
void MoveIntoPlace(const std::string& temp_name, const std::string& archive_name, const fs::path& scratch,
                   const ArchiveOptions& options, const ArchiveEventSink& on_event) {
  Tell(on_event, {"TMP_FILE_MOVE_BEGIN", "", {{"ARCHIVE", archive_name}, {"TEMP_FILE_NAME", temp_name}}});
  std::vector<std::pair<fs::path, fs::path>> moves;
  if (options.part_size > 0) {
    // A subfolder of its own keeps the split result, also called new.zip, from clashing with the
    // archive it is made from.
    const fs::path split = scratch / "split" / "new.zip";
    fs::create_directories(split.parent_path());
    RunArchiveProgram(
        {"zip", "-q", "-s", ZipSplitSize(options.part_size), temp_name, "--out", split.string()});
    for (const fs::path& part : ZipParts(split.string())) {
      fs::path target = archive_name;
      // Parts keep their extension under the archive's name: new.z01 becomes out.z01 for out.zip.
      // The .zip itself is added after them and so moves last.
      moves.emplace_back(part, target.replace_extension(part.extension()));
    }
    moves.emplace_back(split, archive_name);
  } else {
    moves.emplace_back(temp_name, archive_name);
  }
  // Has to happen before the renames, or it would delete the new parts. Without it, an archive
  // that shrinks from four parts to two would leave old ones behind.
  for (const fs::path& stale : ZipParts(archive_name)) {
    fs::remove(stale);
  }
  for (std::size_t i = 0; i < moves.size(); ++i) {
    // Replaces an existing file in one step, but works only within one file system, so the scratch
    // folder has to be on the same one as the archive.
    fs::rename(moves[i].first, moves[i].second);
    Tell(on_event, {"TMP_FILE_PROGRESS",
                    moves[i].second.string(),
                    {{"BYFILE", std::int64_t{100}},
                     {"BYARCHIVE", static_cast<std::int64_t>((i + 1) * 100 / moves.size())}}});
  }
  Tell(on_event, {"TMP_FILE_MOVE_END", "", {}});
}

}  // namespace

// Failures surface as exceptions. Until MoveIntoPlace runs, the work goes into the scratch folder
// and the existing archive is only read.
void PackFiles(ArchiveType type, const std::string& archive_name, std::string_view file_spec,
               std::string_view exclude_spec, const ArchiveOptions& options,
               const ArchiveEventSink& on_event) {
  if (type == ArchiveType::kBlakHole) {
    throw std::runtime_error(std::string(ArchiveTypeName(type)) + " archives cannot be created");
  }
  const bool exists = fs::exists(archive_name);
  // Only reports the entries. A missing archive or a type that holds one file ends quietly,
  // without an event.
  if (options.action == ArchiveAction::kRead) {
    if (exists && HoldsManyFiles(type)) {
      const ScratchFolder scratch(archive_name);
      ArchiveOptions read = options;
      CopyEntries(JoinedZipParts(archive_name, scratch.Path()), read, nullptr, [&](const std::string& name) {
        Tell(on_event, {"READ", name, {}});
        return false;
      });
    }
    return;
  }
  std::vector<SourceFile> files;
  // For a deletion file_spec holds patterns for entries in the archive, so nothing is looked up on
  // disk and the list stays empty.
  if (options.action != ArchiveAction::kDelete) {
    files = CollectFiles(file_spec, exclude_spec, options);
    if (files.empty()) {
      throw std::runtime_error("No file matches \"" + std::string(file_spec) + "\"");
    }
    if (!HoldsManyFiles(type) && files.size() != 1) {
      throw std::runtime_error("A " + std::string(ArchiveTypeName(type)) + " archive holds one file; \"" +
                               std::string(file_spec) + "\" names " + std::to_string(files.size()));
    }
  } else if (!exists || !HoldsManyFiles(type)) {
    return;
  }
  const ScratchFolder scratch(archive_name);
  const std::string temp_name = TempArchiveName(type, scratch.Path());
  Kept kept;
  // Must be filled before the writer is made, because the constructors already decide with it
  // which old entries stay.
  for (const SourceFile& file : files) {
    kept.replaced.insert(file.stored_name);
  }
  if (options.action == ArchiveAction::kDelete) {
    kept.deleted = SplitFileSpec(file_spec);
  }
  // An empty name tells the writers that there is nothing to carry over.
  const std::string old_archive =
      exists && HoldsManyFiles(type) ? JoinedZipParts(archive_name, scratch.Path()) : std::string();
  std::unique_ptr<EntryWriter> writer;
  if (type == ArchiveType::kLha || type == ArchiveType::kCab) {
    writer = std::make_unique<FolderWriter>(type, options, temp_name, fs::path(scratch.Path()) / "entries",
                                            old_archive, kept, on_event);
  } else {
    writer = std::make_unique<LibarchiveWriter>(type, options, temp_name, old_archive, kept, on_event);
  }
  // Zero means no file was seen, as in a deletion, and then the archive's time is left alone
  // below.
  std::time_t newest = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const SourceFile& file = files[i];
    Tell(on_event, {"FILEBEGIN", file.path.string(), {{"COUNT", static_cast<std::int64_t>(files.size())}}});
    writer->Add(file);
    newest = std::max(newest, static_cast<std::time_t>(std::chrono::system_clock::to_time_t(
                                  std::chrono::file_clock::to_sys(fs::last_write_time(file.path)))));
    Tell(on_event, {"PROGRESS",
                    file.path.string(),
                    {{"BYFILE", std::int64_t{100}},
                     {"BYARCHIVE", static_cast<std::int64_t>((i + 1) * 100 / files.size())}}});
  }
  // Both lines come before the move: Finish completes the temporary file, and the reset lets go of
  // the writer.
  writer->Finish();
  writer.reset();
  MoveIntoPlace(temp_name, archive_name, scratch.Path(), options, on_event);
  if (options.date_attribute == DateAttribute::kMaxFileDate && newest != 0) {
    fs::last_write_time(archive_name,
                        std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(newest)));
  }
  // An exception in any step above skips this, so sources are deleted only once the new archive is
  // in place. Folders packed as empty entries stay on disk.
  if (options.action == ArchiveAction::kMove) {
    for (const SourceFile& file : files) {
      if (!file.is_dir) {
        fs::remove(file.path);
      }
    }
  }
}

}  // namespace net
