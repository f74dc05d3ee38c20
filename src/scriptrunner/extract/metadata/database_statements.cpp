// The statements that end the script header, and the values several writers read.
#include "base/string_convert.h"
#include "dbcomparer/engine/connection.h"
#include "fb/attachment.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/sql_quoting.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

struct Login {
  std::string user;
  std::string password;
};

// The password stays empty unless the caller asks for it, and also when the connection parameters
// hold none. WriteCreateDatabase and WriteConnect both drop the PASSWORD clause for an empty
// value, so one test covers both cases.
Login LoginOf(const fb::Attachment& database, bool with_password) {
  const fb::ConnectionParams& params = database.params();
  return {DequoteAny(params.UserName()), with_password ? params.Get("password").value_or("") : std::string()};
}

}  // namespace

void TpFIBExtract::WriteCreateDatabase() {
  const Login login = LoginOf(*database_, Options.Has(TExtractOption::eopIncludePassword));
  // Names and the password are quoted as literals: a quote inside them would end the statement.
  std::string text = "CREATE DATABASE " + QuoteSQLString(database_->database());
  // User, password and character set each leave out their clause when empty, since the keyword
  // without a value would be a syntax error.
  if (!login.user.empty()) {
    text += "\r\nUSER " + QuoteSQLString(login.user);
  }
  if (!login.password.empty()) {
    text += " PASSWORD " + QuoteSQLString(login.password);
  }
  text += "\r\nPAGE_SIZE " + std::to_string(database_->Info().page_size);
  if (!DefaultCharset().empty()) {
    text += "\r\nDEFAULT CHARACTER SET " + DefaultCharset();
    // COLLATION qualifies DEFAULT CHARACTER SET and cannot stand alone, so it is tested inside
    // that branch.
    if ((ServerFeatures() & kFeatureOds112) != 0 && !DefaultCollation().empty()) {
      text += " COLLATION " + DefaultCollation();
    }
  }
  Write(text + ";\r\n\r\n");
  // The lines are gathered first, so that a database without secondary files gets no empty comment
  // block.
  std::string files;
  ForEachCatalogRow(
      *connection_,
      "SELECT RDB$FILE_NAME, RDB$FILE_START, RDB$FILE_LENGTH FROM RDB$FILES WHERE RDB$FILE_FLAGS = 0 "
      "ORDER BY RDB$FILE_SEQUENCE",
      [&](const dbc::Row& row) {
        files += "ALTER DATABASE ADD FILE " + QuoteSQLString(row.Text("RDB$FILE_NAME"));
        // A length or start of zero leaves its clause out: length 0 with start 10001 gives just
        // STARTING AT PAGE 10001.
        if (const std::int64_t length = row.Int("RDB$FILE_LENGTH"); length > 0) {
          files += " LENGTH " + std::to_string(length);
        }
        if (const std::int64_t start = row.Int("RDB$FILE_START"); start > 0) {
          files += " STARTING AT PAGE " + std::to_string(start);
        }
        files += ";\r\n";
      });
  if (!files.empty()) {
    // The block comment keeps the script from running these statements; they are there to be read.
    Write("/* Secondary database files\r\n" + files + "*/\r\n\r\n");
  }
}

void TpFIBExtract::WriteConnect() {
  const Login login = LoginOf(*database_, Options.Has(TExtractOption::eopIncludePassword));
  std::string text = "CONNECT " + QuoteSQLString(database_->database());
  if (!login.user.empty()) {
    text += " USER " + QuoteSQLString(login.user);
  }
  if (!login.password.empty()) {
    text += " PASSWORD " + QuoteSQLString(login.password);
  }
  Write(text + ";\r\n\r\n");
}

// A gen_id step of 0 reads the generator without advancing it. The name is put into the text
// because SQL takes no parameter for an identifier. The result stays 0 if no row comes back.
std::int64_t TpFIBExtract::GetGeneratorValue(const std::string& name) {
  std::int64_t value = 0;
  ForEachCatalogRow(*connection_, "select gen_id(" + FormatName(name) + ", 0) as VAL from rdb$database",
                    [&](const dbc::Row& row) {
                      // Outside dialect 3 the low 32 bits are kept: 4294967301, which is 2^32 + 5,
                      // becomes 5.
                      const std::int64_t read = row.Int("VAL");
                      // A dialect 1 database hands out 32-bit values.
                      value = sql_dialect_ == 3 ? read
                                                : static_cast<std::int64_t>(static_cast<std::int32_t>(read));
                    });
  return value;
}

// Gives one pair of bounds per dimension, in dimension order: [1:3, 0:9] becomes {1, 3}, {0, 9}. A
// field without dimensions gives an empty vector.
std::vector<std::pair<int, int>> TpFIBExtract::ArrayDimensions(const std::string& field_source) {
  std::vector<std::pair<int, int>> dimensions;
  ForEachCatalogRow(*connection_,
                    "SELECT RDB$LOWER_BOUND, RDB$UPPER_BOUND FROM RDB$FIELD_DIMENSIONS\r\nWHERE "
                    "RDB$FIELD_NAME = :NAME\r\nORDER BY "
                    "RDB$DIMENSION",
                    [&](const dbc::Row& row) {
                      dimensions.emplace_back(static_cast<int>(row.Int("RDB$LOWER_BOUND")),
                                              static_cast<int>(row.Int("RDB$UPPER_BOUND")));
                    },
                    {{"NAME", fb::Value(field_source)}});
  return dimensions;
}

}  // namespace qvs
