// What the synchronisation script looks like when statements are passed to it: EXECUTE BLOCK
// grouping, COMMIT WORK markers, and deletes appended at the end, last pair first.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "scriptrunner/datacompare/script_files.h"
#include "scriptrunner/datacompare/sync_output.h"
#include "temp_database.h"

namespace qvs {
namespace {

// Counts matches that do not overlap, going on behind the end of the last one. The text looked for
// must not be empty: the search would then find the same place for ever.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

class ScriptOutput : public testing::Test {
 protected:
  // Passes `inserts` short INSERTs of pair 0, then `deletes` DELETEs of pairs 0 and 1 each.
  std::string Write(int inserts, int deletes = 0) {
    const std::string name = (dir_.path() / "sync.sql").string();
    {
      // The enclosing braces destroy the output and then the files before the script is read back
      // below.
      SyncScriptFiles files(name, false, false, options_.CommitAfter, "CONNECT 'x';\r\n\r\n");
      files.Open();
      SyncOutput output(options_, &files, nullptr);
      for (std::size_t pair = 0; pair < 2; ++pair) {
        files.BeginPair(pair);
        // Testing the pair in the loop condition ends the loop at once for pair 1, which gets no
        // INSERTs.
        for (int i = 0; pair == 0 && i < inserts; ++i) {
          output.Pass({"INSERT INTO T (ID)\r\n  VALUES (" + std::to_string(i) + ");\r\n",
                       SyncStatementKind::kInsert,
                       {},
                       false});
        }
        // The DELETEs are passed in the middle, before pair 1 even begins, so their place at the
        // end of the script is the work of the classes under test.
        for (int i = 0; i < deletes; ++i) {
          output.Pass(
              {"DELETE FROM P" + std::to_string(pair) + "\r\nWHERE (ID = " + std::to_string(i) + ");\r\n",
               SyncStatementKind::kDelete,
               {},
               false});
        }
        // Writes out the block that is still filling, such as the last 49 of 300 INSERTs, before
        // its pair is closed.
        output.FlushBlocks();
        files.EndPair(true);
      }
      // The list gives the order in which the pairs' deletes are appended: pair 1, then pair 0.
      files.Finish({1, 0});
    }
    std::ifstream file(name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Statements in each EXECUTE BLOCK, in order.
  static std::vector<std::size_t> BlockSizes(const std::string& script) {
    std::vector<std::size_t> sizes;
    for (std::size_t at = script.find("EXECUTE BLOCK"); at != std::string::npos;
         at = script.find("EXECUTE BLOCK", at + 1)) {
      // A block reaches to its END; and is measured by its VALUES lists, so a block of DELETEs
      // would count as 0.
      const std::size_t end = script.find("END;", at);
      sizes.push_back(Count(script.substr(at, end - at), "VALUES ("));
    }
    return sizes;
  }

  testsupport::TempDir dir_;
  TxQVSDataComparerOptions options_;
};

TEST_F(ScriptOutput, BlocksCloseAtTheirWeight) {
  options_.UseBlocks = true;
  // 251 and 49 make up the 300 statements passed; none is lost where one block closes and the next
  // opens.
  EXPECT_EQ(BlockSizes(Write(300)), (std::vector<std::size_t>{251, 49}));
  // Write passes the same INSERT texts as before, so the option alone makes a statement weigh
  // more: a block now closes after 84 of them, about a third of 251.
  options_.UseUpdateOrInsert = true;
  EXPECT_EQ(BlockSizes(Write(300)), (std::vector<std::size_t>{84, 84, 84, 48}));
}

TEST_F(ScriptOutput, CommitsEveryCommitAfterAndAtTheEndOfEachPair) {
  options_.CommitAfter = 2;
  const std::string script = Write(5);
  EXPECT_TRUE(script.starts_with("CONNECT 'x';\r\n\r\nINSERT INTO T")) << script;
  // After the 2nd and 4th statement, and the 5th at the end of the pair.
  EXPECT_EQ(Count(script, "COMMIT WORK;"), 3u);
  // IDs count from 0, so 4 is the fifth statement. Pair 1 had no statements and adds no COMMIT
  // WORK of its own.
  EXPECT_TRUE(script.ends_with("VALUES (4);\r\n\r\nCOMMIT WORK;\r\n\r\n")) << script;
}

TEST_F(ScriptOutput, DeletesComeLastAndLastPairFirst) {
  const std::string script = Write(1, 2);
  const std::size_t insert = script.find("INSERT INTO T");
  const std::size_t second_pair = script.find("DELETE FROM P1");
  const std::size_t first_pair = script.find("DELETE FROM P0");
  // If the deletes of pair 0 were missing, npos would still be greater than second_pair and the
  // order check would pass.
  ASSERT_NE(first_pair, std::string::npos);
  EXPECT_LT(insert, second_pair);
  EXPECT_LT(second_pair, first_pair);
  // Only the pairs are reversed. Within a pair the deletes keep the order they were passed in, so
  // ID 1 of pair 0 is the last.
  EXPECT_TRUE(script.ends_with("WHERE (ID = 1);\r\n\r\nCOMMIT WORK;\r\n\r\n")) << script;
}

TEST_F(ScriptOutput, DeleteBlocksGoLastToo) {
  options_.UseBlocks = true;
  const std::string script = Write(3, 2);
  // One block for the three INSERTs and one for the DELETEs of each pair: statements of different
  // pairs do not share a block.
  EXPECT_EQ(Count(script, "EXECUTE BLOCK"), 3u);
  EXPECT_LT(script.find("DELETE FROM P1"), script.find("DELETE FROM P0"));
  // 2 is the last ID inserted, so the whole INSERT block stands before the first DELETE.
  EXPECT_LT(script.find("VALUES (2)"), script.find("DELETE FROM P1"));
}

}  // namespace
}  // namespace qvs
