/*
 * Gives a statement routine its access to the engine, mostly by passing calls on to the reader,
 * the run state, the settings, the transaction keeper and the output. The context holds only
 * references, so what a routine changes through it stays in the engine for later statements. Real
 * work is done in two places: AssignParameters binds each parameter of a prepared query to a piece
 * of the BLOB file, a parameter file value or NULL, and CommitReported turns a failed commit into
 * a reported error. Failures while binding are thrown, and the routine that runs the query reports
 * them.
 */
#include "scriptrunner/engine/execution/statement_context.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "fb/error.h"
#include "scriptrunner/engine/execution/script_engine.h"

namespace qvs {
namespace {

// A :h<offset>_<length> parameter: the bytes of the SET BLOBFILE file there; NULL without the file.
void AssignBlobParam(TpFIBScript& engine, fb::Statement& query, std::size_t index, const std::string& name,
                     std::uint64_t offset, std::uint64_t length) {
  std::error_code error;
  // With an error_code the check returns false instead of throwing, so a path that cannot be
  // examined counts as no file and gives NULL.
  if (engine.Settings().blob_file_name.empty() ||
      !std::filesystem::is_regular_file(engine.Settings().blob_file_name, error)) {
    // Name and reader are dropped together: later references give NULL without another look at the
    // disk, and no stream stays open on a file that is no longer named.
    engine.Settings().blob_file_name.clear();
    engine.Run().blob_reader.reset();
    query.SetParam(index, fb::Value());
    return;
  }
  // The type the server described for the parameter decides the form of the value: CHAR, VARCHAR
  // and text BLOBs (sub type 1) get a string, everything else raw bytes.
  const fb::ColumnInfo& param = query.Params()[index];
  const bool as_text = param.type == fb::SqlType::kText || param.type == fb::SqlType::kVarying ||
                       (param.type == fb::SqlType::kBlob && param.sub_type == 1);
  // A length of 0 is an empty value, not NULL. It returns before the file is opened, so the offset
  // is not checked either.
  if (length == 0) {
    query.SetParam(index, as_text ? fb::Value(std::string()) : fb::Value(fb::Bytes{}));
    return;
  }
  // The stream is opened at the first reference that needs bytes and kept in the run state, so
  // further references, also those of later statements, only seek in it.
  if (!engine.Run().blob_reader) {
    engine.Run().blob_reader =
        std::make_unique<std::ifstream>(engine.Settings().blob_file_name, std::ios::binary);
    if (!*engine.Run().blob_reader) {
      // A stream that failed to open must not stay behind, or the next reference would take it for
      // an open one and skip the attempt to open the file.
      engine.Run().blob_reader.reset();
      throw std::runtime_error("Cannot open file " + engine.Settings().blob_file_name);
    }
  }
  // The test below compares length with size - offset because offset + length could overflow;
  // offset > size comes first because the unsigned subtraction would wrap around. With 100 bytes
  // and offset 90, a length of 10 passes and 20 is refused, as only 10 are left.
  const std::uint64_t size = std::filesystem::file_size(engine.Settings().blob_file_name, error);
  // A reference past the end is a BLOB file cut short: the value would go in cut or empty.
  if (error || offset > size || length > size - offset) {
    throw std::runtime_error("The BLOB file " + engine.Settings().blob_file_name + " holds " +
                             std::to_string(error ? 0 : size) + " bytes, not the " + std::to_string(length) +
                             " bytes at offset " + std::to_string(offset) + " that :" + name + " reads");
  }
  // Allocated only after the range check, so a length larger than the file never reserves memory.
  std::string bytes(length, '\0');
  // An error state left by an earlier short read would make the seek and the read below fail.
  engine.Run().blob_reader->clear();
  engine.Run().blob_reader->seekg(static_cast<std::streamoff>(offset));
  engine.Run().blob_reader->read(bytes.data(), static_cast<std::streamsize>(length));
  // The size came from the file system, not from this stream, so a file that shrank meanwhile or a
  // read error shows only in the count of bytes read.
  if (static_cast<std::uint64_t>(engine.Run().blob_reader->gcount()) != length) {
    throw std::runtime_error("Cannot read " + std::to_string(length) + " bytes at offset " +
                             std::to_string(offset) + " of the BLOB file " +
                             engine.Settings().blob_file_name);
  }
  query.SetParam(index, as_text ? fb::Value(std::move(bytes)) : fb::Value(fb::Bytes{std::move(bytes)}));
}

}  // namespace

int ErrorCodeOf(const std::exception& failure) {
  // The pointer form of the cast gives null for an exception of another type instead of throwing.
  const auto* error = dynamic_cast<const fb::Error*>(&failure);
  return error ? static_cast<int>(error->GdsCode()) : 0;
}

int SqlCodeOf(const std::exception& failure) {
  const auto* error = dynamic_cast<const fb::Error*>(&failure);
  return error ? error->SqlCode() : 0;
}

std::string StatementContext::Text(bool clean) const {
  return engine_.GetStatementText(clean);
}

std::string StatementContext::CommentText() const {
  return engine_.Reader().CommentText();
}

const SessionSettings& StatementContext::Settings() const {
  return engine_.Settings();
}

// The reference leads into the run state because the head must outlive this context: ExecuteDml
// stores it during one INSERT, and RunReinsert reads it in a later statement.
std::string& StatementContext::LastInsertHead() {
  return engine_.Run().last_insert_head;
}

ScriptDatabase& StatementContext::Database() const {
  return engine_.Database();
}

fb::Transaction& StatementContext::Transaction() {
  return engine_.Keeper().Active();
}

void StatementContext::Begin() {
  engine_.Keeper().StartTransactionIfNeeded();
}

bool StatementContext::InTransaction() const {
  return engine_.Keeper().InTransaction();
}

void StatementContext::CountStatement() {
  engine_.Keeper().CountStatement();
}

void StatementContext::Commit(CommitNotice notice) {
  engine_.Keeper().CommitWork(statement_, notice);
}

void StatementContext::CommitInside(std::int64_t data_lines_done, std::string data_digest) {
  engine_.Keeper().CommitInside(statement_, data_lines_done, std::move(data_digest));
}

void StatementContext::Rollback() {
  engine_.Keeper().RollbackWork();
}

void StatementContext::Disconnect() {
  engine_.Keeper().CloseDatabase();
}

// RunSql reads this before it executes, so that after a rollback it can still tell how many
// statements were undone.
int StatementContext::StatementsSinceCommit() const {
  return engine_.Keeper().StatementsSinceCommit();
}

void StatementContext::QueueVersionHistory(const std::string& sql) {
  engine_.Keeper().QueueVersionHistory(statement_, sql);
}

// Only a failure is announced with an event here; after true the outcome is still the caller's to
// report.
bool StatementContext::CommitReported(const std::string& text) {
  try {
    Commit();
  } catch (const std::exception& failure) {
    EScriptError error(&statement_, {}, ErrorCodeOf(failure), text, failure.what());
    Report(error);
    Failed(text);
    // Read only after Report, which hands the error by reference to the error handling, where the
    // flag can still change.
    return !error.Fatal;
  }
  return true;
}

// The cache lasts longer than one statement, but ExecuteStatement clears it before any kind other
// than INSERT, REINSERT, COMMIT and ROLLBACK.
InsertStatementCache& StatementContext::Inserts() {
  return engine_.Keeper().Inserts();
}

bool StatementContext::HasParameters() const {
  return engine_.Reader().HasParameters();
}

// Binds by position in the query. A name that has the form of a BLOB reference never reaches the
// parameter file, even if an entry there has the same name.
void StatementContext::AssignParameters(fb::Statement& query) {
  const auto& names = query.ParamNames();
  const auto& values = engine_.Settings().param_file_values;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    if (IsBlobReference(names[i], &offset, &length)) {
      AssignBlobParam(engine_, query, i, names[i], offset, length);
      continue;
    }
    // Names match without regard to case and the first matching entry wins. A parameter with an
    // empty name matches nothing, so it becomes NULL.
    const auto found = std::find_if(values.begin(), values.end(), [&names, i](const auto& entry) {
      return !names[i].empty() && strcasecmp(entry.first.c_str(), names[i].c_str()) == 0;
    });
    // The word NULL as a value, in any case, means SQL NULL, so the file cannot supply that word
    // as text.
    if (found == values.end() || strcasecmp(found->second.c_str(), "NULL") == 0) {
      query.SetParam(i, fb::Value());
    } else {
      query.SetParam(i, fb::Value(found->second));
    }
  }
}

OutputState& StatementContext::Output() {
  return engine_.Output();
}

TQVSGlobalVars* StatementContext::GlobalVars() const {
  return engine_.GlobalVars();
}

void StatementContext::Finished(const std::string& text, bool succeeded) {
  engine_.AfterExecute(statement_, text, succeeded);
}

void StatementContext::Fail(const std::string& text, const std::exception& failure) {
  engine_.Fail(statement_, text, failure);
}

void StatementContext::Fail(const std::string& text, const std::string& message) {
  engine_.Fail(statement_, text, message);
}

void StatementContext::ReportFailure(const std::string& text, const std::exception& failure) {
  engine_.ReportFailure(statement_, text, failure);
}

void StatementContext::Report(EScriptError& error, bool force) {
  engine_.HandleError(error, force);
}

// Without an OnProgress handler the message is dropped.
void StatementContext::Progress(const std::string& message) {
  if (engine_.Events().OnProgress) {
    engine_.Events().OnProgress(engine_, message);
  }
}

}  // namespace qvs
