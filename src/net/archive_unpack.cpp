#include "net/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "net/archive_kind_programs.h"
#include "net/archive_programs.h"
#include "net/zip_parts.h"

namespace net {
namespace {

namespace fs = std::filesystem;

struct ReaderCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderCloser>;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

Reader OpenReader(const std::string& archive_name, const ArchiveOptions& options) {
  Reader reader(archive_read_new());
  archive* a = reader.get();
  // Every format but mtree: a manifest is no archive, it takes a short text for a list of files
  // (a lone compressed file then comes out empty) and copies the local files it names.
  for (const auto support :
       {archive_read_support_format_7zip, archive_read_support_format_ar, archive_read_support_format_cab,
        archive_read_support_format_cpio, archive_read_support_format_empty,
        archive_read_support_format_iso9660, archive_read_support_format_lha, archive_read_support_format_rar,
        archive_read_support_format_rar5, archive_read_support_format_tar, archive_read_support_format_warc,
        archive_read_support_format_xar, archive_read_support_format_zip}) {
    support(a);
  }
  archive_read_support_format_raw(a);  // a lone compressed file (.gz, .bz2)
  archive_read_support_filter_all(a);
  if (!options.password.empty()) {
    archive_read_add_passphrase(a, options.password.c_str());
  }
  if (archive_read_open_filename(a, archive_name.c_str(), 65536) != ARCHIVE_OK) {
    const char* reason = archive_error_string(a);
    throw std::runtime_error("Cannot open archive \"" + archive_name + "\"" +
                             (reason != nullptr ? ": " + std::string(reason) : std::string()));
  }
  return reader;
}

// The name of the only file of a lone compressed file: the archive's own name less its extension.
std::string RawName(const std::string& archive_name) {
  const fs::path path(archive_name);
  const std::string extension = base::AsciiLower(path.extension().string());
  if (extension == ".tgz" || extension == ".tbz2") {
    return path.stem().string() + ".tar";
  }
  return extension.empty() ? path.filename().string() + ".out" : path.stem().string();
}

// A stored path made safe to join to the target folder, or empty when it climbs out of it.
std::string SafeRelative(const std::string& stored) {
  std::string name = stored;
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.starts_with("/") || (name.size() > 1 && name[1] == ':')) {
    return {};
  }
  const fs::path path = fs::path(name).lexically_normal();
  for (const fs::path& part : path) {
    if (part == "..") {
      return {};
    }
  }
  std::string relative = path.generic_string();
  while (relative.starts_with("./")) {
    relative.erase(0, 2);
  }
  return relative == "." ? std::string() : relative;
}

bool MatchesAny(const std::vector<std::string>& patterns, const std::string& relative) {
  const std::string base_name = fs::path(relative).filename().string();
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return fnmatch(pattern.c_str(), base_name.c_str(), 0) == 0 ||
           fnmatch(pattern.c_str(), relative.c_str(), 0) == 0;
  });
}

struct Plan {
  std::string stored;
  std::string relative;  // below the target folder
};

// Creates the folders of `relative` below `root`, never following a link that is in the way.
void MakeFolders(const fs::path& root, const fs::path& relative) {
  fs::path at = root;
  for (const fs::path& part : relative) {
    at /= part;
    struct stat info {};
    if (::lstat(at.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) {
        throw std::runtime_error("Cannot extract into \"" + at.string() + "\": it is not a folder");
      }
    } else if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) {
      throw std::runtime_error("Cannot create folder \"" + at.string() + "\": " + std::strerror(errno));
    }
  }
}

// Where an entry goes below the target folder; empty when the specifications leave it out.
std::string PlannedPath(const std::string& safe, const ArchiveOptions& options,
                        const std::vector<std::string>& includes, const std::vector<std::string>& excludes) {
  if (!MatchesAny(includes, safe) || MatchesAny(excludes, safe)) {
    return {};
  }
  return options.use_stored_dirs ? safe : fs::path(safe).filename().string();
}

std::string Checked(const std::string& stored) {
  std::string safe = SafeRelative(stored);
  if (safe.empty()) {
    throw std::runtime_error("Archive entry \"" + stored + "\" points outside the target folder");
  }
  return safe;
}

// The kinds a program extracts: every listed path is checked first, then the program unpacks into
// a private folder, and the planned files move from there into the target folder.
int UnpackByProgram(ProgramArchive kind, const std::string& archive_name,
                    const std::vector<std::string>& includes, const std::vector<std::string>& excludes,
                    const std::string& target_dir, const ArchiveOptions& options,
                    const ArchiveEventSink& on_event) {
  std::vector<Plan> plans;
  for (const std::string& stored : ListProgramArchive(archive_name)) {
    const std::string safe = Checked(stored);
    if (std::string relative = PlannedPath(safe, options, includes, excludes); !relative.empty()) {
      plans.push_back({safe, std::move(relative)});
    }
  }
  const fs::path root = fs::absolute(target_dir);
  fs::create_directories(root);
  const ScratchFolder scratch((root / ".").string());
  ExtractProgramArchive(kind, archive_name, scratch.Path());
  const auto wanted = static_cast<std::int64_t>(plans.size());
  int extracted = 0;
  std::int64_t done = 0;
  for (const Plan& plan : plans) {
    const fs::path source = fs::path(scratch.Path()) / plan.stored;
    const fs::path target = root / plan.relative;
    if (on_event) {
      on_event({"FILEBEGIN", target.string(), {{"COUNT", wanted}}});
    }
    struct stat staged {};
    if (::lstat(source.c_str(), &staged) != 0 || !S_ISREG(staged.st_mode)) {
      throw std::runtime_error("Cannot extract \"" + plan.stored + "\" from \"" + archive_name + "\"");
    }
    MakeFolders(root, fs::path(plan.relative).parent_path());
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    ++done;
    if (exists && (options.overwrite_mode == OverwriteMode::kSkip || !S_ISREG(existing.st_mode))) {
      continue;
    }
    if (!options.restore_file_attributes) {
      ::chmod(source.c_str(), 0644);
    }
    fs::rename(source, target);
    ++extracted;
    if (on_event) {
      on_event(
          {"PROGRESS", target.string(), {{"BYFILE", std::int64_t{100}}, {"BYARCHIVE", done * 100 / wanted}}});
    }
  }
  return extracted;
}

// Passes over the data of the entry just read. In a compressed stream the archive library can only
// skip by decompressing, which for a huge entry takes as long as extracting it: read here block by
// block instead, so that a stop is heard. False when stopped.
bool PassEntry(archive* a, const std::function<bool()>& stopped) {
  if (archive_filter_count(a) <= 1 || archive_format(a) == ARCHIVE_FORMAT_RAW) {
    return true;  // skipped by a seek, or the only entry: nothing is read
  }
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  while (archive_read_data_block(a, &block, &size, &offset) == ARCHIVE_OK) {
    if (stopped()) {
      return false;
    }
  }
  return !stopped();  // an error is the next header's to report
}

}  // namespace

int UnpackFiles(const std::string& given_name, std::string_view file_spec, std::string_view exclude_spec,
                const std::string& target_dir, const ArchiveOptions& options,
                const ArchiveEventSink& on_event, const std::function<bool()>& stop) {
  const std::function<bool()> stopped = [&stop] { return stop && stop(); };
  std::vector<std::string> includes = SplitFileSpec(file_spec);
  if (includes.empty()) {
    includes = {"*"};
  }
  const std::vector<std::string> excludes = SplitFileSpec(exclude_spec);
  if (const std::optional<ProgramArchive> kind = DetectProgramArchive(given_name)) {
    return UnpackByProgram(*kind, given_name, includes, excludes, target_dir, options, on_event);
  }
  std::optional<ScratchFolder> joined;
  if (!ZipParts(given_name).empty()) {
    joined.emplace(given_name);
  }
  const std::string archive_name = joined ? JoinedZipParts(given_name, joined->Path()) : given_name;
  // First pass: the kind of the archive and every entry's path, checked before anything is written.
  std::vector<Plan> plans;
  {
    Reader reader = OpenReader(archive_name, options);
    archive* a = reader.get();
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
      if (stopped()) {
        return 0;
      }
      const bool raw = archive_format(a) == ARCHIVE_FORMAT_RAW;
      if (raw && archive_filter_count(a) <= 1) {
        throw std::runtime_error("Unsupported archive type");
      }
      if (archive_entry_filetype(entry) == AE_IFREG) {  // folders come with their files; links are never made
        const char* name = archive_entry_pathname_utf8(entry);
        const std::string stored = raw ? RawName(archive_name) : (name != nullptr ? name : "");
        plans.push_back({stored, PlannedPath(Checked(stored), options, includes, excludes)});
      }
      if (!PassEntry(a, stopped)) {
        return 0;
      }
    }
    if (status != ARCHIVE_EOF) {
      const char* reason = archive_error_string(a);
      if (plans.empty() && archive_format(a) == 0) {
        throw std::runtime_error("Unsupported archive type");
      }
      throw std::runtime_error("Cannot read archive \"" + archive_name + "\"" +
                               (reason != nullptr ? ": " + std::string(reason) : std::string()));
    }
  }
  const fs::path root = fs::absolute(target_dir);
  fs::create_directories(root);
  const auto wanted = static_cast<std::int64_t>(
      std::count_if(plans.begin(), plans.end(), [](const Plan& p) { return !p.relative.empty(); }));
  Reader reader = OpenReader(archive_name, options);
  archive* a = reader.get();
  archive_entry* entry = nullptr;
  std::size_t next = 0;
  int extracted = 0;
  std::int64_t done = 0;
  while (next < plans.size() && archive_read_next_header(a, &entry) >= ARCHIVE_WARN) {
    if (archive_entry_filetype(entry) != AE_IFREG || plans[next++].relative.empty()) {
      if (!PassEntry(a, stopped)) {
        return extracted;
      }
      continue;
    }
    const Plan& plan = plans[next - 1];
    const fs::path target = root / plan.relative;
    if (on_event) {
      on_event({"FILEBEGIN", target.string(), {{"COUNT", wanted}}});
    }
    MakeFolders(root, fs::path(plan.relative).parent_path());
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (exists && (options.overwrite_mode == OverwriteMode::kSkip || !S_ISREG(existing.st_mode))) {
      ++done;
      if (!PassEntry(a, stopped)) {
        return extracted;
      }
      continue;
    }
    Fd out;
    out.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out.fd < 0) {
      throw std::runtime_error("Cannot create file \"" + target.string() + "\": " + std::strerror(errno));
    }
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int status = ARCHIVE_OK;
    while ((status = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK) {
      if (stopped()) {
        ::unlink(target.c_str());  // no file is left half written
        return extracted;
      }
      if (::pwrite(out.fd, block, size, offset) != static_cast<ssize_t>(size)) {
        throw std::runtime_error("Cannot write file \"" + target.string() + "\": " + std::strerror(errno));
      }
    }
    if (status != ARCHIVE_EOF) {
      const char* reason = archive_error_string(a);
      ::unlink(target.c_str());
      throw std::runtime_error("Cannot extract \"" + plan.stored + "\"" +
                               (reason != nullptr ? ": " + std::string(reason) : std::string()));
    }
    if (options.restore_file_attributes) {
      ::fchmod(out.fd, archive_entry_perm(entry) & 0777);
      const struct timespec times[2] = {{archive_entry_mtime(entry), 0}, {archive_entry_mtime(entry), 0}};
      ::futimens(out.fd, times);
    }
    ++extracted;
    ++done;
    if (on_event) {
      on_event({"PROGRESS",
                target.string(),
                {{"BYFILE", std::int64_t{100}}, {"BYARCHIVE", wanted > 0 ? done * 100 / wanted : 100}}});
    }
  }
  return extracted;
}

}  // namespace net
