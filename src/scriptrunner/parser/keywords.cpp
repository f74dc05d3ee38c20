/*
 * Decides which words count as keywords for a server code and dialect, and which code each one
 * yields. FillKeywordList walks an ordered step table and AddBlockKeywords adds the block words;
 * both store through KeywordList::Add, so the first code stored for a word wins. ContextKeywords
 * covers words that are keywords just in certain places: it adds and removes them as tokens such
 * as CREATE, SELECT or FROM pass. Word comparisons fold ASCII letters to upper case, so the tables
 * must be written in upper case.
 */
#include "scriptrunner/parser/keywords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace qvs {
namespace {

struct Entry {
  std::string_view word;
  // Words may share a code: ASC and ASCENDING both give 262, so the code does not tell which
  // spelling was used.
  int code;
};

using CodeSet = std::uint32_t;  // bit n set: server code n

// Codes({0, 3}) gives 1 | 8 = 9. Each number must lie in 0 to 31, the width of CodeSet.
constexpr CodeSet Codes(std::initializer_list<int> codes) {
  CodeSet set = 0;
  for (const int code : codes) {
    set |= CodeSet{1} << code;
  }
  return set;
}

// Sets bits 0 to 16, the value 131071. A server code of 17 would be outside every step until this
// shift and the lists below are extended.
constexpr CodeSet kAllCodes = (CodeSet{1} << 17) - 1;
constexpr CodeSet kAllButIB5X = kAllCodes & ~Codes({kServerIB5X});
constexpr CodeSet kModernCodes = Codes({kServerNone, kServerFB30, kServerFB40});
// A subset of kModernCodes, so a newest server passes both tests. AdjustCryptFunctionKeywords
// relies on this.
constexpr CodeSet kNewestCodes = Codes({kServerNone, kServerFB40});

// The range test must come first, because shifting a 32-bit value by a negative count or by 32 and
// more is undefined. An out-of-range server code simply belongs to no set.
bool InSet(CodeSet set, int server_code) {
  return server_code >= 0 && server_code < 32 && (set & (CodeSet{1} << server_code)) != 0;
}

// One step of filling: add these words when the server code is in the set, optionally removing
// words first or afterwards (the order of steps matters for the first code that a word keeps).
struct Step {
  CodeSet codes;
  // An initializer_list only refers to its array. The arrays behind kSteps live as long as that
  // static table; a Step copied out of a local one would be left pointing at dead storage.
  std::initializer_list<Entry> add;
  // Applied after this step's own additions, so a word in both lists ends up removed, while a
  // later step may still add it again. It can also name a word that no step adds, such as TYPE, to
  // take it out of a list that already held it.
  std::initializer_list<std::string_view> remove_after = {};
  // Set for TIME alone, which therefore stays an ordinary word in dialect 1.
  bool needs_dialect_above_1 = false;
};

// clang-format off
const Step kSteps[] = {
    {kAllCodes, {
        {"ALL", 257}, {"ALTER", 258}, {"AND", 259}, {"ANY", 260}, {"AS", 261}, {"ASCENDING", 262},
        {"ASC", 262}, {"AVG", 263}, {"BEGIN", 264}, {"BETWEEN", 265}, {"BLOB", 266}, {"BY", 267},
        {"CAST", 268}, {"CHARACTER", 269}, {"COLLATE", 270}, {"CONTAINING", 271}, {"COUNT", 272},
        {"CREATE", 273}, {"CURRENT", 274}, {"CURSOR", 275}, {"DATE", 276}, {"DECIMAL", 278},
        {"DECLARE", 279}, {"DELETE", 280}, {"DESCENDING", 281}, {"DESC", 281}, {"DISTINCT", 282},
        {"DO", 283}, {"ELSE", 284}, {"END", 285}, {"ESCAPE", 286}, {"EXCEPTION", 287},
        {"EXECUTE", 288}, {"EXISTS", 289}, {"EXIT", 290}, {"FOR", 291}, {"FROM", 292}, {"FULL", 293},
        {"GDSCODE", 294}, {"GEN_ID", 295}, {"GROUP", 296}, {"HAVING", 297}, {"IF", 298}, {"IN", 299},
        {"INNER", 300}, {"INDEX", 301}, {"INSERT", 302}, {"INTEGER", 303}, {"INTO", 304}, {"IS", 305},
        {"JOIN", 306}, {"CHAR", 307}, {"DOUBLE", 308}, {"FLOAT", 309}, {"LONG", 310}, {"NULL", 311},
        {"NUMERIC", 312}, {"UPPER", 313}, {"VALUE", 314}, {"LEFT", 315}, {"LIKE", 316}, {"MAX", 317},
        {"MERGE", 318}, {"MIN", 319}, {"NATIONAL", 320}, {"NATURAL", 321}, {"NCHAR", 322},
        {"NOT", 323}, {"OF", 324}, {"ON", 325}, {"OR", 326}, {"ORDER", 327}, {"OUTER", 328},
        {"PLAN", 329}, {"POST_EVENT", 330}, {"PRECISION", 331}, {"PROCEDURE", 332}, {"REAL", 333},
        {"RETURNING_VALUES", 334}, {"RETURNS", 335}, {"RIGHT", 336}, {"SEGMENT", 337},
        {"SELECT", 338}, {"SET", 339}, {"SINGULAR", 340}, {"SIZE", 341}, {"SMALLINT", 342},
        {"SOME", 343}, {"SORT", 344}, {"SQLCODE", 345}, {"STARTING", 346}, {"SUB_TYPE", 347},
        {"SUSPEND", 348}, {"SUM", 349}, {"THEN", 350}, {"UNION", 351}, {"UPDATE", 352}, {"USER", 353},
        {"VALUES", 354}, {"VARCHAR", 355}, {"VARIABLE", 356}, {"VARYING", 357}, {"WHEN", 358},
        {"WHERE", 359}, {"WHILE", 360}, {"WITH", 361}, {"TRIGGER", 362}, {"ACTIVE", 363},
        {"INACTIVE", 364}, {"BEFORE", 365}, {"AFTER", 366}, {"POSITION", 367}}},
    {kAllButIB5X, {{"TIMESTAMP", 381}}},
    {kAllButIB5X, {{"TIME", 382}}, {}, true},
    {kAllButIB5X, {
        {"EXTRACT", 383}, {"YEAR", 384}, {"MONTH", 385}, {"DAY", 386}, {"HOUR", 387}, {"MINUTE", 388},
        {"SECOND", 389}, {"CURRENT_DATE", 392}, {"CURRENT_TIME", 393}, {"CURRENT_TIMESTAMP", 394},
        {"CURRENT_USER", 399}, {"CURRENT_ROLE", 400}, {"BREAK", 401}, {"FIRST", 402}, {"SKIP", 403}}},
    {kAllCodes, {{"INT", 395}, {"VIEW", 396}, {"CHECK", 397}, {"OPTION", 398}}},
    {kAllButIB5X, {{"SUBSTRING", 404}}},
    {Codes({0, 3, 7, 8, 10, 11, 14}), {{"ROWS", 405}, {"TO", 406}, {"PERCENT", 407}, {"TIES", 408}}},
    {Codes({0, 5, 6, 9, 12, 13, 15, 16}), {
        {"BIGINT", 409}, {"ROWS_AFFECTED", 413}, {"ROW_COUNT", 435}, {"CURRENT_TRANSACTION", 436},
        {"CURRENT_CONNECTION", 437}}},
    {Codes({0, 5, 9, 12, 13, 15, 16}), {{"DEFAULT", 412}, {"NULLIF", 414}, {"COALESCE", 415}, {"NULLS", 416}}},
    {Codes({0, 5, 6, 9, 12, 13, 15, 16}), {
        {"INSERTING", 429}, {"DELETING", 430}, {"UPDATING", 431}, {"STATEMENT", 432}, {"LEAVE", 427}}},
    {Codes({0, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16}), {{"CASE", 418}}},
    {Codes({0, 6}), {
        {"TO", 406}, {"IIF", 419}, {"__MONEY", 433}, {"__NMONEY", 434}, {"GENERATOR", 442},
        {"STATISTICS", 443}, {"PAD", 446}}},
    {Codes({0, 6, 9, 12, 13, 15, 16}), {{"TRIM", 445}, {"LEADING", 447}, {"TRAILING", 448}, {"BOTH", 449}}},
    {Codes({0, 7, 8, 10, 11, 14}), {{"GLOBAL", 424}, {"TEMPORARY", 425}, {"PRESERVE", 426}}},
    {Codes({0, 7, 8, 10, 11, 14, 15, 16}), {{"BOOLEAN", 420}, {"TRUE", 421}, {"FALSE", 422}, {"UNKNOWN", 423}}},
    {Codes({0, 8, 10, 11, 14}), {{"SAVEPOINT", 438}, {"RELEASE", 439}, {"ROLLBACK", 440}, {"WORK", 441}}},
    {Codes({0, 9, 12, 13, 15, 16}), {
        {"OPEN", 464}, {"FETCH", 465}, {"CLOSE", 453}, {"ROWS", 405}, {"TO", 406}, {"RETURNING", 469},
        {"CROSS", 473}}},
    {Codes({0, 12, 13, 15, 16}), {
        {"ROLLBACK", 440}, {"COMMIT", 460}, {"MATCHING", 476}, {"USING", 478}, {"CONNECT", 479},
        {"DISCONNECT", 480}, {"TRANSACTION", 481}, {"START", 482}},
        {"TYPE"}},
    {Codes({0, 6, 12, 13, 15, 16}), {{"DATEDIFF", 486}, {"DATEADD", 487}, {"LOWER", 496}}},
    {kAllCodes, {{"STARTS", 492}}},
    {Codes({13, 15, 16}), {
        {"PASSWORD", 454}, {"SIMILAR", 490}, {"COLUMN", 491}, {"EXTERNAL", 494}, {"PRIVILEGES", 495},
        {"SQLSTATE", 499}, {"RECREATE", 513}, {"LOCALTIME", 519}, {"LOCALTIMESTAMP", 520}}},
    {Codes({15, 16}), {{"SCROLL", 497}}, {"FIRST", "LAST"}},
    {Codes({15, 16}), {
        {"DROP", 462}, {"TABLE", 500}, {"DOMAIN", 501}, {"ROLE", 502}, {"SEQUENCE", 503},
        {"COLLATION", 504}, {"DDL", 507}, {"FUNCTION", 508}, {"OVER", 509}, {"RETURN", 512},
        {"DETERMINISTIC", 514}, {"ROW", 515}, {"OFFSET", 516}, {"ONLY", 517}}},
    {Codes({16}), {
        {"BINARY", 521}, {"VARBINARY", 522}, {"WITHOUT", 523}, {"AT", 524}, {"LOCAL", 525},
        {"UNBOUNDED", 532}, {"WINDOW", 533}, {"FILTER", 534}, {"DECFLOAT", 535}, {"LATERAL", 577},
        {"INT128", 579}, {"RESETTING", 580}}},
};

// Words that also occur in kSteps carry the same code there, for example CLOSE 453 and CASE 418.
// Keep it so: Add ignores the second entry, and a differing code would make the result depend on
// which table is applied first.
constexpr Entry kBlockKeywords[] = {
    {"CONNECTION", 450}, {"USE", 451}, {"QVSBLOCK", 452}, {"CLOSE", 453}, {"PASSWORD", 454},
    {"NAMES", 455}, {"DBNAME", 456}, {"CLIENTLIB", 457}, {"DATABASE", 458}, {"PAGE_SIZE", 459},
    {"COMMIT", 460}, {"SQL_DIALECT", 461}, {"DROP", 462}, {"VARIANT", 463}, {"CASE", 418},
    {"TRY", 466}, {"FINALLY", 467}, {"EXPORT", 468}, {"TO", 406}, {"OPEN", 464}, {"FETCH", 465},
    {"EXCEPT", 471}, {"RAISE", 472}, {"RETURNING", 469}, {"FOREACH", 483}, {"KEY", 484},
    {"SKIP", 403}, {"NULLS", 416},
};

constexpr std::string_view kWindowFunctions[] = {
    "CORR", "COVAR_POP", "COVAR_SAMP", "CUME_DIST", "DENSE_RANK", "FIRST_VALUE", "LAG", "LAST_VALUE",
    "LEAD", "NTH_VALUE", "NTILE", "PERCENT_RANK", "RANK", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT",
    "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "ROW_NUMBER",
    "STDDEV_POP", "STDDEV_SAMP", "VAR_POP", "VAR_SAMP",
};

// Wider than the keyword steps: YEAR to SECOND are keywords there too, while WEEK, WEEKDAY,
// YEARDAY and MILLISECOND are recognised only through this list.
constexpr std::string_view kDateParts[] = {
    "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "MILLISECOND", "WEEK", "WEEKDAY", "YEARDAY",
    "TIMEZONE_HOUR", "TIMEZONE_MINUTE",
};

// Active only between AddPrivilegeKeywords and RemovePrivilegeKeywords, so that these long words
// remain usable as names elsewhere.
constexpr Entry kPrivilegeWords[] = {
    {"USER_MANAGEMENT", 545}, {"READ_RAW_PAGES", 546}, {"CREATE_USER_TYPES", 547},
    {"USE_NBACKUP_UTILITY", 548}, {"CHANGE_SHUTDOWN_MODE", 549}, {"TRACE_ANY_ATTACHMENT", 550},
    {"MONITOR_ANY_ATTACHMENT", 551}, {"ACCESS_SHUTDOWN_DATABASE", 552}, {"CREATE_DATABASE", 553},
    {"DROP_DATABASE", 554}, {"USE_GBAK_UTILITY", 555}, {"USE_GSTAT_UTILITY", 556},
    {"USE_GFIX_UTILITY", 557}, {"IGNORE_DB_TRIGGERS", 558}, {"CHANGE_HEADER_SETTINGS", 559},
    {"SELECT_ANY_OBJECT_IN_DATABASE", 560}, {"ACCESS_ANY_OBJECT_IN_DATABASE", 561},
    {"MODIFY_ANY_OBJECT_IN_DATABASE", 562}, {"CHANGE_MAPPING_RULES", 563},
    {"USE_GRANTED_BY_CLAUSE", 564}, {"GRANT_REVOKE_ON_ANY_OBJECT", 565},
    {"GRANT_REVOKE_ANY_DDL_RIGHT", 566}, {"CREATE_PRIVILEGED_ROLES", 567}, {"MODIFY_EXT_CONN_POOL", 568},
};

// The first four repeat their codes from kSteps, so they yield the same token by either route.
// MESSAGE appears in no other table here.
constexpr Entry kErrorFunctionWords[] = {
    {"GDSCODE", 294}, {"SQLCODE", 345}, {"SQLSTATE", 499}, {"EXCEPTION", 287}, {"MESSAGE", 569},
};
// clang-format on

template <std::size_t N>
bool InWordList(const std::string_view (&list)[N], std::string_view word) {
  // Only the searched word is folded, so a lower-case entry in a list would never match.
  const std::string upper = UpperAscii(word);
  return std::find(std::begin(list), std::end(list), upper) != std::end(list);
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only a to z change. Bytes of multi-byte characters pass through untouched whatever the
    // locale, and the length stays the same.
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

// Does not overwrite: a word already present keeps its code and the result is false. The step
// table depends on this.
bool KeywordList::Add(std::string_view word, int code) {
  return words_.emplace(UpperAscii(word), code).second;
}

// Unlike Add, replaces the code of a word that is already present.
void KeywordList::Set(std::string_view word, int code) {
  words_[UpperAscii(word)] = code;
}

void KeywordList::Remove(std::string_view word) {
  words_.erase(UpperAscii(word));
}

// An empty result means the word is not a keyword, which keeps that case apart from any code
// value.
std::optional<int> KeywordList::Find(std::string_view word) const {
  const auto it = words_.find(UpperAscii(word));
  if (it == words_.end()) {
    return std::nullopt;
  }
  return it->second;
}

// Adds to whatever the list already holds and does not clear it first. A server code outside 0 to
// 16 matches no step and leaves the list as it was.
void FillKeywordList(int server_code, int dialect, KeywordList& list) {
  for (const Step& step : kSteps) {
    if (!InSet(step.codes, server_code) || (step.needs_dialect_above_1 && dialect <= 1)) {
      continue;
    }
    // Repeats are harmless. For server code 0, TO is offered by three steps, each time with 406,
    // and the second and third offers change nothing.
    for (const Entry& entry : step.add) {
      list.Add(entry.word, entry.code);
    }
    // With server code 16, FIRST enters with 402 in an early step and is taken out here by the
    // SCROLL step. Moving that step ahead of the one adding FIRST would leave the word a keyword.
    for (const std::string_view word : step.remove_after) {
      list.Remove(word);
    }
  }
}

void AddBlockKeywords(KeywordList& list) {
  for (const Entry& entry : kBlockKeywords) {
    list.Add(entry.word, entry.code);
  }
}

bool IsWindowFunctionName(std::string_view word) {
  return InWordList(kWindowFunctions, word);
}

bool IsDatePartName(std::string_view word) {
  return InWordList(kDateParts, word);
}

// Reacts to one token by changing which words are keywords from then on. The numeric labels are
// codes from the tables above, so a code changed there must be changed here as well.
void ContextKeywords::AdjustContextKeywords(int token, int server_code, bool block_mode) {
  const bool modern = InSet(kModernCodes, server_code);
  const bool newest = InSet(kNewestCodes, server_code);
  switch (token) {
    case 273:  // CREATE
    case 258:  // ALTER
    case 462:  // DROP
    case 513:  // RECREATE
      // PACKAGE becomes a keyword only once one of these four verbs has been seen; elsewhere it
      // can still be a name.
      if (modern) {
        AddContextKeyword("PACKAGE", kTokPackage);
      }
      break;
    case kTokPackage:
      // PACKAGE has done its work, and BODY may follow it, as in CREATE PACKAGE BODY.
      if (modern) {
        RemoveContextKeyword("PACKAGE");
        AddContextKeyword("BODY", kTokBody);
      }
      break;
    case 332:  // PROCEDURE
    case 362:  // TRIGGER
    case 508:  // FUNCTION
      // The verb turned out to introduce another kind of object, so the PACKAGE added for it is
      // withdrawn.
      if (modern) {
        RemoveContextKeyword("PACKAGE");
      }
      break;
    case 338:  // SELECT
      // These two words matter only in the select list; the FROM case takes them back.
      if (modern) {
        AddContextKeyword("FIRST", kTokFirst);
        AddContextKeyword("NTH_VALUE", kTokNthValue);
      }
      break;
    case 292:  // FROM
      if (modern) {
        RemoveContextKeyword("NTH_VALUE");
        RemoveContextKeyword("FIRST");
        RemoveContextKeyword("LAST");
      }
      break;
    // FIRST counts once per addition: its own token withdraws it, so that a later column called
    // FIRST is not mistaken for the keyword.
    case kTokFirst:
      RemoveContextKeyword("FIRST");
      break;
    case kTokLast:
      RemoveContextKeyword("LAST");
      break;
    // Opens the window clause, where PARTITION may follow. FIRST and LAST are withdrawn so they
    // can serve as names inside it.
    case 509:  // OVER
      if (modern) {
        AddContextKeyword("PARTITION", kTokPartition);
        RemoveContextKeyword("FIRST");
        RemoveContextKeyword("LAST");
      }
      break;
    case 465:  // FETCH
      RemoveContextKeyword("FIRST");
      RemoveContextKeyword("LAST");
      break;
    case 279:  // DECLARE
      if (modern) {
        AddContextKeyword("NO", kTokNo);
      }
      break;
    case kTokKey:
      // KEY is added by the RSA functions in AdjustCryptFunctionKeywords and withdrawn once read.
      // In block mode it stays, since kBlockKeywords lists it as well.
      if (newest && !block_mode) {
        RemoveContextKeyword("KEY");
      }
      break;
    case kTokMode:
      if (newest) {
        RemoveContextKeyword("MODE");
      }
      break;
    // Ends what RSA_VERIFY began by adding SIGNATURE.
    case kTokSignature:
      RemoveContextKeyword("SIGNATURE");
      break;
    default:
      break;
  }
}

// Maps a function name to its special token, with 0 for a name that has none on this server. Some
// RSA names also switch on an argument word, so a call changes state and is not a pure lookup.
int ContextKeywords::AdjustCryptFunctionKeywords(std::string_view function_name, int server_code) {
  const std::string name = UpperAscii(function_name);
  if (InSet(kNewestCodes, server_code)) {
    if (name == "ENCRYPT" || name == "DECRYPT") {
      return kTokEncryptParen;
    }
    if (name == "RSA_ENCRYPT" || name == "RSA_DECRYPT") {
      // KEY has to be a keyword before the arguments are scanned, hence the addition here and not
      // when the word turns up.
      AddContextKeyword("KEY", kTokKey);
      return kTokRsaCryptParen;
    }
    if (name == "RSA_SIGN") {
      AddContextKeyword("KEY", kTokKey);
      return kTokRsaSignParen;
    }
    if (name == "RSA_VERIFY") {
      AddContextKeyword("SIGNATURE", kTokSignature);
      return kTokRsaVerifyParen;
    }
  }
  // Also reached on the newest servers when no name above matched, so HASH works there too.
  // Returning 0 at the end of the first block would break that.
  if (InSet(kModernCodes, server_code)) {
    if (name == "HASH") {
      return kTokHashParen;
    }
    if (name == "CRYPT_HASH") {
      return kTokCryptHashParen;
    }
  }
  return 0;
}

void ContextKeywords::AddPrivilegeKeywords(int server_code) {
  if (InSet(kNewestCodes, server_code)) {
    for (const Entry& entry : kPrivilegeWords) {
      AddContextKeyword(entry.word, entry.code);
    }
  }
}

// Pass the server code given to AddPrivilegeKeywords; with a code outside the newest set nothing
// is removed and the words stay active.
void ContextKeywords::RemovePrivilegeKeywords(int server_code) {
  if (InSet(kNewestCodes, server_code)) {
    for (const Entry& entry : kPrivilegeWords) {
      RemoveContextKeyword(entry.word);
    }
  }
}

// Must be paired with RemoveErrorFunctionKeywords under the same server code.
void ContextKeywords::AddErrorFunctionKeywords(int server_code) {
  if (InSet(kNewestCodes, server_code)) {
    for (const Entry& entry : kErrorFunctionWords) {
      AddContextKeyword(entry.word, entry.code);
    }
  }
}

void ContextKeywords::RemoveErrorFunctionKeywords(int server_code) {
  if (InSet(kNewestCodes, server_code)) {
    for (const Entry& entry : kErrorFunctionWords) {
      RemoveContextKeyword(entry.word);
    }
  }
}

// Classifies a word inside a crypt call by the name of that call, without touching any keyword
// list. HASH in RSA_SIGN gives kTokHashArg, while in ENCRYPT it gives 0, meaning no special token.
int AdjustCryptArgumentKeywords(std::string_view word, std::string_view call_name, int server_code) {
  if (!InSet(kNewestCodes, server_code)) {
    return 0;
  }
  const std::string call = UpperAscii(call_name);
  const std::string upper = UpperAscii(word);
  if (call == "RSA_ENCRYPT" || call == "RSA_DECRYPT") {
    if (upper == "HASH") {
      return kTokHashArg;
    }
    if (upper == "LPARAM") {
      return kTokLParam;
    }
  } else if (call == "RSA_SIGN" || call == "RSA_VERIFY") {
    if (upper == "HASH") {
      return kTokHashArg;
    }
    if (upper == "SALT_LENGTH") {
      return kTokSaltLength;
    }
    // RSA_SIGN shares the other words of this branch but has no SIGNATURE argument, so there the
    // word falls through to 0.
    if (upper == "SIGNATURE" && call == "RSA_VERIFY") {
      return kTokSignature;
    }
  }
  return 0;
}

}  // namespace qvs
