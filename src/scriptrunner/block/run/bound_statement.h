#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/run/row_into_vars.h"

namespace data {
class DataSet;
}  // namespace data

namespace qvs {

class TBlockQuery;
class TQVSBlock;
class TQVSBlockConnection;
class TQVSProcStatement;
class TVar;

// The keyword the recorded text of an embedded statement lacks.
std::string StatementHead(const TQVSProcStatement& statement);

// A block statement's SQL prepared on its connection with its values bound: the same to the
// executors whether the connection is Firebird's or a database's through ODBC.
class BoundStatement {
 public:
  virtual ~BoundStatement() = default;
  virtual void Execute() = 0;
  virtual std::int64_t RowsAffected() const = 0;
  // After Execute: the row DML's RETURNING or a procedure gives; false when it gives none.
  virtual bool ReturnedRow() = 0;
  // After Execute: the first row of a SELECT; false when it has none.
  virtual bool FirstRow() = 0;
  // The current row; valid while the statement stays where it is.
  virtual ResultRow Row() const = 0;
  // Ends the read of a SELECT's rows.
  virtual void Close() = 0;
  // After Execute, AS DATASET name: the dataset of that name takes the rows, and the variable of
  // that name, when there is one, its handle.
  virtual void FillDataset(TQVSBlock& block, const TQVSProcStatement& statement) = 0;
  // After Execute: the rows as an export reads them, and whether their texts are Unicode.
  virtual std::unique_ptr<data::DataSet> Records() = 0;
  virtual bool UnicodeText() const = 0;
};

// `head` and the statement's text (or `body` in its place) prepared on `connection` with the
// statement's values bound; the text is recorded as the block's last statement text.
std::unique_ptr<BoundStatement> PrepareStatement(TQVSBlock& block, const TQVSBlockConnection& connection,
                                                 const std::string& head, const TQVSProcStatement& statement,
                                                 std::string_view body = {});

// EXECUTE STATEMENT: the computed text prepared on the connection with its arguments bound.
class DynamicStatement {
 public:
  virtual ~DynamicStatement() = default;
  // Runs it, its rows into the statement's dataset (as BoundStatement::FillDataset).
  virtual void FillDataset() = 0;
  // Runs it: the rows it affected on the connection, its first row into `targets`.
  virtual void RunInto(TQVSBlockConnection& connection, const std::vector<TVar*>& targets) = 0;
};

// The statement's dynamic text on `connection`. A Firebird statement is kept in the block
// statement and runs again while the text and the connection stay the same.
std::unique_ptr<DynamicStatement> PrepareDynamic(TQVSBlock& block, TQVSProcStatement& statement,
                                                 const TQVSBlockConnection& connection);

// A FOR SELECT's or FOR EXECUTE STATEMENT's rows opened on the active connection and kept in the
// statement. `computing`: the body only computes, and the loop needs no snapshot of its rows.
TBlockQuery& OpenLoopQuery(TQVSBlock& block, TQVSProcStatement& statement, bool computing);

// One INTO variable takes the whole row (loops: a row of two or more columns); several take a
// column each.
void StoreRow(const std::vector<TVar*>& targets, const ResultRow& row, std::size_t min_columns);

}  // namespace qvs
