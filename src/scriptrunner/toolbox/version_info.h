#pragma once

#include <string>
#include <string_view>

namespace qvs {

// "-1" for a missing file; "a.b.c.d" for the running program, whose version is compiled in; empty for
// any other file, since files here carry no version resource.
std::string FileVersionToStr(std::string_view file_name);
// The running program's version "a.b.c.d"; empty when it cannot be told.
std::string GetExeVersionStr();

// The binding of the maker's decimal-number library: only its file name is kept; it is never loaded.
class TDecnumberIntf {
 public:
  static constexpr int kNotLoaded = 1;

  explicit TDecnumberIntf(std::string library_name) : library_name_(std::move(library_name)) {}

  const std::string& LibraryName() const { return library_name_; }
  int State() const { return state_; }

 private:
  std::string library_name_;
  int state_ = kNotLoaded;
};

// The one instance, for "QVSUtils.dll".
const TDecnumberIntf& DecnumberIntf();

}  // namespace qvs
