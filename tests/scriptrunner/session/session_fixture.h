#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/engine/pfib_script.h"
#include "temp_database.h"

namespace qvs {

using Rows = std::vector<std::string>;

// An engine that records its errors, on databases in a folder of their own.
class SessionTest : public testing::Test {
 protected:
  void SetUp() override {
    fb::PrepareEmbeddedEngine();
    engine_.Events().OnError = [this](TpFIBScript&, EScriptError& error) { errors_.push_back(error.what()); };
  }

  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  // CREATE DATABASE with a password, so no login is asked for.
  std::string Create(const std::string& name) const {
    return "SET SQL DIALECT 3;\nCREATE DATABASE '" + Path(name) +
           "' USER 'SYSDBA' PASSWORD 'pw' DEFAULT CHARACTER SET UTF8;\n";
  }
  std::string Connect(const std::string& name) const {
    return "CONNECT '" + Path(name) + "' USER 'SYSDBA' PASSWORD 'pw';\n";
  }

  void Run(const std::string& script) {
    engine_.ScriptLines() = {script};
    engine_.ExecuteScript();
  }

  // Rows of a query through an attachment of its own, columns joined by "|".
  Rows Query(const std::string& name, const std::string& sql) const {
    fb::Attachment attachment = fb::Attachment::Attach(Path(name), testsupport::TempDatabase::Params("UTF8"));
    fb::Transaction transaction(attachment);
    fb::Statement statement(transaction, sql);
    statement.Execute();
    Rows rows;
    while (statement.Fetch()) {
      std::string row;
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        row += (i ? "|" : "") + (statement.IsNull(i) ? std::string("<null>") : statement.Get(i).AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }

  testsupport::TempDir dir_;
  TpFIBScript engine_;
  std::vector<std::string> errors_;
};

}  // namespace qvs
