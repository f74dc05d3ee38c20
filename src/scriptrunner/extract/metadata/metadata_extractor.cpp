/*
 * Drives the extraction of a database's metadata, and optionally its data, into an SQL script held
 * in files or in a list of strings. Both entry points prepare the writer and then share one run,
 * which reads the server details, opens a catalog connection, loads a model of the schema and
 * calls the section writers in an order that lets the script execute. The name lists select what
 * is written, while the model and the options shape the statements. Catalog details the model
 * reader leaves out are added to the model before any section is written.
 */
#include "scriptrunner/extract/metadata/metadata_extractor.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "base/text/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/extract/ib_db_extract.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/options/reserved_words.h"
#include "fb/attachment.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/model_objects.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// Case-insensitive order, as the name lists are sorted before each section.
bool NameLess(const std::string& left, const std::string& right) {
  // Names equal apart from case are ordered by their exact spelling, so two different names never
  // compare as equal: "ABC" comes before "abc".
  const std::string a = base::AsciiUpper(left);
  const std::string b = base::AsciiUpper(right);
  return a != b ? a < b : left < right;
}

// Any code without a case of its own is modelled as Firebird 3.0.
dbc::TIBSQLServerVersionType ModelVersion(ServerCode code) {
  using enum dbc::TIBSQLServerVersionType;
  switch (code) {
    case ServerCode::kFB20:
      return st_Firebird_20;
    case ServerCode::kFB21:
      return st_Firebird_21;
    case ServerCode::kFB25:
      return st_Firebird_25;
    case ServerCode::kFB40:
      return st_Firebird_40;
    default:
      return st_Firebird_30;
  }
}

}  // namespace

TpFIBExtract::TpFIBExtract() : connection_(std::make_unique<dbc::TDBCConnectionFb>()) {}

TpFIBExtract::~TpFIBExtract() = default;

// Setting the same attachment again changes nothing and keeps the server details already read. For
// another one the connection is closed before it is repointed, and the cached details are dropped
// so that the next run reads them from the new database.
void TpFIBExtract::SetDatabase(fb::Attachment* database) {
  if (database == database_) {
    return;
  }
  database_ = database;
  connection_->SetConnected(false);
  connection_->SetDatabase(database);
  server_.reset();
}

// Derives the blob file from the script file by exchanging the extension: "out/db.sql" gives
// "out/db.lob", and "db" gives "db.lob". An empty name leaves the blob name empty too instead of
// turning it into a bare ".lob".
void TpFIBExtract::SetFileName(const std::string& name) {
  file_name_ = name;
  const std::filesystem::path path(name);
  std::string rest =
      path.has_extension() ? name.substr(0, name.size() - path.extension().string().size()) : name;
  blob_file_name_ = base::Trim(rest).empty() ? rest : rest + ".lob";
}

// Ends a non-empty folder with a separator so that file names can simply be appended: "out"
// becomes "out/", while one ending in either kind of slash is kept. An empty folder stays empty
// and does not turn into the root.
void TpFIBExtract::SetOutputFolder(const std::string& folder) {
  output_folder_ = base::Trim(folder);
  if (!output_folder_.empty() && output_folder_.back() != '/' && output_folder_.back() != '\\') {
    output_folder_ += '/';
  }
}

void TpFIBExtract::SetDateFormat(const std::string& format) {
  date_format_ = base::Trim(format);
}

void TpFIBExtract::SetDateTimeFormat(const std::string& format) {
  date_time_format_ = base::Trim(format);
}

// The dialect is passed on only while a database is connected; without one, the check for reserved
// words assumes dialect 3.
std::string TpFIBExtract::FormatName(const std::string& name) const {
  std::optional<int> dialect;
  if (database_ != nullptr && database_->IsConnected()) {
    dialect = sql_dialect_;
  }
  const bool always = OptionsEx.Has(TExtractOptionEx::eoxAlwaysQuoteIdentifiers);
  // A word the server reserves must be quoted whatever the keyword list holds, or the script fails.
  if (!always && dialect.value_or(3) == 3 && !name.empty() &&
      dbc::IsReservedWord(name, ModelVersion(ServerVersion())) != dbc::kIdentKind) {
    return QuoteIdentifier(name);
  }
  return FormatIdentifier(name, dialect, KeyWords, always);
}

std::string TpFIBExtract::NextBlobFileName() const {
  return NumberedFileName(blob_file_name_, SeparateFiles);
}

// Empty until ReadServerInfo has run, which is not the same as the character set called NONE. The
// static string gives the returned reference something to refer to in that case.
const std::string& TpFIBExtract::DefaultCharset() const {
  static const std::string kNone;
  return server_ ? server_->charset : kNone;
}

const std::string& TpFIBExtract::DefaultCollation() const {
  static const std::string kNone;
  return server_ ? server_->collation : kNone;
}

// Works once per database: later calls return at once until SetDatabase drops the cached details.
// Throws when no connected database is set, so the code after it can rely on both the dialect and
// the server version.
void TpFIBExtract::ReadServerInfo() {
  if (server_) {
    return;
  }
  if (database_ == nullptr || !database_->IsConnected()) {
    throw std::runtime_error("The extractor has no connected database.");
  }
  sql_dialect_ = database_->Info().sql_dialect;
  // A database that reports no dialect is treated as dialect 1.
  if (sql_dialect_ == 0) {
    sql_dialect_ = 1;
  }
  GetServerVersionInfo(*database_, server_);
}

void TpFIBExtract::Extract() {
  if (!SeparateFiles && !VCSFiles && file_name_.empty()) {
    // Without a file the script would go nowhere and the run would still look successful.
    throw std::runtime_error("The extractor has no output file name.");
  }
  // The reset comes first, since the settings below belong to this run and must not mix with those
  // of an earlier one.
  output_.Writer().Reset();
  output_.Writer().SetOutputFolder(output_folder_);
  output_.Writer().SetSeparateFiles(SeparateFiles);
  output_.Writer().SetUseBlocks(OptionsEx.Has(TExtractOptionEx::eoxUseBlocks));
  output_.Writer().SetCommitBlocks(OptionsEx.Has(TExtractOptionEx::eoxCommitBlocks));
  output_.Writer().SetMode(TSQLScriptDataWriter::Mode::Files);
  // A negative limit is raised to 0 before the conversion; as an unsigned 16-bit number, -1 would
  // otherwise become 65535.
  output_.Writer().SetSizeLimit(static_cast<std::uint16_t>(std::max(MaxFileSize, 0)));
  try {
    // In VCS mode no script file is opened here, as the text goes to a file for each object.
    if (SeparateFiles) {
      output_.Writer().OpenFile("_qvs$start_.sql", false);
    } else if (!VCSFiles) {
      output_.Writer().OpenFile(file_name_, false);
    }
    Run();
  } catch (...) {
    data_.CloseBlobFile();
    // Closing may fail as well, for instance on a full disk. That second error is swallowed so
    // that the rethrow below passes on the cause.
    try {
      output_.Writer().CloseFile();
    } catch (...) {
      // the first error is the one to report
    }
    throw;
  }
  // Closing stands outside the try block, so an error while the last text is flushed still reaches
  // the caller.
  output_.Writer().CloseFile();
  data_.CloseBlobFile();
  // Run files are needed only when the script is spread over several files: by choice, or because
  // the size limit split it into at least two.
  if (SeparateFiles || (MaxFileSize > 0 && output_.Writer().FileList.size() >= 2)) {
    frame_.WriteRunFiles();
  }
}

// Same run as Extract, but without a file name: the writer fills the caller's list. The writer
// holds only a pointer to that list, so it is reset on success and on failure alike; otherwise it
// would outlive the list.
void TpFIBExtract::ExtractToStrings(std::vector<std::string>& list) {
  output_.Writer().Reset();
  output_.Writer().SetMode(TSQLScriptDataWriter::Mode::List);
  output_.Writer().SetTargetList(&list);
  try {
    Run();
    output_.Writer().CloseFile();
    data_.CloseBlobFile();
  } catch (...) {
    data_.CloseBlobFile();
    output_.Writer().SetTargetList(nullptr);
    throw;
  }
  output_.Writer().SetTargetList(nullptr);
}

void TpFIBExtract::Run() {
  // Comes before the connection is opened, because it throws when there is no database and the
  // header already depends on the server details.
  ReadServerInfo();
  // The catalog is read in a transaction of the extractor's own, ended with the run so that it holds
  // no metadata locks on the caller's connection afterwards.
  connection_->SetConnected(true);
  try {
    frame_.WriteHeader();
    ExtractAll();
  } catch (...) {
    // The connection is closed on both ways out, or a failed run would leave its transaction open.
    connection_->SetConnected(false);
    throw;
  }
  connection_->SetConnected(false);
}

// The order of the sections follows what each statement needs to find in the new database. Moving
// one can make the script fail even though its text stays the same.
void TpFIBExtract::ExtractAll() {
  using enum TExtractObject;
  // State left by an earlier run is cleared first: the terminator, the trigger statements held
  // back, the schema section's state and the count of statements since the last commit.
  output_.ResetTerminator();
  triggers_.Reset();
  schema_.Reset();
  output_.Writer().StatementsSinceCommit = 0;
  FillObjectLists();
  LoadModel();
  // A recreation script starts from the views alone; that section fetches triggers, procedures,
  // constraints, descriptions and privileges by itself.
  if (Options.Has(TExtractOption::eopRecreateScript)) {
    ExtractObjects(eoView);
    return;
  }
  // For procedures and functions this pass writes only headers. Tables and views can then refer to
  // them, although their bodies, which may in turn use any table or view, come much later.
  for (const TExtractObject kind : {eoUDF, eoCollation, eoDomain, eoGenerator, eoException, eoProcedure,
                                    eoFunction, eoPackageHeader, eoTable, eoView}) {
    ExtractObjects(kind);
  }
  // Computed columns not claimed by any view are written now, at the latest possible point before
  // the data.
  schema_.WriteComputedFields({});
  // Data comes before constraints, indices and triggers: rows can be loaded in any order without
  // breaking a foreign key, and no trigger fires for them.
  if (Options.Has(TExtractOption::eopExtractData)) {
    ExtractObjects(eoData);
  }
  if (output_.Writer().GetMode() == TSQLScriptDataWriter::Mode::Files && SeparateFiles) {
    output_.Writer().OpenFile("_qvs$finish_.sql", false);
  }
  if (Options.Has(TExtractOption::eopSetGenerators)) {
    schema_.WriteIdentityRestarts();
  }
  schema_.WriteDeferredDomainChecks();
  // Unique and primary keys precede foreign keys, which can only refer to a key that already
  // exists.
  for (const TExtractObject kind : {eoCheck, eoUnique, eoPrimaryKey, eoForeignKey, eoIndex, eoTrigger}) {
    ExtractObjects(kind);
  }
  routines_.ExtractRoutineBodies(eoProcedure);
  routines_.ExtractRoutineBodies(eoFunction);
  routines_.ExtractPackageHeadersAgain();
  routines_.ExtractPackageBodies();
  ExtractObjects(eoRole);
  if (Options.Has(TExtractOption::eopExtractDescriptions)) {
    descriptions_.ExtractAllDescriptions();
  }
  // This commit ends the updates made to the descriptions. In VCS mode there is no common script
  // to put it in.
  if (Options.Has(TExtractOption::eopDescAsUpdate) && !VCSFiles) {
    output_.Write(output_.CommitWorkText() + "\r\n\r\n");
  }
  if (Options.Has(TExtractOption::eopExtractPrivileges)) {
    privileges_.ExtractPrivileges();
  }
  // The feature bit for packages serves here as the mark of a server version that knows DDL
  // privileges.
  if (OptionsEx.Has(TExtractOptionEx::eoxExtractDDLPrivileges) &&
      (ServerFeatures() & kFeaturePackages) != 0) {
    privileges_.ExtractDDLPrivileges();
  }
  // Must stay last: an active DDL or database trigger could otherwise react to the rest of the
  // script.
  if (OptionsEx.Has(TExtractOptionEx::eoxDelayedTriggerActivation)) {
    triggers_.WriteDelayedActivation();
  }
}

// An empty list produces neither events nor output. Otherwise the names are sorted, the caller is
// notified, the section is written and the caller is notified again. If the writer throws, the
// second notification does not happen.
void TpFIBExtract::ExtractObjects(TExtractObject kind) {
  std::vector<std::string>* const list = NameList(kind);
  if (list == nullptr || list->empty()) {
    return;
  }
  // Data keeps the order of its list. For views the sort is only a starting point, since
  // OrderedViews rearranges them by dependency.
  if (kind != TExtractObject::eoData) {
    std::stable_sort(list->begin(), list->end(), NameLess);
  }
  Notify(OnBeforeExtractObjects, kind, {});
  RunWriter(kind);
  Notify(OnAfterExtractObjects, kind, {});
}

// The four constraint kinds share one writer, as do procedures and functions, and each learns from
// its argument which kind to write. Kinds without a case, such as package bodies, are written by
// direct calls in ExtractAll or not at all.
void TpFIBExtract::RunWriter(TExtractObject kind) {
  using enum TExtractObject;
  switch (kind) {
    case eoDomain:
      return schema_.ExtractDomains();
    case eoGenerator:
      return schema_.ExtractGenerators();
    case eoException:
      return schema_.ExtractExceptions();
    case eoUDF:
      return schema_.ExtractUDFs();
    case eoRole:
      return schema_.ExtractRoles();
    case eoCollation:
      return schema_.ExtractCollations();
    case eoTable:
      return schema_.ExtractTables();
    case eoView:
      return schema_.ExtractViews();
    case eoCheck:
    case eoUnique:
    case eoPrimaryKey:
    case eoForeignKey:
      return schema_.ExtractConstraints(kind);
    case eoIndex:
      return schema_.ExtractIndices();
    case eoProcedure:
    case eoFunction:
      return routines_.ExtractRoutineHeaders(kind);
    case eoPackageHeader:
      return routines_.ExtractPackageHeaders();
    case eoTrigger:
      return triggers_.ExtractTriggers(false);
    case eoData:
      return data_.ExtractData();
    default:
      return;
  }
}

// Replaces the whole model, so pointers into the previous one become invalid. The reader fills it
// first, and the details added afterwards find their objects by name.
void TpFIBExtract::LoadModel() {
  structure_ = std::make_unique<dbc::TDBStructure>();
  dbc::TObjs& objects = structure_->Container();
  objects.ServerOptions.SQLServerVersion = ModelVersion(ServerVersion());
  objects.ServerOptions.IBCompareOptions.IgnoreQVSObjects = false;
  objects.ServerOptions.IBCompareOptions.FldCharsetCompare = true;
  using enum dbc::TCmpObjType;
  dbc::TIBDBExtract reader;
  reader.SetDBCConnection(connection_.get());
  reader.SetDBStructure(structure_.get());
  // The queries after the reader has finished go through the same connection, so it has to stay
  // open.
  reader.KeepConnected = true;
  reader.ShowFullLog = false;
  reader.OnLogNextLine = [](const std::string&) {};
  std::string errors;
  reader.OnErrorMessage = [&](const std::string& text) { errors += (errors.empty() ? "" : "\n") + text; };
  reader.CompareObjects = dbc::CmpObjBit(coDomain) | dbc::CmpObjBit(coGenerator) |
                          dbc::CmpObjBit(coException) | dbc::CmpObjBit(coTable) | dbc::CmpObjBit(coView) |
                          dbc::CmpObjBit(coIndex) | dbc::CmpObjBit(coRole) | dbc::CmpObjBit(coUDF) |
                          dbc::CmpObjBit(coPrimaryKey) | dbc::CmpObjBit(coForeignKey) |
                          dbc::CmpObjBit(coUnique) | dbc::CmpObjBit(coCheck) | dbc::CmpObjBit(coCollation);
  // One reported error is enough to stop, even when the reader itself claims success: a script
  // from an incomplete model would silently lack objects.
  if (!reader.ExtractDatabase() || !errors.empty()) {
    throw std::runtime_error("Reading the metadata failed: " + errors);
  }
  // Both lists are rebuilt for each run. They must be filled before KeepStoredDefaultBytes, which
  // looks up character set names by their id.
  default_collations_.clear();
  charset_names_.clear();
  ForEachCatalogRow(*connection_,
                    "select RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, RDB$DEFAULT_COLLATE_NAME from "
                    "RDB$CHARACTER_SETS",
                    [&](const dbc::Row& row) {
                      default_collations_.emplace_back(row.Text("RDB$CHARACTER_SET_NAME"),
                                                       row.Text("RDB$DEFAULT_COLLATE_NAME"));
                      charset_names_[static_cast<int>(row.Int("RDB$CHARACTER_SET_ID"))] =
                          row.Text("RDB$CHARACTER_SET_NAME");
                    });
  CompleteModel();
  KeepStoredDefaultBytes();
  objects.PutCollationBasesFirst();
}

void TpFIBExtract::CompleteModel() {
  dbc::TObjs& objects = structure_->Container();
  for (dbc::TCollateData* collation : ObjectsOf<dbc::TCollateData>(objects, dbc::ObjKind::Collation)) {
    // A base collation that the catalog does not list is taken as external. The query returns a
    // row only if the name exists, so the flag starts as false.
    bool base_exists = false;
    ForEachCatalogRow(*connection_, "select 1 as ONE from RDB$COLLATIONS where RDB$COLLATION_NAME = :NAME",
                      [&](const dbc::Row&) { base_exists = true; },
                      {{"NAME", fb::Value(collation->BaseCollation)}});
    collation->BaseIsExternal = !base_exists;
  }
  // Older servers kept a column's default on its system domain.
  std::map<std::string, std::string> system_defaults;
  ForEachCatalogRow(
      *connection_,
      "select RDB$FIELD_NAME, RDB$DEFAULT_SOURCE from RDB$FIELDS where RDB$FIELD_NAME starting with "
      "'RDB$' and RDB$DEFAULT_SOURCE is not null",
      [&](const dbc::Row& row) {
        system_defaults[row.Text("RDB$FIELD_NAME")] = row.Text("RDB$DEFAULT_SOURCE");
      });
  // Each identity column's own generator: its start value and step.
  std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, std::int64_t>> identities;
  // Identity columns arrived in the same server version as packages. On an older one the query
  // would fail, as the catalog columns it names do not exist.
  if ((ServerFeatures() & kFeaturePackages) != 0) {
    ForEachCatalogRow(
        *connection_,
        "select RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, G.RDB$INITIAL_VALUE, G.RDB$GENERATOR_INCREMENT "
        "from RDB$RELATION_FIELDS RF join RDB$GENERATORS G on G.RDB$GENERATOR_NAME = "
        "RF.RDB$GENERATOR_NAME where RF.RDB$IDENTITY_TYPE is not null",
        [&](const dbc::Row& row) {
          identities[{row.Text("RDB$RELATION_NAME"), row.Text("RDB$FIELD_NAME")}] = {
              row.Int("RDB$INITIAL_VALUE"), row.Int("RDB$GENERATOR_INCREMENT")};
        });
  }
  // The character sets of computed texts, which the model clears.
  std::map<std::pair<std::string, std::string>, std::string> computed_charsets;
  ForEachCatalogRow(
      *connection_,
      "select RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, CS.RDB$CHARACTER_SET_NAME from RDB$RELATION_FIELDS RF "
      "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE join RDB$CHARACTER_SETS CS on "
      "CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID where F.RDB$COMPUTED_SOURCE is not null and "
      "(F.RDB$FIELD_TYPE in (14, 37, 40) or (F.RDB$FIELD_TYPE = 261 and F.RDB$FIELD_SUB_TYPE = 1))",
      [&](const dbc::Row& row) {
        computed_charsets[{row.Text("RDB$RELATION_NAME"), row.Text("RDB$FIELD_NAME")}] =
            row.Text("RDB$CHARACTER_SET_NAME");
      });
  for (dbc::TTblData* table : ObjectsOf<dbc::TTblData>(objects, dbc::ObjKind::Table)) {
    for (const auto& column : table->Fields) {
      // Found by table and column name together, as the same column name may occur in many tables.
      if (const auto found = computed_charsets.find({table->Name, column->Name});
          found != computed_charsets.end()) {
        column->ComputedCharsetName = found->second;
      }
      // This lookup uses AltCaption instead of the column's name, because the map is keyed by the
      // names of system domains. A column based on a domain of the user's finds nothing here.
      if (const auto found = system_defaults.find(column->AltCaption); found != system_defaults.end()) {
        column->SystemDefaultSource = found->second;
      }
      if (const auto found = identities.find({table->Name, column->Name}); found != identities.end()) {
        // The pair holds the start value first and the step second, in the order the query stored
        // them.
        std::tie(column->IdentityStart, column->IdentityStep) = found->second;
      }
    }
  }
}

namespace {

// The string literal of a default's BLR (blr_version5, blr_literal, blr_text or blr_text2): its
// character set id and bytes; nullopt for any other default.
std::optional<std::pair<int, std::string>> DefaultLiteral(std::string_view blr) {
  constexpr unsigned char kVersion5 = 5, kLiteral = 21, kText = 14, kText2 = 15;
  // The cast matters: where char is signed, a byte above 127 would turn negative and spoil the
  // length computed below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(blr[i]); };
  if (blr.size() < 5 || byte(0) != kVersion5 || byte(1) != kLiteral) {
    return std::nullopt;
  }
  // Position of the two length bytes. Plain text has them right after the type at 3; the second
  // form puts two bytes of text type in between, so they move to 5. The bytes 5, 21, 14, 3, 0,
  // 'a', 'b', 'c' thus give character set 0 and "abc".
  std::size_t at = 3;
  int charset = 0;
  if (byte(2) == kText2) {
    charset = byte(3);  // the low byte of the text type
    at = 5;
  } else if (byte(2) != kText) {
    return std::nullopt;
  }
  if (blr.size() < at + 2) {
    return std::nullopt;
  }
  // The length is stored low byte first: 44 and 1 make 44 + 256 = 300. A value that ends before
  // its announced length is rejected below, not shortened.
  const std::size_t length = byte(at) | (byte(at + 1) << 8);
  if (blr.size() < at + 2 + length) {
    return std::nullopt;
  }
  return std::pair{charset, std::string(blr.substr(at + 2, length))};
}

}  // namespace

// A script run under SET NAMES NONE hands its bytes over as they are: a text default read over
// UTF-8 would come back in UTF-8, not in the bytes the database stores. Its literal is written with
// those bytes, and with the character set it was given in.
bool TpFIBExtract::WritesRawText() const {
  // False as long as the server details have not been read, since the character set is then an
  // empty string. One of the two options must be on, too.
  return DefaultCharset() == "NONE" &&
         (Options.Has(TExtractOption::eopCreateDatabase) || Options.Has(TExtractOption::eopConnectDatabase));
}

std::optional<std::string> TpFIBExtract::StoredTextLiteral(const std::string& blr) const {
  if (!WritesRawText()) {
    return std::nullopt;
  }
  const auto literal = DefaultLiteral(blr);
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  // Plain ASCII has the same bytes in UTF-8, so the text from the model already fits. An empty
  // result tells the caller to leave that text in place.
  if (!literal || std::all_of(literal->second.begin(), literal->second.end(), ascii)) {
    return std::nullopt;
  }
  // The literal is prefixed with the name of its character set, as in _WIN1252 'text'. An id that
  // is not in the list, or that stands for NONE, gives a plain quoted literal.
  const auto charset = charset_names_.find(literal->first);
  const bool named = charset != charset_names_.end() && charset->second != "NONE";
  return (named ? "_" + charset->second + " " : std::string()) + QuoteSQLString(literal->second);
}

// Overrides the default clause of domains and columns whose literal has non-ASCII bytes; all
// others keep what the reader stored. Does nothing unless the script is to carry raw text.
void TpFIBExtract::KeepStoredDefaultBytes() {
  if (!WritesRawText()) {
    return;
  }
  const auto clause = [&](const std::string& blr) -> std::optional<std::string> {
    const auto literal = StoredTextLiteral(blr);
    return literal ? std::optional<std::string>("DEFAULT " + *literal) : std::nullopt;
  };
  dbc::TObjs& objects = structure_->Container();
  std::map<std::string, std::string> by_field;
  // Read with Raw because the value is binary BLR, not text. A missing system flag counts as 0, so
  // objects without one are treated as user objects.
  ForEachCatalogRow(
      *connection_,
      "select RDB$FIELD_NAME, RDB$DEFAULT_VALUE from RDB$FIELDS where RDB$DEFAULT_VALUE is not null "
      "and coalesce(RDB$SYSTEM_FLAG, 0) = 0",
      [&](const dbc::Row& row) { by_field[row.Text("RDB$FIELD_NAME")] = row.Raw("RDB$DEFAULT_VALUE"); });
  for (dbc::TDmnData* domain : ObjectsOf<dbc::TDmnData>(objects, dbc::ObjKind::Domain)) {
    if (const auto found = by_field.find(domain->Name); found != by_field.end()) {
      if (const auto written = clause(found->second)) {
        domain->Body->StoredDefaultClause = *written;
      }
    }
  }
  std::map<std::pair<std::string, std::string>, std::string> by_column;
  // A column may have a default of its own besides that of its domain, and the catalog stores it
  // in a different table, hence the second pass.
  ForEachCatalogRow(
      *connection_,
      "select RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$DEFAULT_VALUE from RDB$RELATION_FIELDS where "
      "RDB$DEFAULT_VALUE is not null and coalesce(RDB$SYSTEM_FLAG, 0) = 0",
      [&](const dbc::Row& row) {
        by_column[{row.Text("RDB$RELATION_NAME"), row.Text("RDB$FIELD_NAME")}] = row.Raw("RDB$DEFAULT_VALUE");
      });
  for (dbc::TTblData* table : ObjectsOf<dbc::TTblData>(objects, dbc::ObjKind::Table)) {
    for (const auto& column : table->Fields) {
      if (const auto found = by_column.find({table->Name, column->Name}); found != by_column.end()) {
        if (const auto written = clause(found->second)) {
          column->StoredDefaultClause = *written;
        }
      }
    }
  }
}

// Collects the current options and server details into one value for the statement builders. The
// terminator is taken at the moment of the call, so a caller that changes it needs a new style.
// The two functions inside capture this extractor and must not be called after it is gone.
dbc::DdlStyle TpFIBExtract::Style() const {
  dbc::DdlStyle style;
  style.extracted = true;
  style.terminator = output_.Terminator();
  style.name = [this](std::string_view name) { return FormatName(std::string(name)); };
  style.default_charset = DefaultCharset();
  style.always_charset = Options.Has(TExtractOption::eopAlwaysIncludeCharacterSet);
  style.always_collate = OptionsEx.Has(TExtractOptionEx::eoxIncludeCollate);
  style.default_collation = [this](const std::string& charset) { return DefaultCollationOf(charset); };
  style.dialect = sql_dialect_;
  style.sequence_words = Options.Has(TExtractOption::eopUseSequenceSyntax);
  style.identity_step = (ServerFeatures() & kFeatureSqlSecurity) != 0;
  style.system_defaults = Options.Has(TExtractOption::eopUseDomainDefault);
  style.decode_domains = DecodeDomains;
  style.binary_strings = ServerVersion() == ServerCode::kFB40;
  style.typed_parameters = (ServerFeatures() & kFeatureParameterMechanism) != 0;
  style.sql_security = (ServerFeatures() & kFeatureSqlSecurity) != 0;
  // Only a default: a section may set another verb in its own copy, as ExtractViews does.
  style.verb =
      OptionsEx.Has(TExtractOptionEx::eoxUseRecreate) ? dbc::DdlVerb::kRecreate : dbc::DdlVerb::kCreate;
  return style;
}

// A character set that is not in the list yields its own name, which follows the server's habit of
// naming a default collation after its character set, as with UTF8.
std::string TpFIBExtract::DefaultCollationOf(const std::string& charset) const {
  for (const auto& [name, collation] : default_collations_) {
    if (name == charset) {
      return collation;
    }
  }
  return charset;
}

// A step of 0 reads the generator without advancing it, so extraction leaves the source database
// unchanged. The name is formatted because it becomes part of the SQL text and cannot be passed as
// a parameter.
std::int64_t TpFIBExtract::GetGeneratorValue(const std::string& name) {
  std::int64_t value = 0;
  ForEachCatalogRow(*connection_, "select gen_id(" + FormatName(name) + ", 0) as VAL from rdb$database",
                    [&](const dbc::Row& row) {
                      // Outside dialect 3 only the low 32 bits are kept, with their sign:
                      // 4294967301 becomes 5.
                      const std::int64_t read = row.Int("VAL");
                      // A dialect 1 database hands out 32-bit values.
                      value = sql_dialect_ == 3 ? read
                                                : static_cast<std::int64_t>(static_cast<std::int32_t>(read));
                    });
  return value;
}

}  // namespace qvs
