#include "base/files/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/files/file_descriptor.h"

namespace base {

ReplacingFile::ReplacingFile(std::filesystem::path target) : target_(std::move(target)) {
  // The process id keeps two programs writing the same target apart.
  temporary_ = target_;
  temporary_ += ".tmp" + std::to_string(::getpid());
}

ReplacingFile::~ReplacingFile() {
  if (!committed_) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

void ReplacingFile::Commit() {
  std::filesystem::rename(temporary_, target_);
  committed_ = true;
}

void WriteFileWhole(const std::filesystem::path& target, std::string_view bytes) {
  ReplacingFile file(target);
  {
    std::ofstream out(file.TemporaryPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      throw std::runtime_error("cannot write file '" + target.string() + "'");
    }
  }
  file.Commit();
}

namespace {

// A system_error, so that a caller that names the file its own way can still give the reason.
[[noreturn]] void ThrowWriteError(const std::filesystem::path& target, const char* step) {
  throw std::system_error(errno, std::generic_category(),
                          "cannot write file '" + target.string() + "': " + step);
}

}  // namespace

void WriteFileDurably(const std::filesystem::path& target, std::string_view bytes) {
  ReplacingFile file(target);
  ::unlink(file.TemporaryPath().c_str());  // a stale one would keep its own mode
  FileDescriptor out(::open(file.TemporaryPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) {
    ThrowWriteError(target, "open");
  }
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t step = ::write(out.get(), bytes.data() + written, bytes.size() - written);
    if (step < 0 && errno == EINTR) {
      continue;
    }
    if (step <= 0) {
      ThrowWriteError(target, "write");
    }
    written += static_cast<std::size_t>(step);
  }
  if (::fsync(out.get()) != 0) {
    ThrowWriteError(target, "fsync");
  }
  if (!out.Close()) {
    ThrowWriteError(target, "close");
  }
  file.Commit();
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  // The rename lasts only once the folder is on disk too.
  const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || ::fsync(dir.get()) != 0) {
    ThrowWriteError(target, "fsync of the folder");
  }
}

}  // namespace base
