/*
 * Turns textual option lines into the fields of ArchiveOptions. ApplyArchiveOption splits a line
 * at its equals sign, picks a branch by the upper-cased name and reads the value through a word
 * table, as a boolean or as a size. Whether an archive type is given decides if the line is for
 * packing or unpacking, and some options are refused or skipped on one of the two sides. Errors
 * are thrown before the field is assigned, so a refused line leaves the options as they were.
 * SplitFileSpec is separate and serves file lists.
 */
#include "net/archive_options.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "base/text/ascii_case.h"

namespace net {
namespace {

using base::AsciiUpper;

// One accepted spelling and its meaning. Lookup compares exactly against upper-cased input, so a
// spelling with a lower-case letter in a table would not be found.
template <typename T>
struct Word {
  std::string_view text;
  T value;
};

// Holds more methods than any type supports. FUSE, LZX or BASE64 are found here and then turned
// down by SupportsCompressMethod, which gives "Unsupported" where a word outside the table gives
// "Unknown".
constexpr Word<CompressMethod> kCompressMethods[] = {
    {"STORE", CompressMethod::kStore},       {"DEFLATE", CompressMethod::kDeflate},
    {"FUSE", CompressMethod::kFuse},         {"FROZEN5", CompressMethod::kFrozen5},
    {"FROZEN6", CompressMethod::kFrozen6},   {"MSZIP", CompressMethod::kMsZip},
    {"LZX", CompressMethod::kLzx},           {"QUANTUM", CompressMethod::kQuantum},
    {"UUENCODE", CompressMethod::kUuEncode}, {"XXENCODE", CompressMethod::kXxEncode},
    {"BASE64", CompressMethod::kBase64},     {"TARRED", CompressMethod::kTarred},
    {"TARGZIP", CompressMethod::kTarGZip},   {"TARBZIP", CompressMethod::kTarBZip},
    {"BZIP2", CompressMethod::kBZip2},
};
constexpr Word<DeflateType> kDeflateTypes[] = {
    {"STORE", DeflateType::kStore}, {"S", DeflateType::kStore},       {"FAST", DeflateType::kFast},
    {"F", DeflateType::kFast},      {"NORMAL", DeflateType::kNormal}, {"N", DeflateType::kNormal},
    {"BEST", DeflateType::kBest},   {"B", DeflateType::kBest},
};
constexpr Word<StoredDirs> kStoredDirs[] = {
    {"NONE", StoredDirs::kNone},
    {"ABSOLUTE", StoredDirs::kAbsolute},
    {"ABSOLUTENODRV", StoredDirs::kAbsoluteNoDrive},
    {"ABSOLUTENOROOT", StoredDirs::kAbsoluteNoRoot},
    {"RELATIVE", StoredDirs::kRelative},
    {"RELATIVESTORESTART", StoredDirs::kRelativeStoreStart},
    {"EXPLORERAUTO", StoredDirs::kExplorerAuto},
};
constexpr Word<ArchiveAction> kActions[] = {
    {"ADD", ArchiveAction::kAdd},
    {"MOVE", ArchiveAction::kMove},
    {"DELETE", ArchiveAction::kDelete},
    {"READ", ArchiveAction::kRead},
};
constexpr Word<DateAttribute> kDateAttributes[] = {
    {"FILEDATE", DateAttribute::kFileDate},
    {"SYSDATE", DateAttribute::kSysDate},
    {"MAXFILEDATE", DateAttribute::kMaxFileDate},
};
constexpr Word<OverwriteMode> kOverwriteModes[] = {
    {"OVERWRITE", OverwriteMode::kOverwrite},
    {"SKIP", OverwriteMode::kSkip},
};

template <typename T, std::size_t N>
std::optional<T> Lookup(const Word<T> (&words)[N], std::string_view upper) {
  for (const Word<T>& word : words) {
    if (word.text == upper) {
      return word.value;
    }
  }
  return std::nullopt;
}

[[noreturn]] void Fail(const std::string& message) {
  throw std::runtime_error(message);
}

// One option line taken apart: the upper-cased name, the value as given and upper-cased.
struct OptionLine {
  std::string name;
  std::string value;
  std::string upper;
};

// The first equals sign alone separates, so "Password=a=b" gives the name PASSWORD and the value
// "a=b". Without one, substr takes the whole line as the name and the value stays empty. Spaces
// around the sign are not removed here.
OptionLine Split(std::string_view line) {
  const auto equals = line.find('=');
  OptionLine option;
  option.name = AsciiUpper(line.substr(0, equals));
  option.value = equals == std::string_view::npos ? std::string() : std::string(line.substr(equals + 1));
  option.upper = AsciiUpper(option.value);
  return option;
}

// An empty value counts as true, so a bare "RecurseDirs" switches the option on.
bool BooleanValue(const OptionLine& option, std::string_view property) {
  if (option.upper.empty() || option.upper == "1" || option.upper == "TRUE" || option.upper == "YES") {
    return true;
  }
  if (option.upper == "0" || option.upper == "FALSE" || option.upper == "NO") {
    return false;
  }
  Fail("Unknown value for " + std::string(property) + " property: " + option.value);
}

// Unlike a boolean, a word has no default: a bare "Action" has an empty value, matches nothing in
// the table and raises the error.
template <typename T, std::size_t N>
T WordValue(const Word<T> (&words)[N], const OptionLine& option, std::string_view property) {
  const std::optional<T> value = Lookup(words, option.upper);
  if (!value) {
    Fail("Unknown value for " + std::string(property) + " property: " + option.value);
  }
  return *value;
}

// Digits followed by nothing, B, K, KB, M or MB.
std::int64_t PartSize(const OptionLine& option) {
  // Reads the upper-cased value, so "100k" and "100K" are the same. The error below shows the
  // value as it was given.
  const std::string& text = option.upper;
  // Zero means no splitting, and a bare "PartSize" asks for the same.
  if (text.empty() || text == "0") {
    return 0;
  }
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  const std::string unit = text.substr(digits);
  // Stays 0 for a unit that is not known, which the check below treats as an error together with
  // missing digits.
  std::int64_t multiplier = 0;
  if (unit.empty() || unit == "B") {
    multiplier = 1;
  } else if (unit == "K" || unit == "KB") {
    multiplier = 1024;
  } else if (unit == "M" || unit == "MB") {
    multiplier = 1024 * 1024;
  }
  // Twelve digits are the most that fit: 999999999999 times 1048576 is about 1.05e18, below the
  // 9.2e18 limit of int64, while a thirteenth digit could overflow the product.
  if (digits == 0 || digits > 12 || multiplier == 0) {
    Fail("Incorrect value for PartSize property: " + option.value);
  }
  const std::int64_t size = std::stoll(text.substr(0, digits)) * multiplier;
  // The bound itself is refused: "64K" is 65536 and fails, "65K" is 66560 and passes. ZipSplitSize
  // in the packing code relies on sizes above this bound when it passes a bare number.
  if (size <= 65536) {
    Fail("PartSize value must be at least 65 KB");
  }
  return size;
}

// Gives extensions in the form WriteFile compares with, upper-cased and without the dot: ".txt,
// jpg,," becomes TXT and JPG. Without a further comma the count passed to substr is huge and is
// cut at the end of the text.
std::vector<std::string> UpperCommaList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const std::string item = AsciiUpper(base::TrimView(text.substr(start, comma - start)));
    if (!item.empty()) {
      items.push_back(item.starts_with(".") ? item.substr(1) : item);
    }
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  return items;
}

void NeedsDecompress(bool packing, std::string_view property) {
  if (packing) {
    Fail(std::string(property) + " property is supported only for decompress function");
  }
}

}  // namespace

std::string_view ArchiveTypeName(ArchiveType type) {
  switch (type) {
    case ArchiveType::kZip:
      return "ZIP";
    case ArchiveType::kGZip:
      return "GZIP";
    case ArchiveType::kBZip2:
      return "BZIP2";
    case ArchiveType::kTar:
      return "TAR";
    case ArchiveType::kLha:
      return "LHA";
    case ArchiveType::kCab:
      return "CAB";
    case ArchiveType::kBlakHole:
      return "BlakHole";
    case ArchiveType::kJar:
      return "JAR";
  }
  // Reached when a number outside the enumeration was cast to the type.
  return "unknown";
}

bool SupportsCompressMethod(ArchiveType type, CompressMethod method) {
  switch (type) {
    case ArchiveType::kZip:
    case ArchiveType::kJar:
      return method == CompressMethod::kStore || method == CompressMethod::kDeflate;
    case ArchiveType::kGZip:
      return method == CompressMethod::kDeflate;
    case ArchiveType::kBZip2:
      return method == CompressMethod::kBZip2;
    case ArchiveType::kTar:
      return method == CompressMethod::kStore || method == CompressMethod::kTarred ||
             method == CompressMethod::kTarGZip || method == CompressMethod::kTarBZip;
    case ArchiveType::kLha:
      return method == CompressMethod::kStore || method == CompressMethod::kFrozen5 ||
             method == CompressMethod::kFrozen6;
    case ArchiveType::kCab:
      // libgcab writes no LZX or Quantum folders.
      return method == CompressMethod::kStore || method == CompressMethod::kMsZip;
    // BlakHole ends here, so every method word is refused for it.
    default:
      return false;
  }
}

// The type may be read only while packing is true; each check below tests that first. Later lines
// overwrite what earlier ones set.
void ApplyArchiveOption(ArchiveOptions& options, std::string_view line, std::optional<ArchiveType> type) {
  const OptionLine option = Split(line);
  const bool packing = type.has_value();
  const std::string& name = option.name;
  if (name == "COMPRESSMETHOD") {
    if (!packing) {
      Fail("CompressMethod property is supported only for compress function");
    }
    const std::optional<CompressMethod> method = Lookup(kCompressMethods, option.upper);
    if (!method) {
      Fail("Unknown compress method: " + option.value);
    }
    if (!SupportsCompressMethod(*type, *method)) {
      Fail("Unsupported compress method: " + option.value);
    }
    options.compress_method = method;
  } else if (name == "DEFLATETYPE") {
    // Settings of packing leave an unpacking as it is.
    if (packing) {
      if (*type != ArchiveType::kZip && *type != ArchiveType::kGZip && *type != ArchiveType::kBlakHole &&
          *type != ArchiveType::kJar) {
        Fail("Cannot change deflate method for this archive type");
      }
      const std::optional<DeflateType> deflate = Lookup(kDeflateTypes, option.upper);
      if (!deflate) {
        Fail("Unknown value for DeflateType property: " + option.value);
      }
      options.deflate_type = deflate;
    }
  } else if (name == "PASSWORD") {
    // The restriction is on creating encrypted archives; for unpacking, a password is taken with
    // no type to check. The value is stored as given, since upper-casing would change the
    // password.
    if (packing && *type != ArchiveType::kZip && *type != ArchiveType::kBlakHole) {
      Fail("It is impossible to encrypt archive of this type");
    }
    options.password = option.value;
  } else if (name == "STOREDDIRNAMES" || name == "STOREDDIRS") {
    options.stored_dirs = WordValue(kStoredDirs, option, "StoredDirNames");
  } else if (name == "STOREEMPTYSUBDIRS") {
    // The value is parsed before the side is looked at, so a wrong word raises an error even for
    // unpacking, where a right one has no effect. DeflateType and PartSize differ: unpacking skips
    // their values unread.
    const bool value = BooleanValue(option, "StoreEmptySubDirs");
    if (packing) {
      options.store_empty_subdirs = value;
    }
  } else if (name == "STOREFILESOFTYPE") {
    // An empty value keeps the list that is already set instead of clearing it.
    if (packing && !option.value.empty()) {
      options.store_files_of_type = UpperCommaList(option.value);
    }
  } else if (name == "ACTION") {
    const ArchiveAction action = WordValue(kActions, option, "Action");
    if (packing) {
      options.action = action;
    }
  } else if (name == "PARTSIZE") {
    if (packing) {
      if (*type != ArchiveType::kZip) {
        Fail("PartSize property can be used only for zip-archives");
      }
      options.part_size = PartSize(option);
    }
  } else if (name == "DATEATTRIBUTE") {
    options.date_attribute = WordValue(kDateAttributes, option, "DateAttribute");
  } else if (name == "RECURSEDIRS") {
    options.recurse_dirs = BooleanValue(option, "RecurseDirs");
  } else if (name == "CONFIRMOVERWRITES") {
    // Comes before the value is parsed, so packing gets this message whatever the value says.
    NeedsDecompress(packing, "ConfirmOverwrites");
    options.confirm_overwrites = BooleanValue(option, "ConfirmOverwrites");
  } else if (name == "OVERWRITEMODE") {
    NeedsDecompress(packing, "OverwriteMode");
    options.overwrite_mode = WordValue(kOverwriteModes, option, "OverwriteMode");
  } else if (name == "RESTOREFILEATTRIBUTES" || name == "RESTOREFILEATTR") {
    NeedsDecompress(packing, "RestoreFileAttributes");
    options.restore_file_attributes = BooleanValue(option, "RestoreFileAttributes");
  } else if (name == "USESTOREDDIRS") {
    NeedsDecompress(packing, "UseStoredDirs");
    options.use_stored_dirs = BooleanValue(option, "UseStoredDirs");
  }
}

// Trimming comes before the quotes are taken off, so spaces inside the quotes survive.
std::vector<std::string> SplitFileSpec(std::string_view spec) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= spec.size()) {
    const auto comma = spec.find(',', start);
    std::string item =
        base::Trim(spec.substr(start, comma == std::string_view::npos ? comma : comma - start));
    // The length check keeps a lone quote mark, which is both first and last character, as an
    // item. A pair of quotes with nothing between becomes empty and is dropped below.
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') {
      item = item.substr(1, item.size() - 2);
    }
    if (!item.empty()) {
      items.push_back(std::move(item));
    }
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  return items;
}

}  // namespace net
