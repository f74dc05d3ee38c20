// Running an update script's statements against a database through a connection.
#include <filesystem>

#include "base/text/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/script/sql_exec.h"

namespace dbc {
namespace {

// CONNECT, RECONNECT and CREATE DATABASE are not listed because they open the connection
// themselves, and a blob file needs none.
bool NeedsOpenConnection(TStatementKind kind) {
  using enum TStatementKind;
  return kind == Statement || kind == Procedure || kind == Trigger || kind == Package ||
         kind == Description || kind == Insert || kind == Update || kind == Delete;
}

std::string StatementText(const TStatement& statement) {
  // Trimming removes the CR LF that Text() puts behind the last line.
  return base::Trim(statement.Text());
}

// A blob reference names its place in the blob file: H, eight hex digits of the offset, "_", eight
// hex digits of the size.
bool ReadBlobReference(const std::string& name, std::uint32_t& offset, std::uint32_t& size) {
  // 18 is one letter, eight digits, the underscore and eight digits. H00000010_0000000A gives
  // offset 16 and size 10.
  if (name.size() != 18 || (name[0] != 'H' && name[0] != 'h') || name[9] != '_') {
    return false;
  }
  const auto hex = [](const std::string& digits, std::uint32_t& value) {
    value = 0;
    for (const char c : digits) {
      const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                    : -1;
      if (digit < 0) {
        return false;
      }
      // Eight hex digits fill 32 bits exactly, so the value cannot overflow.
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  };
  return hex(name.substr(1, 8), offset) && hex(name.substr(10, 8), size);
}

// "Line N: " for a statement that knows where it stands in its script.
std::string LinePrefix(const TStatement& statement) {
  // A script line of zero or less means the place is unknown, and the message goes out without a
  // prefix.
  return statement.ScriptLine > 0 ? "Line " + std::to_string(statement.ScriptLine) + ": " : std::string();
}

}  // namespace

TCustomSQLExec::TCustomSQLExec(TDatabaseType type) : DatabaseType(type) {}

TCustomSQLExec::~TCustomSQLExec() = default;

void TCustomSQLExec::ReportStatementError(const TStatement& statement, const std::string& message) {
  DoErrorMessage(LinePrefix(statement) + message);
}

bool TCustomSQLExec::OpenConnection(bool& was_open) {
  if (DBCConnection == nullptr) {
    DoErrorMessage("TIBSQLExec: Connection property not assigned.");
    return false;
  }
  // Tells the caller whether to close the connection again afterwards; it is not written when
  // there is no connection, so callers start it at false.
  was_open = DBCConnection->GetConnected();
  if (!was_open) {
    CopyOptionsToConnection();
    OpenInNames();
  }
  return true;
}

void TCustomSQLExec::OpenInNames() {
  DBCConnection->SetConnected(true);
  // A connection over an attachment of the caller's keeps its character set; the texts of the
  // script are in the one it names.
  const std::string current = base::AsciiUpper(DBCConnection->EngineOptions.TextCharset);
  // With WIN1252 from SET NAMES and a connection in UTF8 the two differ, so it reconnects in
  // WIN1252 and records that. Without a SET NAMES the connection keeps its own character set.
  if (DBCConnection->GetConnected() && !names_charset_.empty() && names_charset_ != current) {
    DBCConnection->ReconnectWithCharset(names_charset_);
    DBCConnection->EngineOptions.TextCharset = names_charset_;
  }
}

bool TCustomSQLExec::Execute() {
  ErrorCount = 0;
  Current = nullptr;
  bool result = true;
  if (Statements.empty()) {
    DoLogNextLine("Update script is empty.");
    return true;
  }
  bool was_open = false;
  if (!OpenConnection(was_open)) {
    return false;
  }
  DoLogNextLine("Updating target database...");
  // The highest index, not the count: for three statements the progress maximum is 2.
  const int last = static_cast<int>(Statements.size()) - 1;
  if (OnProgressUpdate) {
    OnProgressUpdate(0, last);
  }
  for (int i = 0; i <= last; ++i) {
    // Tested at the start of the next round, so the failed statement still gets its progress and
    // after-execute calls.
    if (!result && BreakOnError) {
      DoLogNextLine("< Break on Error! >");
      break;
    }
    // Looked at between statements only; one already running is not interrupted. The message
    // raises ErrorCount, so a cancelled run ends as failed.
    if (CancelFlag().load()) {
      DoErrorMessage("The run was cancelled.");
      result = false;
      break;
    }
    if (OnBeforeStatementExecute) {
      OnBeforeStatementExecute(i);
    }
    TStatement& statement = *Statements[static_cast<std::size_t>(i)];
    // A second run passes over what already succeeded. Only statements that ran as SQL are marked,
    // so CONNECT, SET NAMES and blob file statements run again and restore the state the remaining
    // ones need.
    if (!statement.Executed) {
      // The call stands on the left of && on purpose: the other way round, one failure would keep
      // all later statements from running.
      result = ExecuteByKind(statement) && result;
    } else if (ShowFullLog) {
      DoLogNextLine("< Skipping statement >:");
      for (const std::string& line : statement.Lines) {
        DoLogNextLine("// " + line);
      }
    } else {
      DoLogNextLine("< Skipping statement >: " + statement.GetLogText());
    }
    if (OnProgressUpdate) {
      OnProgressUpdate(i, last);
    }
    if (OnAfterStatementExecute) {
      OnAfterStatementExecute(i);
    }
  }
  // Closes the blob file; the next run opens it again through its own blob file statement.
  blob_file_ = {};
  try {
    // Data statements leave their shared transaction open, so their rows are committed here, also
    // after a break or a cancel.
    if (DBCConnection->InTransaction()) {
      DBCConnection->Commit();
    }
  } catch (const std::exception& error) {
    DoErrorMessage(error.what());
  }
  if (!was_open) {
    DBCConnection->SetConnected(false);
  }
  query_.reset();
  // Both tests are needed. A failed commit above shows only in ErrorCount, while a reconnect that
  // ends unconnected may return false without any message.
  if (ErrorCount == 0 && result) {
    DoLogNextLine("< Script executed successfully! >");
    return true;
  }
  DoLogNextLine("< Script executed: " + std::to_string(ErrorCount) + " errors... >");
  return false;
}

// Readies the connection and the shared query_, then sends the statement to the method for its
// kind. Derived executors handle their special kinds first and leave the rest to this.
bool TCustomSQLExec::ExecuteByKind(TStatement& statement) {
  using enum TStatementKind;
  Current = &statement;
  // The connection can be closed in mid-run, for instance after a CONNECT that failed; it is then
  // opened with the current options.
  if (NeedsOpenConnection(statement.Kind) && !DBCConnection->GetConnected()) {
    CopyOptionsToConnection();
    OpenInNames();
  }
  if (query_ == nullptr && DBCConnection->GetConnected()) {
    query_ = DBCConnection->CreateQuery();
  }
  switch (statement.Kind) {
    case Statement:
    case Procedure:
    case Trigger:
    case Package:  // written with the procedures, so run with them
      return ExecSQL(statement);
    case Insert:
    case Update:
    case Delete:
      return ExecDML(statement);
    case Connect:
      return ExecConnect(statement);
    case ReConnect:
      return ExecReconnect();
    case CreateDb:
      return ExecCreateDatabase();
    case Description:
      return ExecDescription(statement);
    case BlobFile:
      return ExecBlobFile(statement);
    default:
      // Comments, COMMIT WORK and the SET kinds need no action here: ExecSQL commits by itself,
      // and Execute commits the last data rows.
      return true;
  }
}

bool TCustomSQLExec::ExecSQL(TStatement& statement) {
  if (!DBCConnection->GetConnected() || query_ == nullptr) {
    ReportStatementError(statement, "Disconnected from database...");
    return false;
  }
  if (ShowFullLog) {
    DoLogNextLine("< Exec SQL >:");
    DoLogNextLine(StatementText(statement));
  } else {
    DoLogNextLine("< Exec SQL >: " + statement.GetLogText());
  }
  try {
    // Rows of the data statements before stay, whatever becomes of this one.
    if (DBCConnection->InTransaction()) {
      DBCConnection->Commit();
    }
    DBCConnection->StartTransaction();
    // The query is shared with the data statements, whose parameter values must not carry over.
    query_->Params.clear();
    query_->SQL = StatementText(statement);
    query_->ExecQuery();
    query_->SQL.clear();
    // Firebird does part of the DDL work at commit, so an error may first appear here. The
    // statement is marked executed only after that.
    DBCConnection->Commit();
    statement.Executed = true;
    return true;
  } catch (const std::exception& error) {
    statement.ErrorText = error.what();
    ReportStatementError(statement, error.what());
    query_->SQL.clear();
    // The error is already reported, and a rollback that fails as well must not escape from the
    // handler.
    try {
      DBCConnection->Rollback();
    } catch (const std::exception&) {
      // the failed statement's transaction is gone with it
    }
    return false;
  }
}

// Data statements share one transaction until the next DDL statement; a savepoint keeps a failed
// one from taking the rows of those before it along.
bool TCustomSQLExec::ExecDML(TStatement& statement) {
  if (query_ == nullptr) {
    ReportStatementError(statement, "Disconnected from database...");
    return false;
  }
  try {
    // Joins the transaction of the data statements before it, or starts one when none is open.
    if (!DBCConnection->InTransaction()) {
      DBCConnection->StartTransaction();
    }
    query_->Params.clear();
    query_->SQL = "SAVEPOINT QVS$STATEMENT";
    query_->ExecQuery();
    query_->SQL = StatementText(statement);
    // The SQL has to be set before this call, which asks the query for its parameter names.
    if (!LoadBlobParams(*query_, statement)) {
      query_->SQL = "RELEASE SAVEPOINT QVS$STATEMENT ONLY";
      query_->ExecQuery();
      return false;  // a value that could not be read is not stored as NULL
    }
    try {
      query_->ExecQuery();
    } catch (const std::exception&) {
      // Undoes this statement only and keeps the earlier rows. The rethrow reaches the outer
      // handler, which records and reports the error; the next SAVEPOINT of the same name replaces
      // this one.
      query_->SQL = "ROLLBACK TO SAVEPOINT QVS$STATEMENT";
      query_->Params.clear();
      query_->ExecQuery();
      throw;
    }
    query_->SQL = "RELEASE SAVEPOINT QVS$STATEMENT ONLY";
    query_->Params.clear();
    query_->ExecQuery();
    statement.Executed = true;
    return true;
  } catch (const std::exception& error) {
    statement.ErrorText = error.what();
    ReportStatementError(statement, error.what());
    return false;
  }
}

bool TCustomSQLExec::LoadBlobParams(TDBCQuery& query, const TStatement& statement) {
  const std::vector<std::string> names = query.ParamNames();
  bool ok = true;
  for (const std::string& name : names) {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    const std::string key = base::AsciiUpper(name);
    // Without an open blob file even a name shaped like a reference goes to OnGetParamValue. The
    // handler gets the name as the query gives it, while the value is stored under the upper-case
    // name.
    if (!blob_file_.is_open() || !ReadBlobReference(name, offset, size)) {
      query.Params[key] = OnGetParamValue ? OnGetParamValue(name) : fb::Value();
      continue;
    }
    std::string bytes(size, '\0');
    // An earlier read past the end leaves the stream in a failed state, in which seeking would
    // fail too.
    blob_file_.clear();
    blob_file_.seekg(offset);
    if (size > 0) {
      blob_file_.read(bytes.data(), size);
    }
    // The count is compared only when something was read; for size 0 it would be left from an
    // earlier read. A reference of size 0 binds an empty value.
    if (!blob_file_ || (size > 0 && blob_file_.gcount() != static_cast<std::streamsize>(size))) {
      ReportStatementError(statement, "The blob file has no " + std::to_string(size) + " bytes at offset " +
                                          std::to_string(offset) + " for " + name);
      // Goes on with the other parameters, so all unreadable blobs of the statement are reported
      // at once.
      ok = false;
      continue;
    }
    query.Params[key] = fb::Value(fb::Bytes{std::move(bytes)});
  }
  return ok;
}

// Called while the connection is closed, just before it is opened or the database is created.
void TCustomSQLExec::CopyOptionsToConnection() {
  DBCConnection->ConnectionOptions = ConnectionOptions;
  DBCConnection->EngineOptions.Assign(IBServerOptions);
}

bool TCustomSQLExec::ExecConnect(TStatement& statement) {
  try {
    DBCConnection->SetConnected(false);
    // The query was made for the connection just closed, so a new one is created after opening.
    query_.reset();
    if (statement.Kind == TStatementKind::Connect) {
      // The options read here stay in the executor, so a later RECONNECT goes to the same
      // database.
      ParseConnectStatement(StatementText(statement));
    }
    CopyOptionsToConnection();
    OpenInNames();
    if (!DBCConnection->GetConnected()) {
      ReportStatementError(statement, "Cannot connect to " + ConnectionOptions.DatabaseName);
      return false;
    }
    query_ = DBCConnection->CreateQuery();
    DoLogNextLine("Connect: \"" + ConnectionOptions.DatabaseName + "\"");
    std::string dialect = "Dialect: " + std::to_string(IBServerOptions.SQLDialect) + ".";
    if (!IBServerOptions.DBCharSet().empty()) {
      dialect += " DBCharSet: " + IBServerOptions.DBCharSet() + ".";
    }
    DoLogNextLine(dialect);
    return true;
  } catch (const std::exception& error) {
    ReportStatementError(statement, error.what());
    return false;
  }
}

bool TCustomSQLExec::ExecReconnect() {
  DoLogNextLine("ReConnect...");
  try {
    DBCConnection->SetConnected(false);
    query_.reset();
    CopyOptionsToConnection();
    OpenInNames();
    query_ = DBCConnection->CreateQuery();
    return DBCConnection->GetConnected();
  } catch (const std::exception& error) {
    DoErrorMessage(error.what());
    return false;
  }
}

bool TCustomSQLExec::ExecCreateDatabase() {
  DBCConnection->SetConnected(false);
  query_.reset();
  // The database is created from the executor's options; the text of the statement is not sent.
  CopyOptionsToConnection();
  if (!DBCConnection->CreateDatabase()) {
    DoErrorMessage("Cann't create database.");
    return false;
  }
  DBCConnection->SetConnected(true);
  query_ = DBCConnection->CreateQuery();
  return true;
}

bool TCustomSQLExec::ExecDescription(TStatement& statement) {
  if (ShowFullLog) {
    DoLogNextLine("< Update Description >:");
    DoLogNextLine(StatementText(statement));
  } else {
    DoLogNextLine("<Update Description>");
  }
  // The base class runs the text as it stands; the Firebird executor turns it into COMMENT ON.
  return UpdateDescription(statement);
}

bool TCustomSQLExec::ExecBlobFile(TStatement& statement) {
  // The previous file is closed first, so after a failure below no file is open.
  blob_file_ = {};
  std::filesystem::path file(statement.ObjName);
  // A bare name is looked up beside the script: data.lob with /work/update.sql gives
  // /work/data.lob. A name with a directory is used as written.
  if (!file.has_parent_path()) {
    if (ScriptFileName.empty()) {
      ReportStatementError(statement, "ScriptFileName not specified (for BlobFile).");
      return false;
    }
    file = std::filesystem::path(ScriptFileName).parent_path() / file;
  }
  if (!std::filesystem::exists(file)) {
    ReportStatementError(statement, "BlobFile not found: " + file.string());
    return false;
  }
  // Binary mode, because the references count raw bytes.
  blob_file_.open(file, std::ios::binary);
  if (!blob_file_) {
    ReportStatementError(statement, "Cannot open " + file.string());
    return false;
  }
  return true;
}

bool TCustomSQLExec::ExecuteStatement(TStatement* statement) {
  if (statement == nullptr) {
    return true;
  }
  bool was_open = false;
  if (!OpenConnection(was_open)) {
    return false;
  }
  // Runs the statement even if it is marked executed. ErrorCount is not reset, so failures add to
  // those already counted.
  const bool result = ExecuteByKind(*statement);
  query_.reset();
  if (!was_open) {
    DBCConnection->SetConnected(false);
  }
  return result;
}

}  // namespace dbc
