/*
 * Turns transaction options given as text into parameter words or an fb::TransactionParams object.
 * TranslateTransactionClause cuts off what follows RESERVING, takes known phrases out of the rest
 * one at a time and collects them as bits. The words are built from the bits, so their order does
 * not follow the clause, and the reserved tables come last through AddReservations.
 * ParseTransactionParamList works on its own, splitting a list of such words into the parameters
 * of a transaction.
 */
#include "scriptrunner/engine/state/set_transaction.h"

#include <strings.h>

#include <cctype>
#include <optional>
#include <regex>

#include "base/text/ascii_case.h"
#include "fb/transaction.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

constexpr auto kIcase = std::regex::ECMAScript | std::regex::icase;

enum : unsigned {
  kReadWrite = 1u << 0,
  kReadOnly = 1u << 1,
  kWait = 1u << 2,
  kNoWait = 1u << 3,
  kIgnoreLimbo = 1u << 4,
  kNoAutoUndo = 1u << 5,
  kSnapshot = 1u << 6,
  kTableStability = 1u << 7,
  kReadCommitted = 1u << 8,
  kRecordVersion = 1u << 9,
  kNoRecordVersion = 1u << 10,
  kLockTimeout = 1u << 11,
};

// Removes the first match of the words (blank-separated, whole words) from text. Gives the texts of
// the match and its groups (empty for a group that took no part), or none.
std::optional<std::vector<std::string>> Take(std::string& text, const std::string& words) {
  // The pattern consumes one blank before the words but only looks ahead at the one after them, so
  // the caller pads text with a blank at both ends. Control characters count as blanks.
  const std::regex pattern("[\\x01-\\x20]" + words + "(?=[\\x01-\\x20])", kIcase);
  std::smatch match;
  if (!std::regex_search(text, match, pattern)) {
    return std::nullopt;
  }
  std::vector<std::string> groups;
  for (const auto& group : match) {
    groups.push_back(group.str());
  }
  // The groups are copied before this line because assigning text invalidates the iterators in
  // match. The blank put in keeps the neighbours apart for the next Take.
  text = match.prefix().str() + " " + match.suffix().str();
  return groups;
}

std::string TableName(const std::string& name) {
  return name.front() == '"' ? DequotedStr(name, '"') : NormalizeObjectName(name);
}

// A FOR clause applies to the names between it and the clause before: "A, B FOR PROTECTED WRITE, C
// FOR READ" gives lock_write=A, protected, lock_write=B, protected, lock_read=C.
void AddReservations(const std::string& text, std::vector<std::string>& words) {
  static const std::regex clause(
      R"((?:^|[\x01-\x20,])FOR[\x01-\x20]+(?:(SHARED|PROTECTED)[\x01-\x20]+)?(READ|WRITE)(?=$|[\x01-\x20,]))",
      kIcase);
  const auto add_names = [&words](const std::string& segment, const std::string& lock,
                                  const std::string& mode) {
    std::size_t start = 0;
    while (start <= segment.size()) {
      std::size_t comma = segment.find(',', start);
      if (comma == std::string::npos) {
        comma = segment.size();
      }
      const std::string name = base::Trim(segment.substr(start, comma - start));
      if (!name.empty()) {
        words.push_back(lock + "=" + TableName(name));
        if (!mode.empty()) {
          words.push_back(mode);
        }
      }
      start = comma + 1;
    }
  };
  auto from = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), clause), end; it != end; ++it) {
    const std::smatch& match = *it;
    const bool write = strcasecmp(match[2].str().c_str(), "WRITE") == 0;
    std::string mode = match[1].str();
    for (char& c : mode) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    add_names(std::string(from, match[0].first), write ? "lock_write" : "lock_read", mode);
    from = match[0].second;
  }
  // Names after the last FOR clause, or the whole list when there is none, are reserved for
  // reading without a mode; an empty rest adds nothing.
  add_names(std::string(from, text.cend()), "lock_read", "");
}

}  // namespace

std::vector<std::string> TranslateTransactionClause(std::string_view clause) {
  std::string text = base::Trim(clause);
  std::string reserving;
  static const std::regex reserving_word(R"((?:^|[\x01-\x20])RESERVING(?:[\x01-\x20]|$))", kIcase);
  std::smatch match;
  // The table list is removed first, so that READ or WRITE in it is not taken for an access
  // option. The suffix is copied before text is overwritten, because match points into text.
  if (std::regex_search(text, match, reserving_word)) {
    reserving = match.suffix().str();
    text = match.prefix().str();
  }
  unsigned bits = 0;
  long long timeout = 0;
  // This tests the whole clause: an empty one gives concurrency and wait, while one with only
  // RESERVING gets no wait word.
  if (base::Trim(clause).empty()) {
    bits = kReadWrite | kWait | kSnapshot;
  } else {
    text = " " + text + " ";
    const std::string b = "[\\x01-\\x20]+";
    if (Take(text, "NO" + b + "AUTO" + b + "UNDO")) {
      bits |= kNoAutoUndo;
    }
    if (Take(text, "IGNORE" + b + "LIMBO")) {
      bits |= kIgnoreLimbo;
    }
    if (Take(text, "READ" + b + "WRITE")) {
      bits |= kReadWrite;
    }
    if (Take(text, "READ" + b + "ONLY")) {
      bits |= kReadOnly;
    }
    if (const auto found = Take(text, "LOCK" + b + "TIMEOUT" + b + "([0-9]+)")) {
      bits |= kLockTimeout;
      // At most ten digits reach stoll, so the number cannot overflow a long long.
      timeout = std::stoll((*found)[1].substr(0, 10));
    }
    const std::string level = "(?:ISOLATION" + b + "LEVEL" + b + ")?";
    if (const auto found = Take(text, level + "SNAPSHOT(?:" + b + "(TABLE)" + b + "STABILITY)?")) {
      bits |= kSnapshot;
      if (!(*found)[1].empty()) {
        bits |= kTableStability;
      }
    }
    if (const auto found =
            Take(text, level + "READ" + b + "COMMITTED(?:" + b + "(NO" + b + ")?(RECORD_VERSION))?")) {
      bits |= kReadCommitted;
      // Group 2 is RECORD_VERSION and group 1 the NO before it, so plain READ COMMITTED sets
      // neither version bit. In READ COMMITTED NO WAIT the optional part does not match, and NO
      // WAIT stays in text for the next step.
      if (!(*found)[2].empty()) {
        bits |= (*found)[1].empty() ? kRecordVersion : kNoRecordVersion;
      }
    }
    // NO WAIT has to be taken before WAIT, whose pattern would otherwise match inside it and set
    // kWait.
    if (Take(text, "NO" + b + "WAIT")) {
      bits |= kNoWait;
    }
    if (Take(text, "WAIT")) {
      bits |= kWait;
    }
  }

  std::vector<std::string> words;
  if (bits & kReadOnly) {
    words.emplace_back("read");
  }
  if (bits & kReadCommitted) {
    words.emplace_back("read_committed");
    if (bits & kRecordVersion) {
      words.emplace_back("rec_version");
    } else if (bits & kNoRecordVersion) {
      words.emplace_back("no_rec_version");
    }
  } else {
    words.emplace_back(bits & kTableStability ? "consistency" : "concurrency");
  }
  if (bits & kNoWait) {
    words.emplace_back("nowait");
  } else if (bits & kWait) {
    words.emplace_back("wait");
  }
  if (bits & kIgnoreLimbo) {
    words.emplace_back("ignore_limbo");
  }
  if (bits & kNoAutoUndo) {
    words.emplace_back("no_auto_undo");
  }
  if (timeout > 0) {
    words.push_back("lock_timeout=" + std::to_string(timeout));
  }
  if (!reserving.empty()) {
    AddReservations(reserving, words);
  }
  return words;
}

fb::TransactionParams ParseTransactionParamList(std::string_view text) {
  fb::TransactionParams params;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(",;\r\n", start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string word = base::Trim(text.substr(start, end - start));
    // Empty pieces are skipped, so the gap inside CR LF or a trailing comma adds nothing.
    if (!word.empty()) {
      params.Add(word);
    }
    start = end + 1;
  }
  return params;
}

}  // namespace qvs
