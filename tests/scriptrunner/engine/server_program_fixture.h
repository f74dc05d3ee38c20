#pragma once

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "fb/attachment.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_fixture.h"

namespace qvs {

// Runs of the program on databases of the loopback server. Processes that are killed or that
// share a database with the test are its clients: a process killed inside the embedded engine can
// leave the engine's shared lock held for every other process on the machine, and the embedded
// engine opens a database for one process only.
class ServerProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const auto info = testsupport::LoopbackServer();
    ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
    server_ = *info;
  }
  void TearDown() override {
    for (const std::string& path : databases_) {
      try {
        Attach(path).Drop();
      } catch (const fb::Error&) {
        std::filesystem::remove(path);
      }
    }
  }

  // A fresh copy of the test folder's `template.fdb` in the server's folder, never opened before;
  // dropped at the end of the test.
  std::string CopyTemplate(const std::string& name) {
    const std::string path = (std::filesystem::path(server_.database).parent_path() /
                              ("qvs_" + std::to_string(::getpid()) + "_" + name + ".fdb"))
                                 .string();
    std::filesystem::copy_file(Path("template.fdb"), path, std::filesystem::copy_options::overwrite_existing);
    const std::lock_guard lock(databases_mutex_);  // tests copy from several threads
    databases_.push_back(path);
    return path;
  }
  std::string ConnectTo(const std::string& path) const {
    return "CONNECT '" + server_.Address(path) + "' USER 'SYSDBA' PASSWORD '" + server_.sysdba_password +
           "';\n";
  }
  fb::Attachment Attach(const std::string& path) const {
    fb::ConnectionParams params;
    params.SetUserName("SYSDBA").SetPassword(server_.sysdba_password);
    return fb::Attachment::Attach(server_.Address(path), params);
  }
  // The first row of a query, columns joined by "|".
  std::string ServerQuery(const std::string& path, const std::string& sql) const {
    fb::Attachment att = Attach(path);
    fb::Transaction tx(att);
    fb::Statement st(tx, sql);
    st.Execute();
    std::string row;
    if (st.Fetch()) {
      for (std::size_t i = 0; i < st.ColumnCount(); ++i) {
        row += (i ? "|" : "") + st.Get(i).AsString();
      }
    }
    return row;
  }

  testsupport::ServerInfo server_;
  std::mutex databases_mutex_;
  std::vector<std::string> databases_;
};

}  // namespace qvs
