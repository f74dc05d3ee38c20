#pragma once

#include <string>
#include <string_view>

namespace qvs {

// The switches of a table data comparison, with their defaults.
struct TxQVSDataComparerOptions {
  bool AppendMode = false;
  bool BlobsAsHex = false;
  bool CommitBlocks = false;
  // Statements between COMMIT WORK markers and between commits of the online worker; above 0.
  int CommitAfter = 3000;
  bool CompareBlobs = true;
  bool IgnoreSyncErrors = false;
  // Time literals of whole milliseconds in three digits; the stored fraction is written either way.
  bool IncludeMilliseconds = false;
  bool IncludeOldValues = false;
  // The CONNECT line of the script carries the password; off, the user gives it when the script runs.
  bool IncludePassword = false;
  bool NoConnect = false;
  bool ProcessDELETEs = true;
  bool ProcessINSERTs = true;
  bool ProcessUPDATEs = true;
  // 0 no limit; above 0 statements, below 0 megabytes waiting for the online worker.
  int QueueLimit = 0;
  bool SeparateDeletes = true;
  bool SyncOnline = false;
  // 0 primary keys only; 1 a system table may use its first UNIQUE constraint; 2 any table may.
  int UniqueKeyMode = 0;
  bool UpdateAllColumns = false;
  bool UseBlocks = false;
  bool UseHashFunc = false;
  std::string HashFunction;
  bool UseUpdateOrInsert = false;

  // HashFunction, or "hash(%FIELD_NAME%)" when it is blank.
  std::string GetHashFunction() const;
  // The template with every %FIELD_NAME% (any case) replaced by the field; a template without the
  // placeholder is called on the field: MD5 gives MD5(PHOTO).
  std::string HashExpression(std::string_view field) const;
};

}  // namespace qvs
