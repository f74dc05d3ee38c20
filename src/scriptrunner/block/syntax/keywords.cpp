/*
 * Decides which words are keywords, and with which token code, for a given server and dialect.
 * FillKeywordList and AddBlockKeywords build the lasting list. ContextKeywords adds and withdraws
 * further words as tokens go by, so its methods depend on being called in reading order. The crypt
 * functions instead answer with a token code for a word in its place, or 0 when it has no special
 * meaning there. Words are compared in ASCII upper case throughout.
 */
#include "scriptrunner/block/syntax/keywords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include "base/text/ascii_case.h"

namespace qvs {
namespace {

// Several words may share one code, as ASC and ASCENDING do; the grammar then sees no difference
// between them.
struct Entry {
  std::string_view word;
  int code;
};

constexpr ServerCodes kAllButIB5X = kAllServerCodes - ServerCodes{ServerCode::kIB5X};
// Both sets hold kNoServer, so the context words checked against them are also active there. The
// steps of kSteps from kFirebird25Up on do not name kNoServer, which is why a word such as SCROLL
// may have to come from the context instead.
constexpr ServerCodes kModernCodes = kNoServer | kFirebird30Up;
constexpr ServerCodes kNewestCodes = kNoServer | kFirebird40;

// One step of filling: add these words when the server code is in the set, optionally removing
// words first or afterwards (the order of steps matters for the first code that a word keeps).
struct Step {
  ServerCodes codes;
  std::initializer_list<Entry> add;
  // Taken out once `add` is in, so it also undoes what earlier steps entered: the SCROLL step
  // drops FIRST this way, and the context handling brings it back after SELECT. Naming a word that
  // is not in the list does no harm.
  std::initializer_list<std::string_view> remove_after = {};
  // Used for TIME, which is a type of its own only above dialect 1; in dialect 1 the word stays
  // free for names.
  bool needs_dialect_above_1 = false;
};

// clang-format off
const Step kSteps[] = {
    {kAllServerCodes, {
        {"ALL", K_ALL}, {"ALTER", K_ALTER}, {"AND", K_AND}, {"ANY", K_ANY}, {"AS", K_AS}, {"ASCENDING", K_ASCENDING},
        {"ASC", K_ASCENDING}, {"AVG", K_AVG}, {"BEGIN", K_BEGIN}, {"BETWEEN", K_BETWEEN}, {"BLOB", K_BLOB}, {"BY", K_BY},
        {"CAST", K_CAST}, {"CHARACTER", K_CHARACTER}, {"COLLATE", K_COLLATE}, {"CONTAINING", K_CONTAINING}, {"COUNT", K_COUNT},
        {"CREATE", K_CREATE}, {"CURRENT", K_CURRENT}, {"CURSOR", K_CURSOR}, {"DATE", K_DATE}, {"DECIMAL", K_DECIMAL},
        {"DECLARE", K_DECLARE}, {"DELETE", K_DELETE}, {"DESCENDING", K_DESCENDING}, {"DESC", K_DESCENDING}, {"DISTINCT", K_DISTINCT},
        {"DO", K_DO}, {"ELSE", K_ELSE}, {"END", K_END}, {"ESCAPE", K_ESCAPE}, {"EXCEPTION", K_EXCEPTION},
        {"EXECUTE", K_EXECUTE}, {"EXISTS", K_EXISTS}, {"EXIT", K_EXIT}, {"FOR", K_FOR}, {"FROM", K_FROM}, {"FULL", K_FULL},
        {"GDSCODE", K_GDSCODE}, {"GEN_ID", K_GEN_ID}, {"GROUP", K_GROUP}, {"HAVING", K_HAVING}, {"IF", K_IF}, {"IN", K_IN},
        {"INNER", K_INNER}, {"INDEX", K_INDEX}, {"INSERT", K_INSERT}, {"INTEGER", K_INTEGER}, {"INTO", K_INTO}, {"IS", K_IS},
        {"JOIN", K_JOIN}, {"CHAR", K_CHAR}, {"DOUBLE", K_DOUBLE}, {"FLOAT", K_FLOAT}, {"LONG", K_LONG}, {"NULL", K_NULL},
        {"NUMERIC", K_NUMERIC}, {"UPPER", K_UPPER}, {"VALUE", K_VALUE}, {"LEFT", K_LEFT}, {"LIKE", K_LIKE}, {"MAX", K_MAX},
        {"MERGE", K_MERGE}, {"MIN", K_MIN}, {"NATIONAL", K_NATIONAL}, {"NATURAL", K_NATURAL}, {"NCHAR", K_NCHAR},
        {"NOT", K_NOT}, {"OF", K_OF}, {"ON", K_ON}, {"OR", K_OR}, {"ORDER", K_ORDER}, {"OUTER", K_OUTER},
        {"PLAN", K_PLAN}, {"POST_EVENT", K_POST_EVENT}, {"PRECISION", K_PRECISION}, {"PROCEDURE", K_PROCEDURE}, {"REAL", K_REAL},
        {"RETURNING_VALUES", K_RETURNING_VALUES}, {"RETURNS", K_RETURNS}, {"RIGHT", K_RIGHT}, {"SEGMENT", K_SEGMENT},
        {"SELECT", K_SELECT}, {"SET", K_SET}, {"SINGULAR", K_SINGULAR}, {"SIZE", K_SIZE}, {"SMALLINT", K_SMALLINT},
        {"SOME", K_SOME}, {"SORT", K_SORT}, {"SQLCODE", K_SQLCODE}, {"STARTING", K_STARTING}, {"SUB_TYPE", K_SUB_TYPE},
        {"SUSPEND", K_SUSPEND}, {"SUM", K_SUM}, {"THEN", K_THEN}, {"UNION", K_UNION}, {"UPDATE", K_UPDATE}, {"USER", K_USER},
        {"VALUES", K_VALUES}, {"VARCHAR", K_VARCHAR}, {"VARIABLE", K_VARIABLE}, {"VARYING", K_VARYING}, {"WHEN", K_WHEN},
        {"WHERE", K_WHERE}, {"WHILE", K_WHILE}, {"WITH", K_WITH}, {"TRIGGER", K_TRIGGER}, {"ACTIVE", K_ACTIVE},
        {"INACTIVE", K_INACTIVE}, {"BEFORE", K_BEFORE}, {"AFTER", K_AFTER}, {"POSITION", K_POSITION}}},
    {kAllButIB5X, {{"TIMESTAMP", K_TIMESTAMP}}},
    {kAllButIB5X, {{"TIME", K_TIME}}, {}, true},
    {kAllButIB5X, {
        {"EXTRACT", K_EXTRACT}, {"YEAR", K_YEAR}, {"MONTH", K_MONTH}, {"DAY", K_DAY}, {"HOUR", K_HOUR}, {"MINUTE", K_MINUTE},
        {"SECOND", K_SECOND}, {"CURRENT_DATE", K_CURRENT_DATE}, {"CURRENT_TIME", K_CURRENT_TIME}, {"CURRENT_TIMESTAMP", K_CURRENT_TIMESTAMP},
        {"CURRENT_USER", K_CURRENT_USER}, {"CURRENT_ROLE", K_CURRENT_ROLE}, {"BREAK", K_BREAK}, {"FIRST", K_FIRST}, {"SKIP", K_SKIP}}},
    {kAllServerCodes, {{"INT", K_INT}, {"VIEW", K_VIEW}, {"CHECK", K_CHECK}, {"OPTION", K_OPTION}}},
    {kAllButIB5X, {{"SUBSTRING", K_SUBSTRING}}},
    {kNoServer | kInterBase65Up, {{"ROWS", K_ROWS}, {"TO", K_TO}, {"PERCENT", K_PERCENT}, {"TIES", K_TIES}}},
    {kNoServer | kFirebird15Up | kYaffil, {
        {"BIGINT", K_BIGINT}, {"ROWS_AFFECTED", K_ROWS_AFFECTED}, {"ROW_COUNT", K_ROW_COUNT}, {"CURRENT_TRANSACTION", K_CURRENT_TRANSACTION},
        {"CURRENT_CONNECTION", K_CURRENT_CONNECTION}}},
    {kNoServer | kFirebird15Up, {{"DEFAULT", K_DEFAULT}, {"NULLIF", K_NULLIF}, {"COALESCE", K_COALESCE}, {"NULLS", K_NULLS}}},
    {kNoServer | kFirebird15Up | kYaffil, {
        {"INSERTING", K_INSERTING}, {"DELETING", K_DELETING}, {"UPDATING", K_UPDATING}, {"STATEMENT", K_STATEMENT}, {"LEAVE", K_LEAVE}}},
    {kNoServer | kFirebird15Up | kYaffil | kInterBase75Up, {{"CASE", K_CASE}}},
    {kNoServer | kYaffil, {
        {"TO", K_TO}, {"IIF", K_IIF}, {"__MONEY", K_MONEY}, {"__NMONEY", K_NMONEY}, {"GENERATOR", K_GENERATOR},
        {"STATISTICS", K_STATISTICS}, {"PAD", K_PAD}}},
    {kNoServer | kFirebird20Up | kYaffil, {{"TRIM", K_TRIM}, {"LEADING", K_LEADING}, {"TRAILING", K_TRAILING}, {"BOTH", K_BOTH}}},
    {kNoServer | kInterBase70Up, {{"GLOBAL", K_GLOBAL}, {"TEMPORARY", K_TEMPORARY}, {"PRESERVE", K_PRESERVE}}},
    {kNoServer | kInterBase70Up | kFirebird30Up, {{"BOOLEAN", K_BOOLEAN}, {"TRUE", K_TRUE}, {"FALSE", K_FALSE}, {"UNKNOWN", K_UNKNOWN}}},
    {kNoServer | kInterBase71Up, {{"SAVEPOINT", K_SAVEPOINT}, {"RELEASE", K_RELEASE}, {"ROLLBACK", K_ROLLBACK}, {"WORK", K_WORK}}},
    {kNoServer | kFirebird20Up, {
        {"OPEN", K_OPEN}, {"FETCH", K_FETCH}, {"CLOSE", K_CLOSE}, {"ROWS", K_ROWS}, {"TO", K_TO}, {"RETURNING", K_RETURNING},
        {"CROSS", K_CROSS}}},
    {kNoServer | kFirebird21Up, {
        {"ROLLBACK", K_ROLLBACK}, {"COMMIT", K_COMMIT}, {"MATCHING", K_MATCHING}, {"USING", K_USING}, {"CONNECT", K_CONNECT},
        {"DISCONNECT", K_DISCONNECT}, {"TRANSACTION", K_TRANSACTION}, {"START", K_START}},
        {"TYPE"}},
    {kNoServer | kFirebird21Up | kYaffil, {{"DATEDIFF", K_DATEDIFF}, {"DATEADD", K_DATEADD}, {"LOWER", K_LOWER}}},
    {kAllServerCodes, {{"STARTS", K_STARTS}}},
    {kFirebird25Up, {
        {"PASSWORD", K_PASSWORD}, {"SIMILAR", K_SIMILAR}, {"COLUMN", K_COLUMN}, {"EXTERNAL", K_EXTERNAL}, {"PRIVILEGES", K_PRIVILEGES},
        {"SQLSTATE", K_SQLSTATE}, {"RECREATE", K_RECREATE}, {"LOCALTIME", K_LOCALTIME}, {"LOCALTIMESTAMP", K_LOCALTIMESTAMP}}},
    {kFirebird30Up, {{"SCROLL", K_SCROLL}}, {"FIRST", "LAST"}},
    {kFirebird30Up, {
        {"DROP", K_DROP}, {"TABLE", K_TABLE}, {"DOMAIN", K_DOMAIN}, {"ROLE", K_ROLE}, {"SEQUENCE", K_SEQUENCE},
        {"COLLATION", K_COLLATION}, {"DDL", K_DDL}, {"FUNCTION", K_FUNCTION}, {"OVER", K_OVER}, {"RETURN", K_RETURN},
        {"DETERMINISTIC", K_DETERMINISTIC}, {"ROW", K_ROW}, {"OFFSET", K_OFFSET}, {"ONLY", K_ONLY}}},
    {kFirebird40, {
        {"BINARY", K_BINARY}, {"VARBINARY", K_VARBINARY}, {"WITHOUT", K_WITHOUT}, {"AT", K_AT}, {"LOCAL", K_LOCAL},
        {"UNBOUNDED", K_UNBOUNDED}, {"WINDOW", K_WINDOW}, {"FILTER", K_FILTER}, {"DECFLOAT", K_DECFLOAT}, {"LATERAL", K_LATERAL},
        {"INT128", K_INT128}, {"RESETTING", K_RESETTING}}},
};

// Words that scripts need whatever the server. Some, such as CASE, CLOSE and SKIP, are in kSteps
// too; they count here for the server codes whose steps leave them out.
constexpr Entry kBlockKeywords[] = {
    {"CONNECTION", K_CONNECTION}, {"USE", K_USE}, {"QVSBLOCK", K_QVSBLOCK}, {"CLOSE", K_CLOSE}, {"PASSWORD", K_PASSWORD},
    {"NAMES", K_NAMES}, {"DBNAME", K_DBNAME}, {"CLIENTLIB", K_CLIENTLIB}, {"DATABASE", K_DATABASE}, {"PAGE_SIZE", K_PAGE_SIZE},
    {"COMMIT", K_COMMIT}, {"SQL_DIALECT", K_SQL_DIALECT}, {"DROP", K_DROP}, {"VARIANT", K_VARIANT}, {"CASE", K_CASE},
    {"TRY", K_TRY}, {"FINALLY", K_FINALLY}, {"EXPORT", K_EXPORT}, {"TO", K_TO}, {"OPEN", K_OPEN}, {"FETCH", K_FETCH},
    {"EXCEPT", K_EXCEPT}, {"RAISE", K_RAISE}, {"RETURNING", K_RETURNING}, {"FOREACH", K_FOREACH}, {"KEY", K_KEY},
    {"SKIP", K_SKIP}, {"NULLS", K_NULLS},
};

// Matched by name on request and not entered in the keyword list, so these words stay usable as
// identifiers.
constexpr std::string_view kWindowFunctions[] = {
    "CORR", "COVAR_POP", "COVAR_SAMP", "CUME_DIST", "DENSE_RANK", "FIRST_VALUE", "LAG", "LAST_VALUE",
    "LEAD", "NTH_VALUE", "NTILE", "PERCENT_RANK", "RANK", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT",
    "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "ROW_NUMBER",
    "STDDEV_POP", "STDDEV_SAMP", "VAR_POP", "VAR_SAMP",
};

// Includes parts that kSteps has no keyword for, such as WEEK and MILLISECOND, so a date part has
// to be checked by name and not by token code.
constexpr std::string_view kDateParts[] = {
    "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "MILLISECOND", "WEEK", "WEEKDAY", "YEARDAY",
    "TIMEZONE_HOUR", "TIMEZONE_MINUTE",
};

// Entered and withdrawn as one group by AddPrivilegeKeywords and RemovePrivilegeKeywords, so a new
// privilege needs an entry here and no other change in those two.
constexpr Entry kPrivilegeWords[] = {
    {"USER_MANAGEMENT", K_USER_MANAGEMENT}, {"READ_RAW_PAGES", K_READ_RAW_PAGES}, {"CREATE_USER_TYPES", K_CREATE_USER_TYPES},
    {"USE_NBACKUP_UTILITY", K_USE_NBACKUP_UTILITY}, {"CHANGE_SHUTDOWN_MODE", K_CHANGE_SHUTDOWN_MODE}, {"TRACE_ANY_ATTACHMENT", K_TRACE_ANY_ATTACHMENT},
    {"MONITOR_ANY_ATTACHMENT", K_MONITOR_ANY_ATTACHMENT}, {"ACCESS_SHUTDOWN_DATABASE", K_ACCESS_SHUTDOWN_DATABASE}, {"CREATE_DATABASE", K_CREATE_DATABASE},
    {"DROP_DATABASE", K_DROP_DATABASE}, {"USE_GBAK_UTILITY", K_USE_GBAK_UTILITY}, {"USE_GSTAT_UTILITY", K_USE_GSTAT_UTILITY},
    {"USE_GFIX_UTILITY", K_USE_GFIX_UTILITY}, {"IGNORE_DB_TRIGGERS", K_IGNORE_DB_TRIGGERS}, {"CHANGE_HEADER_SETTINGS", K_CHANGE_HEADER_SETTINGS},
    {"SELECT_ANY_OBJECT_IN_DATABASE", K_SELECT_ANY_OBJECT_IN_DATABASE}, {"ACCESS_ANY_OBJECT_IN_DATABASE", K_ACCESS_ANY_OBJECT_IN_DATABASE},
    {"MODIFY_ANY_OBJECT_IN_DATABASE", K_MODIFY_ANY_OBJECT_IN_DATABASE}, {"CHANGE_MAPPING_RULES", K_CHANGE_MAPPING_RULES},
    {"USE_GRANTED_BY_CLAUSE", K_USE_GRANTED_BY_CLAUSE}, {"GRANT_REVOKE_ON_ANY_OBJECT", K_GRANT_REVOKE_ON_ANY_OBJECT},
    {"GRANT_REVOKE_ANY_DDL_RIGHT", K_GRANT_REVOKE_ANY_DDL_RIGHT}, {"CREATE_PRIVILEGED_ROLES", K_CREATE_PRIVILEGED_ROLES}, {"MODIFY_EXT_CONN_POOL", K_MODIFY_EXT_CONN_POOL},
};

// Apart from MESSAGE, these words also appear in kSteps. SQLSTATE is there from kFirebird25Up on,
// which leaves out kNoServer, so for that code it comes from here.
constexpr Entry kErrorFunctionWords[] = {
    {"GDSCODE", K_GDSCODE}, {"SQLCODE", K_SQLCODE}, {"SQLSTATE", K_SQLSTATE}, {"EXCEPTION", K_EXCEPTION}, {"MESSAGE", K_MESSAGE},
};
// clang-format on

template <std::size_t N>
bool InWordList(const std::string_view (&list)[N], std::string_view word) {
  // Only the searched word is converted, so the entries of a list must be written in upper case or
  // they will not be found.
  const std::string upper = base::AsciiUpper(word);
  return std::find(std::begin(list), std::end(list), upper) != std::end(list);
}

}  // namespace

// emplace leaves an existing entry alone: the first code a word gets stays, and the result is
// false for a word already present. TO, for instance, appears in several steps and is entered
// once.
bool KeywordList::Add(std::string_view word, int code) {
  return words_.emplace(base::AsciiUpper(word), code).second;
}

// Unlike Add, replaces the code of a word that is already there.
void KeywordList::Set(std::string_view word, int code) {
  words_[base::AsciiUpper(word)] = code;
}

void KeywordList::Remove(std::string_view word) {
  words_.erase(base::AsciiUpper(word));
}

std::optional<int> KeywordList::Find(std::string_view word) const {
  const auto it = words_.find(base::AsciiUpper(word));
  if (it == words_.end()) {
    return std::nullopt;
  }
  return it->second;
}

// Walks the steps in order, and the order counts twice: Add keeps a word's first code, and a
// removal reaches only what is in the list by then. The list is not cleared first, so entries the
// caller made beforehand win over the steps.
void FillKeywordList(ServerCode server_code, int dialect, KeywordList& list) {
  for (const Step& step : kSteps) {
    // A step is skipped as a whole, its removals included.
    if (!step.codes.Contains(server_code) || (step.needs_dialect_above_1 && dialect <= 1)) {
      continue;
    }
    for (const Entry& entry : step.add) {
      list.Add(entry.word, entry.code);
    }
    for (const std::string_view word : step.remove_after) {
      list.Remove(word);
    }
  }
}

// Because Add does not replace, words the list already holds keep their codes.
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

// Takes the token just read and changes how the words after it are read. Additions depend on the
// server code; some removals do not, as withdrawing a word is wanted wherever it was added.
void ContextKeywords::AdjustContextKeywords(int token, ServerCode server_code, bool block_mode) {
  const bool modern = kModernCodes.Contains(server_code);
  const bool newest = kNewestCodes.Contains(server_code);
  switch (token) {
    // In CREATE PACKAGE BODY, CREATE makes PACKAGE a keyword; PACKAGE then withdraws itself and
    // makes BODY one. Without the first step PACKAGE would be read as a plain name.
    case K_CREATE:
    case K_ALTER:
    case K_DROP:
    case K_RECREATE:
      if (modern) {
        AddContextKeyword("PACKAGE", K_PACKAGE);
      }
      break;
    case K_PACKAGE:
      if (modern) {
        RemoveContextKeyword("PACKAGE");
        AddContextKeyword("BODY", K_BODY);
      }
      break;
    // The statement turned out to concern another kind of object, so PACKAGE goes back to being an
    // ordinary word for the names that follow.
    case K_PROCEDURE:
    case K_TRIGGER:
    case K_FUNCTION:
      if (modern) {
        RemoveContextKeyword("PACKAGE");
      }
      break;
    // FIRST has a meaning of its own at the head of a select, and NTH_VALUE within the select
    // list; the fixed list for kFirebird30Up no longer holds FIRST.
    case K_SELECT:
      if (modern) {
        AddContextKeyword("FIRST", K_FIRST);
        AddContextKeyword("NTH_VALUE", K_NTH_VALUE);
      }
      break;
    // The select list is over, so tables and columns named after these words can be read from here
    // on.
    case K_FROM:
      if (modern) {
        RemoveContextKeyword("NTH_VALUE");
        RemoveContextKeyword("FIRST");
        RemoveContextKeyword("LAST");
      }
      break;
    // Good for one use: in SELECT FIRST 5 FIRST the first word is the keyword and the second a
    // column name.
    case K_FIRST:
      RemoveContextKeyword("FIRST");
      break;
    case K_LAST:
      RemoveContextKeyword("LAST");
      break;
    // A window follows, where PARTITION is needed, while FIRST and LAST must not be taken as
    // keywords.
    case K_OVER:
      if (modern) {
        AddContextKeyword("PARTITION", K_PARTITION);
        RemoveContextKeyword("FIRST");
        RemoveContextKeyword("LAST");
      }
      break;
    case K_FETCH:
      RemoveContextKeyword("FIRST");
      RemoveContextKeyword("LAST");
      break;
    case K_DECLARE:
      // [NO] SCROLL CURSOR: the servers without SCROLL in their keyword list still declare one.
      if (modern) {
        AddContextKeyword("NO", K_NO);
        AddContextKeyword("SCROLL", K_SCROLL);
      }
      break;
    case K_VARIABLE:
    case K_CURSOR:
      // Past the place of [NO] SCROLL: a variable's name or a cursor's select may use the words.
      RemoveContextKeyword("NO");
      RemoveContextKeyword("SCROLL");
      break;
    // Outside a block KEY comes from AdjustCryptFunctionKeywords and is spent once read. In block
    // mode it is also one of kBlockKeywords, so it is left in place.
    case K_KEY:
      if (newest && !block_mode) {
        RemoveContextKeyword("KEY");
      }
      break;
    case K_MODE:
      if (newest) {
        RemoveContextKeyword("MODE");
      }
      break;
    // Entered for RSA_VERIFY and withdrawn at its first use, so that a later name may be spelled
    // the same.
    case K_SIGNATURE:
      RemoveContextKeyword("SIGNATURE");
      break;
    default:
      break;
  }
}

// Gives the token that opens a call of a function with its own argument syntax, or 0 for a name to
// be treated as an ordinary call. For the RSA functions it also changes state: the word
// introducing their key or signature clause becomes a keyword until AdjustContextKeywords sees it.
// On a server in kModernCodes but not in kNewestCodes, "hash" gives T_HASH_PAREN and "encrypt"
// gives 0.
int ContextKeywords::AdjustCryptFunctionKeywords(std::string_view function_name, ServerCode server_code) {
  const std::string name = base::AsciiUpper(function_name);
  if (kNewestCodes.Contains(server_code)) {
    if (name == "ENCRYPT" || name == "DECRYPT") {
      return T_ENCRYPT_PAREN;
    }
    if (name == "RSA_ENCRYPT" || name == "RSA_DECRYPT") {
      AddContextKeyword("KEY", K_KEY);
      return T_RSA_CRYPT_PAREN;
    }
    if (name == "RSA_SIGN") {
      AddContextKeyword("KEY", K_KEY);
      return T_RSA_SIGN_PAREN;
    }
    if (name == "RSA_VERIFY") {
      AddContextKeyword("SIGNATURE", K_SIGNATURE);
      return T_RSA_VERIFY_PAREN;
    }
  }
  // Deliberately no else: a name not matched above goes on to this check, so kNoServer, which is
  // in both sets, gets HASH and CRYPT_HASH as well.
  if (kModernCodes.Contains(server_code)) {
    if (name == "HASH") {
      return T_HASH_PAREN;
    }
    if (name == "CRYPT_HASH") {
      return T_CRYPT_HASH_PAREN;
    }
  }
  return 0;
}

// Must be paired with RemovePrivilegeKeywords under the same server code; with a code outside
// kNewestCodes the removal does nothing and the words would stay keywords.
void ContextKeywords::AddPrivilegeKeywords(ServerCode server_code) {
  if (kNewestCodes.Contains(server_code)) {
    for (const Entry& entry : kPrivilegeWords) {
      AddContextKeyword(entry.word, entry.code);
    }
  }
}

void ContextKeywords::RemovePrivilegeKeywords(ServerCode server_code) {
  if (kNewestCodes.Contains(server_code)) {
    for (const Entry& entry : kPrivilegeWords) {
      RemoveContextKeyword(entry.word);
    }
  }
}

// The same pairing holds here: RemoveErrorFunctionKeywords has to follow with the same server code
// once the function's argument is read.
void ContextKeywords::AddErrorFunctionKeywords(ServerCode server_code) {
  if (kNewestCodes.Contains(server_code)) {
    for (const Entry& entry : kErrorFunctionWords) {
      AddContextKeyword(entry.word, entry.code);
    }
  }
}

void ContextKeywords::RemoveErrorFunctionKeywords(ServerCode server_code) {
  if (kNewestCodes.Contains(server_code)) {
    for (const Entry& entry : kErrorFunctionWords) {
      RemoveContextKeyword(entry.word);
    }
  }
}

// Classifies a word inside the call of `call_name`, without touching the context keywords. The
// call decides: HASH within RSA_SIGN gives T_HASH_ARG, while within ENCRYPT it gives 0 and remains
// an ordinary word. As a function name the same word gets T_HASH_PAREN from
// AdjustCryptFunctionKeywords.
int AdjustCryptArgumentKeywords(std::string_view word, std::string_view call_name, ServerCode server_code) {
  if (!kNewestCodes.Contains(server_code)) {
    return 0;
  }
  const std::string call = base::AsciiUpper(call_name);
  const std::string upper = base::AsciiUpper(word);
  if (call == "RSA_ENCRYPT" || call == "RSA_DECRYPT") {
    if (upper == "HASH") {
      return T_HASH_ARG;
    }
    if (upper == "LPARAM") {
      return K_LPARAM;
    }
  } else if (call == "RSA_SIGN" || call == "RSA_VERIFY") {
    if (upper == "HASH") {
      return T_HASH_ARG;
    }
    if (upper == "SALT_LENGTH") {
      return K_SALT_LENGTH;
    }
    // RSA_SIGN produces the signature and has no such clause, so there the word may still be a
    // name.
    if (upper == "SIGNATURE" && call == "RSA_VERIFY") {
      return K_SIGNATURE;
    }
  }
  return 0;
}

}  // namespace qvs
