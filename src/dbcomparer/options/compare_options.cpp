/*
 * Holds the copy and reset rules of the connection and comparison options, and turns the options
 * of one side into the opening statements and the server comment of a script. Statement builders
 * return an empty string when there is nothing to write, so callers have to test for that.
 */
#include "dbcomparer/options/compare_options.h"

#include "base/numbers/format.h"
#include "base/text/string_list.h"
#include "base/text/utf8.h"
#include "fb/charsets.h"

namespace dbc {

void TConnectionOptions::Reset() {
  *this = TConnectionOptions{};
  // A reset connection is local, while a newly constructed one starts with TCP.
  Protocol = TDBCProtocol::ptLocal;
}

void TIBCompareOptions::Assign(const TIBCompareOptions& source) {
  DbCharsetCompare = source.DbCharsetCompare;
  FldCharsetCompare = source.FldCharsetCompare;
  UpdateDescriptionMode = source.UpdateDescriptionMode;
  ModifySystemTables = source.ModifySystemTables;
  GenerateCOMMIT = source.GenerateCOMMIT;
  AllowDataTypeConversion = source.AllowDataTypeConversion;
  UpdateFieldPosition = source.UpdateFieldPosition;
  ExtractOnlyComparedObjects = source.ExtractOnlyComparedObjects;
  IgnoreQVSObjects = source.IgnoreQVSObjects;
}

void TIBCompareOptions::Reset() {
  DbCharsetCompare = false;
  FldCharsetCompare = false;
  UpdateDescriptionMode = TUpdateDescriptionType::udSysTables;
  UseRECONNECT = true;
  UpdateFieldPosition = true;
  ExtractOnlyComparedObjects = true;
  IgnoreQVSObjects = true;
  AlterViews = false;
  NoConnect = false;
}

void TIBServerOptions::SetDBCharSet(std::string_view name) {
  db_charset_ = base::Utf8UpperCase(name);
  if (const auto* charset = fb::FindCharset(db_charset_)) {
    charset_id_ = charset->id;
  }
}

void TIBServerOptions::Assign(const TIBServerOptions& source) {
  SQLServerVersion = source.SQLServerVersion;
  SQLDialect = source.SQLDialect;
  SetDBCharSet(source.db_charset_);
  TextCharset = source.TextCharset;
  IBCompareOptions.Assign(source.IBCompareOptions);
  DatabaseOptions = source.DatabaseOptions;
}

void TIBServerOptions::Reset() {
  SQLDialect = 3;
  db_charset_.clear();
  TextCharset.clear();
  DatabaseOptions.Reset();
  IBCompareOptions.Reset();
}

std::string TIBServerOptions::SetNamesCharset() const {
  // NONE counts as no character set, just like an empty name.
  const auto named = [](const std::string& charset) { return !charset.empty() && charset != "NONE"; };
  if (named(db_charset_)) {
    return db_charset_;
  }
  // TextCharset is a public field in any letter case, unlike db_charset_, which its setter folds.
  // With NONE for the database and "win1251" here, the result is WIN1251.
  const std::string text_charset = base::Utf8UpperCase(TextCharset);
  return named(text_charset) ? text_charset : std::string();
}

std::string TIBServerOptions::GetSetNamesStatement() const {
  const std::string charset = SetNamesCharset();
  return charset.empty() ? std::string() : "SET NAMES " + charset;
}

std::string TIBServerOptions::GetDialectStatement() const {
  return SQLDialect == 3 ? "SET SQL DIALECT 3" : "";
}

std::string TIBServerOptions::GetConnectStatement(const TConnectionOptions& connection) const {
  // USER and ROLE mean nothing without a database, so no partial statement is written.
  if (connection.DatabaseName.empty()) {
    return {};
  }
  std::string text = "CONNECT " + base::QuotedStr(connection.DatabaseName, '\'');
  if (!connection.UserName.empty()) {
    text += " USER " + base::QuotedStr(connection.UserName, '\'');
  }
  if (!connection.RoleName.empty()) {
    text += " ROLE " + base::QuotedStr(connection.RoleName, '\'');
  }
  return text;
}

std::string TIBServerOptions::GetServerInfoComment() const {
  const TIBDatabaseOptions& db = DatabaseOptions;
  std::string text;
  if (!db.ServerVersion.empty()) {
    text += "   Server version: " + db.ServerVersion + " \r\n";
  }
  if (db.ODSMajorVersion > 0) {
    // The product is widened first because pages times page size can exceed an int: 262144 pages
    // of 16384 bytes make 4294967296 bytes, or 4194304 Kb.
    const long long kb = static_cast<long long>(db.CachePages) * db.PageSize / 1024;
    text += base::Format(
        "   SQLDialect: %d. ODS: %d.%d. Forced writes: %s. Sweep interval: %d.\r\n   Page size: %d. Cache "
        "pages: %d (%d Kb). Read-only: %s. ",
        db.DBSQLDialect, db.ODSMajorVersion, db.ODSMinorVersion,
        std::string_view(db.ForcedWrites ? "On" : "Off"), db.SweepInterval, db.PageSize, db.CachePages, kb,
        std::string_view(db.ReadOnly ? "True" : "False"));
  }
  if (text.empty()) {
    return text;
  }
  // Either part starts with three spaces; two give way to the comment opener, so the text lines up
  // and one space remains.
  return "/*" + text.substr(2) + "*/";
}

bool TIBServerOptions::IsDialect3Capable() const {
  // Either fact is enough, the attached database's ODS or the chosen version. The second test
  // relies on the declaration order of the version enum.
  return DatabaseOptions.ODSMajorVersion > 9 || SQLServerVersion > TIBSQLServerVersionType::st_InterBase_5x;
}

}  // namespace dbc
