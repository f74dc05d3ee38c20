#pragma once

#include <string>

#include "dbcomparer/options/option_types.h"
#include "dbcomparer/options/server_version.h"

namespace dbc {

struct TConnectionOptions {
  std::string DatabaseName;
  std::string UserName;
  std::string Password;
  std::string RoleName;
  int Port = 0;
  std::string HostName;
  bool UseWindowsAuthentication = false;
  std::string ConnectionString;
  TDBCProtocol Protocol = TDBCProtocol::ptTCP;
  std::string ClientLibrary;

  void Reset();
};

class TIBCompareOptions {
 public:
  bool DbCharsetCompare = false;
  bool FldCharsetCompare = false;
  TUpdateDescriptionType UpdateDescriptionMode = TUpdateDescriptionType::udSysTables;
  bool ModifySystemTables = false;
  bool GenerateCOMMIT = false;
  bool UseRECONNECT = true;
  bool AllowDataTypeConversion = false;
  bool UpdateFieldPosition = true;
  bool ExtractOnlyComparedObjects = true;
  bool IgnoreQVSObjects = true;
  std::string ConnectionCharset;
  bool AlterViews = false;
  bool NoConnect = false;

  // Copies the comparison switches; UseRECONNECT, ConnectionCharset, AlterViews and NoConnect stay
  // those of the receiver.
  void Assign(const TIBCompareOptions& source);
  // Leaves ModifySystemTables, GenerateCOMMIT, AllowDataTypeConversion and ConnectionCharset alone.
  void Reset();
};

// Facts about the attached database, filled by the connection.
struct TIBDatabaseOptions {
  std::string ServerVersion;
  std::string ServerVersion2;
  int ODSMajorVersion = 0;
  int ODSMinorVersion = 0;
  int PageSize = 0;
  bool ForcedWrites = false;
  int SweepInterval = 0;
  bool ReadOnly = false;
  int CachePages = 0;
  int ImplementationNo = 0;
  int ImplementationClass = 0;
  int DBSQLDialect = 0;

  void Reset() { *this = TIBDatabaseOptions{}; }
};

class TIBServerOptions {
 public:
  TIBSQLServerVersionType SQLServerVersion = TIBSQLServerVersionType::st_FireBird_15;
  int SQLDialect = 3;
  TIBCompareOptions IBCompareOptions;
  TIBDatabaseOptions DatabaseOptions;
  // The connection character set this side's texts were read in.
  std::string TextCharset;

  const std::string& DBCharSet() const { return db_charset_; }
  int CharsetID() const { return charset_id_; }
  // Stored upper-cased; an unknown name keeps the previous id.
  void SetDBCharSet(std::string_view name);

  void Assign(const TIBServerOptions& source);
  // The version stays.
  void Reset();

  // The character set the script connects with: the database's, else the one this side's texts
  // were read in, so that a database without one gets its texts back unchanged.
  std::string SetNamesCharset() const;
  std::string GetSetNamesStatement() const;
  std::string GetDialectStatement() const;
  // The password is never written: the script would otherwise keep it in clear.
  std::string GetConnectStatement(const TConnectionOptions& connection) const;
  std::string GetServerInfoComment() const;
  bool IsDialect3Capable() const;

  bool IsFirebird3Up() const { return dbc::IsFirebird3Up(SQLServerVersion); }
  bool IsBeforeFirebird3() const { return dbc::IsBeforeFirebird3(SQLServerVersion); }
  bool IsFirebird2Up() const { return dbc::IsFirebird2Up(SQLServerVersion); }
  bool IsFirebird25Up() const { return dbc::IsFirebird25Up(SQLServerVersion); }
  bool IsAfterInterBase6() const { return dbc::IsAfterInterBase6(SQLServerVersion); }

 private:
  std::string db_charset_;
  int charset_id_ = 0;
};

// The owners publish different subsets of the same settings.
class TIBComparerOptions : public TIBServerOptions {};
class TIBSQLExecOptions : public TIBServerOptions {};
class TIBEngineOptions : public TIBServerOptions {};

struct TScriptOptions {
  bool GenerateScript = true;
  bool Connect = true;
  bool SQLDialect = true;
  bool DBCharSet = true;
  bool LocalSQL = false;
  std::string FloatFormat;
  std::string DateFormat;
  std::string TimeFormat;
  std::string DateTimeFormat;
};

}  // namespace dbc
