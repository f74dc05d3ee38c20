#pragma once

#include <string>
#include <vector>

#include "dbcomparer/extract/ib_db_extract.h"
#include "dbcomparer/script/sql_exec.h"

namespace dbc::testing {

// The statements of a script that run on a database, each as one text; directives (CONNECT,
// RECONNECT, SET ...), comments and commits are left to a script runner.
inline std::vector<std::string> StatementsToRun(const TCustomSQLExec& exec) {
  std::vector<std::string> texts;
  for (const auto& statement : exec.Statements) {
    const TStatementKind kind = statement->Kind;
    const bool runs = kind == TStatementKind::Statement || kind == TStatementKind::Procedure ||
                      kind == TStatementKind::Trigger || kind == TStatementKind::Package ||
                      kind == TStatementKind::Description;
    if (!runs) {
      continue;
    }
    std::string text;
    for (const std::string& line : statement->Lines) {
      text += (text.empty() ? "" : "\r\n") + line;
    }
    texts.push_back(text);
  }
  return texts;
}

// Reads a Firebird 3 database into a structure; a master borrows the target's privilege names.
// Returns whether the run succeeded; errors collects what it reported.
inline bool ExtractInto(fb::Attachment& attachment, TDBStructure& structure, TDBStructure* names_from,
                        TCmpObjSetType objects, std::vector<std::string>& errors) {
  structure.Container().ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  if (names_from != nullptr) {
    structure.Container().Privileges.ShareNameLists(names_from->Container().Privileges.NameLists());
  }
  TDBCConnectionFb connection;
  connection.SetDatabase(&attachment);
  TIBDBExtract extract;
  extract.SetDBCConnection(&connection);
  extract.SetDBStructure(&structure);
  extract.CompareObjects = objects;
  extract.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  return extract.ExtractDatabase();
}

}  // namespace dbc::testing
