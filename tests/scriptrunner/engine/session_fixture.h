#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/engine/execution/script_engine.h"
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
    return testsupport::QueryRows(Path(name), sql);
  }

  testsupport::TempDir dir_;
  TpFIBScript engine_;
  std::vector<std::string> errors_;
};

}  // namespace qvs
