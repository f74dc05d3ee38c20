/*
 * Checks how TranslateTransactionClause turns the text of a transaction clause into parameter
 * words. Every clause is compared with its full list, so the order of the words and their repeats
 * count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scriptrunner/engine/state/set_transaction.h"

namespace qvs {
namespace {

using Words = std::vector<std::string>;

TEST(SetTransaction, ClausesGiveTheirParameterWords) {
  const struct {
    const char* clause;
    // Words follow the translator's own order: NO AUTO UNDO opens its clause but ends its list. A
    // timeout of 0 adds no word. Unquoted table names are upper-cased, quoted ones keep their
    // case, and a table without FOR gets lock_read.
    Words words;
  } cases[] = {
      {"", {"concurrency", "wait"}},
      {"READ ONLY ISOLATION LEVEL READ COMMITTED RECORD_VERSION NO WAIT",
       {"read", "read_committed", "rec_version", "nowait"}},
      {"read write wait isolation level read committed no  record_version",
       {"read_committed", "no_rec_version", "wait"}},
      {"SNAPSHOT TABLE STABILITY", {"consistency"}},
      {"ISOLATION LEVEL SNAPSHOT NO WAIT LOCK TIMEOUT 10", {"concurrency", "nowait", "lock_timeout=10"}},
      {"NO AUTO UNDO IGNORE LIMBO READ COMMITTED", {"read_committed", "ignore_limbo", "no_auto_undo"}},
      {"WAIT LOCK TIMEOUT 0", {"concurrency", "wait"}},
      {"RESERVING t1, \"t2\" FOR PROTECTED WRITE",
       {"concurrency", "lock_write=T1", "protected", "lock_write=t2", "protected"}},
      {"READ COMMITTED RESERVING A FOR READ, \"My Table\" FOR SHARED WRITE, C",
       {"read_committed", "lock_read=A", "lock_write=My Table", "shared", "lock_read=C"}},
  };
  for (const auto& test_case : cases) {
    EXPECT_EQ(TranslateTransactionClause(test_case.clause), test_case.words) << test_case.clause;
  }
}

}  // namespace
}  // namespace qvs
