/*
 * Decides whether a name can stand bare in a script for a given server version, and maps keywords
 * to token kinds. One word list serves all versions; a first table per version names the listed
 * words which that version reads as identifiers, and a second adds further names to quote.
 * FormatIdentifier asks NeedsQuotes, which checks the characters, then IsReservedWord, then the
 * second table. Both tables are built on first use and only read afterwards.
 */
#include "dbcomparer/options/reserved_words.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>

#include "base/text/utf8.h"

namespace dbc {
namespace {

// Pairs a keyword in upper case with its token kind. Lookups fold their input and compare exactly,
// so an entry in lower case would never be found.
struct Word {
  std::string_view text;
  int kind;
};

// Synonyms share a kind (INT and INTEGER, CHAR and CHARACTER, ...); ACTION has the kind of ":=" and
// the charset introducer entry the kind of its token.
constexpr Word kWords[] = {{"ACTION", 30},
                           {"ACTIVE", 45},
                           {"ADD", 46},
                           {"ADMIN", 47},
                           {"AFTER", 48},
                           {"ALL", 49},
                           {"ALTER", 50},
                           {"AND", 51},
                           {"ANY", 52},
                           {"AS", 53},
                           {"ASC", 54},
                           {"ASCENDING", 54},
                           {"AT", 55},
                           {"AUTO", 56},
                           {"AVG", 57},
                           {"BEFORE", 58},
                           {"BEGIN", 59},
                           {"BETWEEN", 60},
                           {"BIGINT", 61},
                           {"BLOB", 62},
                           {"BOOLEAN", 63},
                           {"BY", 64},
                           {"CACHE", 65},
                           {"CASCADE", 66},
                           {"CASE", 67},
                           {"CAST", 68},
                           {"CHAR", 69},
                           {"CHARACTER", 69},
                           {"CHECK", 70},
                           {"CHECK_POINT_LENGTH", 71},
                           {"CLOSE", 72},
                           {"COLLATE", 73},
                           {"COLUMN", 74},
                           {"COMMIT", 75},
                           {"COMPUTED", 76},
                           {"CONDITIONAL", 77},
                           {"CONSTRAINT", 78},
                           {"CONTAINING", 79},
                           {"COUNT", 80},
                           {"CREATE", 81},
                           {"CROSS", 82},
                           {"CSTRING", 83},
                           {"CURRENT", 84},
                           {"CURRENT_DATE", 85},
                           {"CURRENT_TIME", 86},
                           {"CURRENT_TIMESTAMP", 87},
                           {"CURSOR", 88},
                           {"DATABASE", 89},
                           {"DATE", 90},
                           {"DEC", 91},
                           {"DECIMAL", 91},
                           {"DECLARE", 92},
                           {"DEFAULT", 93},
                           {"DELETE", 94},
                           {"DESC", 95},
                           {"DESCENDING", 95},
                           {"DESCRIBE", 96},
                           {"DESCRIPTOR", 97},
                           {"DISTINCT", 98},
                           {"DO", 99},
                           {"DOUBLE", 100},
                           {"DROP", 101},
                           {"ELSE", 102},
                           {"END", 103},
                           {"ENTRY_POINT", 104},
                           {"ESCAPE", 105},
                           {"EXCEPTION", 106},
                           {"EXECUTE", 107},
                           {"EXISTS", 108},
                           {"EXIT", 109},
                           {"EXTERNAL", 110},
                           {"EXTRACT", 111},
                           {"FETCH", 112},
                           {"FILE", 113},
                           {"FILTER", 114},
                           {"FLOAT", 115},
                           {"FOR", 116},
                           {"FOREIGN", 117},
                           {"FREE_IT", 118},
                           {"FROM", 119},
                           {"FULL", 120},
                           {"FUNCTION", 121},
                           {"GDSCODE", 122},
                           {"GENERATOR", 123},
                           {"GEN_ID", 124},
                           {"GLOBAL", 125},
                           {"GRANT", 126},
                           {"GROUP", 127},
                           {"HAVING", 128},
                           {"IF", 129},
                           {"IN", 130},
                           {"INACTIVE", 131},
                           {"INDEX", 132},
                           {"INNER", 133},
                           {"INSERT", 134},
                           {"INT", 135},
                           {"INTEGER", 135},
                           {"INTO", 136},
                           {"IS", 137},
                           {"JOIN", 138},
                           {"KEY", 139},
                           {"LEFT", 140},
                           {"LIKE", 141},
                           {"MAX", 142},
                           {"MERGE", 143},
                           {"MIN", 144},
                           {"MODULE_NAME", 145},
                           {"NAMES", 146},
                           {"NATIONAL", 147},
                           {"NATURAL", 148},
                           {"NCHAR", 149},
                           {"NO", 150},
                           {"NOT", 151},
                           {"NULL", 152},
                           {"NUMERIC", 153},
                           {"OF", 154},
                           {"ON", 155},
                           {"OPEN", 156},
                           {"OPTION", 157},
                           {"OR", 158},
                           {"ORDER", 159},
                           {"OUTER", 160},
                           {"PAGE_SIZE", 161},
                           {"PARAMETER", 162},
                           {"PASSWORD", 163},
                           {"PERCENT", 164},
                           {"PLAN", 165},
                           {"POSITION", 166},
                           {"POST_EVENT", 167},
                           {"PRECISION", 168},
                           {"PRESERVE", 169},
                           {"PRIMARY", 170},
                           {"PRIVILEGES", 171},
                           {"PROCEDURE", 172},
                           {"RDB$DB_KEY", 173},
                           {"REAL", 174},
                           {"RECREATE", 175},
                           {"REFERENCES", 176},
                           {"RELEASE", 177},
                           {"RETURNING", 178},
                           {"RETURNING_VALUES", 179},
                           {"RETURNS", 180},
                           {"REVOKE", 181},
                           {"RIGHT", 182},
                           {"ROLE", 183},
                           {"ROWS", 184},
                           {"SAVEPOINT", 185},
                           {"SEGMENT", 186},
                           {"SELECT", 187},
                           {"SET", 188},
                           {"SIMILAR", 189},
                           {"SINGULAR", 190},
                           {"SIZE", 191},
                           {"SMALLINT", 192},
                           {"SOME", 193},
                           {"SORT", 194},
                           {"SQLCODE", 195},
                           {"STARTING", 196},
                           {"STARTS", 197},
                           {"STATISTICS", 198},
                           {"SUB_TYPE", 199},
                           {"SUM", 200},
                           {"SUSPEND", 201},
                           {"TABLE", 202},
                           {"TEMPORARY", 203},
                           {"THEN", 204},
                           {"TIES", 205},
                           {"TIME", 206},
                           {"TIMESTAMP", 207},
                           {"TO", 208},
                           {"TRIGGER", 209},
                           {"TYPE", 210},
                           {"UNION", 211},
                           {"UNIQUE", 212},
                           {"UPDATE", 213},
                           {"UPPER", 214},
                           {"USER", 215},
                           {"USING", 216},
                           {"VALUE", 217},
                           {"VALUES", 218},
                           {"VARCHAR", 219},
                           {"VARIABLE", 220},
                           {"VARYING", 221},
                           {"VIEW", 222},
                           {"WHEN", 223},
                           {"WHERE", 224},
                           {"WHILE", 225},
                           {"WITH", 226},
                           {"WORK", 227},
                           {"YEAR", 228},
                           {"YEARDAY", 229},
                           {"_<charset>", 44}};

using WordSet = std::set<std::string_view>;

// Derives one version's set from another, so that a version can be written as its differences. The
// base is taken by reference and stays unchanged.
WordSet Join(const WordSet& base, std::initializer_list<std::string_view> add,
             std::initializer_list<std::string_view> remove = {}) {
  WordSet result = base;
  result.insert(add.begin(), add.end());
  // Removal runs last, so a word given in both lists ends up absent. Erasing a word that the base
  // does not hold does nothing.
  for (const std::string_view word : remove) {
    result.erase(word);
  }
  return result;
}

// Words of the list that each version reads as identifiers.
struct Identifiers {
  // Indexed by the numeric value of the version, so kServerVersionCount must exceed the highest
  // one. A slot without a Set call holds an empty set, which means that every listed word keeps
  // its own kind there.
  std::array<WordSet, kServerVersionCount> by_version;

  Identifiers() {
    using enum TIBSQLServerVersionType;
    // The sets hold views of string literals, which live as long as the program, so copying a set
    // never leaves a view dangling. A word here has an effect only if it also stands in kWords,
    // because IsReservedWord searches that list first.
    const WordSet ib4{
        "ACTION",    "ADMIN",      "BIGINT",    "BOOLEAN",      "CASCADE",      "CASE",
        "CLOSE",     "COLUMN",     "CROSS",     "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
        "DESCRIBE",  "DESCRIPTOR", "EXTRACT",   "FETCH",        "FREE_IT",      "GLOBAL",
        "OPEN",      "PERCENT",    "PRESERVE",  "RECREATE",     "RELEASE",      "RETURNING",
        "ROLE",      "ROWS",       "SAVEPOINT", "TEMPORARY",    "TIES",         "TIME",
        "TIMESTAMP", "TYPE",       "USING",     "YEAR",         "YEARDAY"};
    const WordSet fb20{"ACTION",   "BOOLEAN",    "CACHE",     "CASCADE", "CHECK_POINT_LENGTH",
                       "DESCRIBE", "DESCRIPTOR", "FREE_IT",   "GLOBAL",  "KEY",
                       "PERCENT",  "ROLE",       "TEMPORARY", "TIES"};
    // TYPE turns into an identifier from this set on, so IsReservedWord gives 210 for it under
    // st_Firebird_20 and kIdentKind under st_Firebird_21.
    const WordSet fb21 = Join(fb20, {"TYPE"});
    // Written out in full, this is the st_Firebird_25 set without BOOLEAN, which therefore counts
    // as reserved from st_Firebird_30 on.
    const WordSet fb30{
        "ACTION", "CACHE", "CASCADE", "CHECK_POINT_LENGTH", "DESCRIBE", "DESCRIPTOR", "FREE_IT",
        "GLOBAL", "KEY",   "PERCENT", "TEMPORARY",          "TIES",     "TYPE"};
    Set(st_InterBase_4x, ib4);
    // Taking a word out of an identifier set makes it reserved. ROLE is an identifier under
    // st_InterBase_4x, but has kind 183 under st_InterBase_5x and is quoted there.
    Set(st_InterBase_5x, Join(ib4, {}, {"ACTION", "ADMIN", "CASCADE", "FREE_IT", "ROLE"}));
    Set(st_InterBase_6x, {"BIGINT", "BOOLEAN", "CASE", "CLOSE", "CROSS", "DESCRIBE", "DESCRIPTOR", "FETCH",
                          "GLOBAL", "OPEN", "PERCENT", "PRESERVE", "RECREATE", "RELEASE", "RETURNING",
                          "SAVEPOINT", "TEMPORARY", "TIES", "USING"});
    // Compared with st_InterBase_6x, KEY and ROWS are added and RECREATE is missing, so RECREATE
    // is reserved here.
    Set(st_FireBird_1x,
        {"BIGINT",    "BOOLEAN", "CASE",      "CLOSE",     "CROSS",   "DESCRIBE", "DESCRIPTOR",
         "FETCH",     "GLOBAL",  "KEY",       "OPEN",      "PERCENT", "PRESERVE", "RELEASE",
         "RETURNING", "ROWS",    "SAVEPOINT", "TEMPORARY", "TIES",    "USING"});
    Set(st_Yaffil_1x, {"BIGINT",    "BOOLEAN",      "CLOSE",        "COLUMN",
                       "CROSS",     "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
                       "DESCRIBE",  "DESCRIPTOR",   "EXTRACT",      "FETCH",
                       "GLOBAL",    "OPEN",         "PERCENT",      "PRESERVE",
                       "RECREATE",  "RELEASE",      "RETURNING",    "ROWS",
                       "SAVEPOINT", "TEMPORARY",    "TIES",         "TYPE",
                       "USING"});
    // BIGINT, CASE, RELEASE and SAVEPOINT are in the st_FireBird_1x set but not here, so these
    // four become reserved with this version.
    Set(st_FireBird_15, {"BOOLEAN", "CLOSE", "CROSS", "DESCRIBE", "DESCRIPTOR", "FETCH", "GLOBAL", "KEY",
                         "OPEN", "PERCENT", "PRESERVE", "RETURNING", "ROWS", "TEMPORARY", "TIES", "USING"});
    Set(st_InterBase_7x, {"BIGINT", "CLOSE", "CROSS", "DESCRIBE", "DESCRIPTOR", "FETCH", "OPEN", "RECREATE",
                          "RETURNING", "USING"});
    Set(st_Firebird_20, fb20);
    Set(st_Firebird_21, fb21);
    // Only ROLE leaves the set, so a column of that name is written bare for st_Firebird_21 and
    // quoted for st_Firebird_25.
    Set(st_Firebird_25, Join(fb21, {}, {"ROLE"}));
    // An empty set makes every word of the list reserved for this version.
    Set(st_InterBase_75, {});
    Set(st_Firebird_30, fb30);
    Set(st_Firebird_40, fb30);
  }
  void Set(TIBSQLServerVersionType version, WordSet words) {
    // The set arrives by value and is moved into its slot, so a named set such as fb30 can be
    // passed for several versions. A second call for the same version replaces the first set.
    by_version[static_cast<int>(version)] = std::move(words);
  }
};

// Names that are not in the word list but that a version's parser would still misread.
struct ExtraQuoted {
  // Uses the same indexing as the identifier table. Where a slot stays empty, the characters of a
  // name and the word list alone decide on quoting.
  std::array<WordSet, kServerVersionCount> by_version;

  ExtraQuoted() {
    using enum TIBSQLServerVersionType;
    // These names are looked up only after the word list has let a name through, so they add
    // quotes and never take them away. MESSAGE, for example, is not in kWords and is quoted
    // because of this set.
    const WordSet ib4{"BASE_NAME",
                      "DEBUG",
                      "INPUT_TYPE",
                      "ISOLATION",
                      "LENGTH",
                      "LEVEL",
                      "LOG_BUFFER_SIZE",
                      "LOGFILE",
                      "LONG",
                      "MANUAL",
                      "MAXIMUM_SEGMENT",
                      "MESSAGE",
                      "NUM_LOG_BUFFERS",
                      "ONLY",
                      "OUTPUT_TYPE",
                      "OVERFLOW",
                      "PAGE",
                      "PAGES",
                      "PROTECTED",
                      "RAW_PARTITIONS",
                      "READ",
                      "RECORD_VERSION",
                      "RESERV",
                      "RESERVING",
                      "RETAIN",
                      "ROLLBACK",
                      "SCHEMA",
                      "SHADOW",
                      "SHARED",
                      "SNAPSHOT",
                      "STABILITY",
                      "STARTS",
                      "TRANSACTION",
                      "WAIT",
                      "WRITE"};
    const WordSet ib5 = Join(ib4, {"RESTRICT"});
    // Each set grows from the one before, so a word added to ib4 reaches every set built on it
    // unless a later Join removes it.
    const WordSet ib6 = Join(ib5, {"DAY", "HOUR", "MINUTE", "MONTH", "SECOND", "WEEKDAY", "YEAR", "YEARDAY"});
    // The second list drops words inherited from the older sets. WEEKDAY, which is not in kWords
    // either, is therefore quoted for st_InterBase_6x but written bare for st_Firebird_20.
    const WordSet fb20 = Join(ib6,
                              {"BIGINT",
                               "BIT_LENGTH",
                               "BOTH",
                               "CASE",
                               "CHAR_LENGTH",
                               "CHARACTER_LENGTH",
                               "CLOSE",
                               "CROSS",
                               "CURRENT_CONNECTION",
                               "CURRENT_ROLE",
                               "CURRENT_TRANSACTION",
                               "CURRENT_USER",
                               "FETCH",
                               "LEADING",
                               "LOWER",
                               "OCTET_LENGTH",
                               "OPEN",
                               "RECREATE",
                               "RELEASE",
                               "ROW_COUNT",
                               "ROWS",
                               "SAVEPOINT",
                               "TRAILING",
                               "TRIM",
                               "USING"},
                              {"BASE_NAME", "LOGFILE", "LOG_BUFFER_SIZE", "MAXIMUM_SEGMENT",
                               "NUM_LOG_BUFFERS", "RAW_PARTITIONS", "RESTRICT", "WEEKDAY", "YEARDAY"});
    const WordSet fb21 = Join(fb20, {"START", "SENSITIVE"});
    Set(st_InterBase_4x, ib4);
    Set(st_InterBase_5x, ib5);
    Set(st_InterBase_6x, ib6);
    // DESCRIPTOR shows how the two tables combine: the identifier table of this version lets it
    // through, so IsReservedWord gives kIdentKind, yet NeedsQuotes still returns true because of
    // this entry.
    Set(st_FireBird_1x, Join(ib6, {"BREAK", "CURRENT_ROLE", "CURRENT_USER", "DESCRIPTOR", "FIRST", "RECREATE",
                                   "SKIP", "SUBSTRING"}));
    // Built from ib6 and not from the st_FireBird_1x set, so BREAK, FIRST, SKIP and SUBSTRING are
    // not carried over.
    Set(st_FireBird_15,
        Join(ib6, {"BIGINT", "CASE", "CURRENT_CONNECTION", "CURRENT_ROLE", "CURRENT_TRANSACTION",
                   "CURRENT_USER", "RECREATE", "RELEASE", "ROW_COUNT", "SAVEPOINT"}));
    Set(st_InterBase_7x, Join(ib6, {"COALESCE", "FALSE", "NULLIF", "TRUE", "UNKNOWN"}));
    Set(st_Firebird_20, fb20);
    // These four versions share one set of extra names; they differ only in their identifier sets.
    // A name that just one of them should quote needs a set of its own.
    for (const auto version : {st_Firebird_21, st_Firebird_25, st_Firebird_30, st_Firebird_40}) {
      Set(version, fb21);
    }
  }
  void Set(TIBSQLServerVersionType version, WordSet words) {
    by_version[static_cast<int>(version)] = std::move(words);
  }
};

const Identifiers& IdentifierWords() {
  // A local static is built on the first call, and since C++11 that is thread-safe. The returned
  // reference stays valid until the program ends.
  static const Identifiers table;
  return table;
}

const ExtraQuoted& ExtraQuotedWords() {
  static const ExtraQuoted table;
  return table;
}

bool IsIdentStart(char c) {
  // Lower-case letters are refused on purpose: the server folds a bare name to upper case, so a
  // name stored as Customer would be looked up as CUSTOMER. Letters outside ASCII fail as well and
  // lead to quotes.
  return c >= 'A' && c <= 'Z';
}
bool IsIdentPart(char c) {
  // Digits, the dollar sign and the underscore are allowed only after the first character, so
  // RDB$DATABASE passes while 2ND_ITEM needs quotes.
  return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '_';
}

}  // namespace

// Ignores the server version, so a word gets its kind here even where IsReservedWord would treat
// it as an identifier. Any letter case matches: "int" gives 135, the same as INTEGER. A word
// outside the list gives nullopt.
std::optional<int> FirebirdWordKind(std::string_view word) {
  const std::string upper = base::Utf8UpperCase(word);
  for (const Word& entry : kWords) {
    if (entry.text == upper) {
      return entry.kind;
    }
  }
  return std::nullopt;
}

std::string_view FirebirdWordOfKind(int kind) {
  std::string_view found;
  for (const Word& entry : kWords) {
    if (entry.kind == kind) {
      // The loop goes on after a match, so the last synonym in the list wins: 135 gives INTEGER,
      // 69 gives CHARACTER and 54 gives ASCENDING. Reordering synonyms would change these results.
      // An unknown kind leaves the view empty.
      found = entry.text;
    }
  }
  return found;
}

// Returns a token kind and not a yes or no, so callers must compare the result with kIdentKind.
// That value covers two cases: a word missing from the list, and a listed word which this version
// reads as an identifier.
int IsReservedWord(std::string_view name, TIBSQLServerVersionType version) {
  const std::string upper = base::Utf8UpperCase(name);
  for (const Word& entry : kWords) {
    if (entry.text != upper) {
      continue;
    }
    const WordSet& identifiers = IdentifierWords().by_version[static_cast<int>(version)];
    // For ROLE this gives kIdentKind under st_Firebird_21 and 183 under st_Firebird_25.
    return identifiers.contains(entry.text) ? kIdentKind : entry.kind;
  }
  return kIdentKind;
}

bool NeedsQuotes(std::string_view name, TIBSQLServerVersionType version) {
  // An empty name must leave here, because front() and begin() + 1 below need at least one
  // character.
  if (name.empty()) {
    return false;
  }
  // Any character outside the plain set settles the matter before a word lookup: Customer, MY
  // TABLE and _TMP all need quotes.
  if (!IsIdentStart(name.front()) || !std::all_of(name.begin() + 1, name.end(), IsIdentPart)) {
    return true;
  }
  if (IsReservedWord(name, version) != kIdentKind) {
    return true;
  }
  // The name has passed the character test and is plain upper case by now, so it can be looked up
  // without folding.
  return ExtraQuotedWords().by_version[static_cast<int>(version)].contains(name);
}

std::string FormatIdentifier(std::string_view name, int dialect, TIBSQLServerVersionType version) {
  // Double quotes delimit identifiers only in dialect 3; in dialect 1 they enclose a string, so
  // the name goes out unchanged there. An empty name also comes back empty, without quotes.
  if (dialect != 3 || !NeedsQuotes(name, version)) {
    return std::string(name);
  }
  std::string quoted = "\"";
  for (const char c : name) {
    quoted += c;
    // A quote inside the name is doubled so that it does not end the identifier: A"B becomes
    // "A""B".
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

}  // namespace dbc
