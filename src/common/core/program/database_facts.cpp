/*
 * Small read-only queries for facts about the connected database, each run in the caller's
 * transaction. SingleText serves queries with one text value, and ReadDatabaseInfoText builds its
 * sentence from ReadDatabaseIdentity. NULL values become an empty string or 0 in the readers that
 * test for them.
 */
#include "common/core/program/database_facts.h"

#include <algorithm>
#include <exception>

#include "fb/statement.h"
#include "fb/transaction.h"

namespace common {
namespace {

// No row and a NULL value both give an empty string; the caller cannot tell them apart.
std::string SingleText(fb::Transaction& transaction, std::string_view sql) {
  fb::Statement statement(transaction, sql);
  statement.Execute();
  if (!statement.Fetch() || statement.IsNull(0)) {
    return "";
  }
  return statement.Get(0).AsString();
}

}  // namespace

// "1A2B3C4D-..." gives "D4C3B2A1"; a shorter text is reversed whole.
std::string DatabaseUUID8(std::string_view database_uuid) {
  std::string prefix(database_uuid.substr(0, 8));
  std::reverse(prefix.begin(), prefix.end());
  return prefix;
}

// Without a slash find gives npos, and substr then keeps the whole text.
std::string CutClientAddress(std::string_view reported) {
  return std::string(reported.substr(0, reported.find('/')));
}

int ReadAccountingMethod(fb::Transaction& transaction) {
  struct Rule {
    const char* key;
    const char* value;
    int method;
  };
  // The order is the precedence. A setting stored twice counts 2 and does not match: with
  // PREFER_FIFO_PRICE=1 stored twice and PREFER_LIFO_PRICE=1 once, the result is 2.
  static constexpr Rule kRules[] = {
      {"PREFER_FIFO_PRICE", "1", 1}, {"PREFER_LIFO_PRICE", "1", 2}, {"PREFER_LAST_PRICE", "1", 3},
      {"PREFER_LAST_PRICE", "2", 4}, {"PREFER_MILD_PRICE", "1", 5},
  };
  fb::Statement statement(transaction,
                          "select count(*) from s_settings where key_name = :KEY and key_value = :VAL");
  for (const Rule& rule : kRules) {
    statement.SetParam("KEY", rule.key);
    statement.SetParam("VAL", rule.value);
    statement.Execute();
    const bool once = statement.Fetch() && statement.Get(0).AsInt64() == 1;
    // Closes the cursor before the same statement is run again with the next rule's values.
    statement.Close();
    if (once) {
      return rule.method;
    }
  }
  return 0;
}

int ReadDoctypesCount(fb::Transaction& transaction) {
  fb::Statement statement(transaction, "select max(id) from r_doctypes");
  statement.Execute();
  // max over an empty table still returns one row, holding NULL, so the NULL test is what gives 0
  // there.
  return statement.Fetch() && !statement.IsNull(0) ? static_cast<int>(statement.Get(0).AsInt64()) : 0;
}

std::string ReadClientAddress(fb::Transaction& transaction) {
  return CutClientAddress(
      SingleText(transaction, "SELECT RDB$GET_CONTEXT('SYSTEM','CLIENT_ADDRESS') FROM RDB$DATABASE"));
}

TDatabaseIdentity ReadDatabaseIdentity(fb::Transaction& transaction) {
  fb::Statement statement(transaction,
                          "select first 1 db_uuid, db_name, db_version, db_build from s_dbsettings");
  statement.Execute();
  TDatabaseIdentity identity;
  if (statement.Fetch()) {
    const auto text = [&](std::size_t i) {
      return statement.IsNull(i) ? std::string() : statement.Get(i).AsString();
    };
    // Relies on the select list and the fields of TDatabaseIdentity being in the same order.
    // Without a row all four stay empty.
    identity = {text(0), text(1), text(2), text(3)};
  }
  return identity;
}

std::string ReadDatabaseInfoText(fb::Transaction& transaction) {
  try {
    const TDatabaseIdentity identity = ReadDatabaseIdentity(transaction);
    return "База даних: " + identity.name + ". Версія: " + identity.version + ". Білд: " + identity.build;
  } catch (const std::exception&) {
    // Only an exception gives the empty text; a missing row still gives the sentence, with empty
    // values.
    return "";
  }
}

std::int64_t ReadMessagesGenerator(fb::Transaction& transaction) {
  // A step of 0 makes gen_id return the value unchanged, and rdb$database supplies exactly one
  // row.
  fb::Statement statement(transaction, "select gen_id(GEN_S_MESSAGES_ID, 0) from rdb$database");
  statement.Execute();
  statement.Fetch();
  return statement.Get(0).AsInt64();
}

}  // namespace common
