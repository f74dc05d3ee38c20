#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/datacompare/data_comparer.h"
#include "temp_database.h"

namespace qvs::testing {

// How a synchronisation reaches the target: its script run by isql-fb (which goes on after a failed
// statement) or by the script runner, or the online worker.
enum class Applier { kIsql, kScriptRunner, kOnline };

inline void PrintTo(Applier applier, std::ostream* out) {
  *out << (applier == Applier::kIsql           ? "isql-fb"
           : applier == Applier::kScriptRunner ? "qvsscript"
                                               : "online");
}

// Two embedded databases, the master and the target, and a comparer run between them that records
// what it reports.
class CompareFixture : public ::testing::Test {
 protected:
  struct Result {
    std::int64_t inserts = 0;
    std::int64_t updates = 0;
    std::int64_t deletes = 0;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::vector<std::string> sync_errors;
    std::vector<std::string> tables;  // pairs in comparison order
    std::int64_t Differences() const { return inserts + updates + deletes; }
  };

  void Both(std::initializer_list<std::string_view> statements) {
    master_.Execute(statements);
    target_.Execute(statements);
  }

  // A statement with parameters, committed.
  static void Run(testsupport::TempDatabase& db, const std::string& sql,
                  const std::vector<fb::Value>& params) {
    RunEach(db, sql, {params});
  }

  // A statement run once for every row of parameters, in one transaction.
  static void RunEach(testsupport::TempDatabase& db, const std::string& sql,
                      const std::vector<std::vector<fb::Value>>& rows) {
    fb::Transaction transaction(db.attachment());
    fb::Statement statement(transaction, sql);
    for (const std::vector<fb::Value>& params : rows) {
      for (std::size_t i = 0; i < params.size(); ++i) {
        statement.SetParam(i, params[i]);
      }
      statement.Execute();
    }
    transaction.Commit();
  }

  // Compares the tables (master and target names alike) with the options `setup` gives.
  Result Compare(const std::vector<std::string>& tables,
                 const std::function<void(TxQVSDataComparer&)>& setup = {}) {
    TxQVSDataComparer comparer;
    comparer.SetMasterDatabase(&master_.attachment());
    comparer.SetTargetDatabase(&target_.attachment());
    for (const std::string& table : tables) {
      comparer.AddJob(table, table);
    }
    Result result;
    comparer.OnError = [&](TxQVSDataComparer&, const std::exception& e) {
      result.errors.push_back(e.what());
    };
    comparer.OnWarning = [&](TxQVSDataComparer&, const std::string& m) { result.warnings.push_back(m); };
    comparer.OnSyncError = [&](TxQVSDataComparer&, const std::exception& e) {
      result.sync_errors.push_back(e.what());
    };
    if (setup) {
      setup(comparer);
    }
    comparer.Execute();
    const TxQVSDataComparerStatistics& totals = comparer.Statistics();
    result.inserts = totals.TotalInserts;
    result.updates = totals.TotalUpdates;
    result.deletes = totals.TotalDeletes;
    for (const TxQVSDataComparerJob& job : comparer.Jobs()) {
      result.tables.push_back(job.TargetTable);
    }
    return result;
  }

  std::string ScriptPath() const { return (dir_.path() / "sync.sql").string(); }

  std::string ReadScript() const {
    std::ifstream file(ScriptPath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The script runner runs the script on the target, which this process lets go of meanwhile. A
  // script without its CONNECT line is given the target on the command line.
  void ApplyScript(bool connect_given = true) {
    target_.attachment().Detach();
    const std::string connection = connect_given ? "" : " '-D" + target_.path() + "' -USYSDBA -CUTF8 -L3";
    const std::string command =
        std::string("'") + QVSSCRIPT_PROGRAM + "' '" + ScriptPath() + "'" + connection + " </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, read);
    }
    const int status = pclose(pipe);
    target_.attachment() = target_.Attach();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output << "\n" << ReadScript();
  }

  std::vector<std::string> TargetRows(const std::string& sql) {
    return testsupport::QueryRows(target_.path(), sql);
  }

  // isql-fb runs the script on the target, as a DBA would; its output, which names every failed
  // statement.
  std::string ApplyWithIsql() {
    target_.attachment().Detach();
    const std::string command = "isql-fb -q -i '" + ScriptPath() + "' </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, read);
    }
    pclose(pipe);
    target_.attachment() = target_.Attach();
    return output;
  }

  // Compares the tables and brings the target into line by `applier`; every statement must pass.
  // before_apply lets go of what the test holds open on the target.
  void Sync(const std::vector<std::string>& tables, Applier applier,
            const std::function<void(TxQVSDataComparer&)>& setup = {},
            const std::function<void()>& before_apply = {}) {
    const Result found = Compare(tables, [&](TxQVSDataComparer& c) {
      if (applier == Applier::kOnline) {
        c.Options.SyncOnline = true;
      } else {
        c.SetFileName(ScriptPath());
      }
      if (setup) {
        setup(c);
      }
    });
    ASSERT_EQ(found.errors, std::vector<std::string>{});
    ASSERT_EQ(found.sync_errors, std::vector<std::string>{});
    if (before_apply) {
      before_apply();
    }
    if (applier == Applier::kIsql) {
      const std::string output = ApplyWithIsql();
      ASSERT_EQ(output.find("Statement failed"), std::string::npos) << output << "\n" << ReadScript();
    } else if (applier == Applier::kScriptRunner) {
      ApplyScript();
    }
  }

  // Rows as exactly as they are stored: floating-point values by their bits, texts by their bytes.
  static std::vector<std::string> ExactRows(const std::string& path, const std::string& sql) {
    fb::Attachment attachment = fb::Attachment::Attach(path, testsupport::TempDatabase::Params("UTF8"));
    fb::Transaction transaction(attachment);
    fb::Statement statement(transaction, sql);
    statement.Execute();
    std::vector<std::string> rows;
    while (statement.Fetch()) {
      std::string row;
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        const fb::Value value = statement.Get(i);
        char bits[40];
        if (value.Is<double>()) {
          std::snprintf(bits, sizeof bits, "%016llx",
                        static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value.Get<double>())));
        } else if (value.Is<float>()) {
          std::snprintf(bits, sizeof bits, "%08x", std::bit_cast<std::uint32_t>(value.Get<float>()));
        }
        row += (i ? "|" : "") + (value.IsNull()                            ? std::string("<null>")
                                 : value.Is<double>() || value.Is<float>() ? std::string(bits)
                                                                           : value.AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }

  testsupport::TempDatabase master_;
  testsupport::TempDatabase target_;
  testsupport::TempDir dir_;
};

}  // namespace qvs::testing
