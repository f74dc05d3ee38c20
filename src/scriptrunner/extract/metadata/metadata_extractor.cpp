#include "scriptrunner/extract/metadata/metadata_extractor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "base/ascii_case.h"
#include "base/date_serial.h"
#include "base/format_datetime.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/extract/ib_db_extract.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/options/reserved_words.h"
#include "fb/attachment.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/model_objects.h"
#include "scriptrunner/extract/sql_quoting.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

constexpr const char* kCrLf = "\r\n";

bool HasList(TExtractObject kind) {
  using enum TExtractObject;
  switch (kind) {
    case eoDomain:
    case eoTable:
    case eoView:
    case eoProcedure:
    case eoTrigger:
    case eoGenerator:
    case eoException:
    case eoUDF:
    case eoRole:
    case eoData:
    case eoPackage:
    case eoFunction:
    case eoCollation:
      return true;
    default:
      return false;
  }
}

// Case-insensitive order, as the name lists are sorted before each section.
bool NameLess(const std::string& left, const std::string& right) {
  const std::string a = base::AsciiUpper(left);
  const std::string b = base::AsciiUpper(right);
  return a != b ? a < b : left < right;
}

// The short date and time form of the system's format settings.
std::string NowText() {
  return base::DateTimeToStr(base::Now());
}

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

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

}  // namespace

TpFIBExtract::TpFIBExtract() : connection_(std::make_unique<dbc::TDBCConnectionFb>()) {}

TpFIBExtract::~TpFIBExtract() = default;

void TpFIBExtract::SetDatabase(fb::Attachment* database) {
  if (database == database_) {
    return;
  }
  database_ = database;
  connection_->SetConnected(false);
  connection_->SetDatabase(database);
  server_.reset();
}

void TpFIBExtract::SetFileName(const std::string& name) {
  file_name_ = name;
  const std::filesystem::path path(name);
  std::string rest =
      path.has_extension() ? name.substr(0, name.size() - path.extension().string().size()) : name;
  blob_file_name_ = base::Trim(rest).empty() ? rest : rest + ".lob";
}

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

const std::vector<std::string>* TpFIBExtract::NameList(TExtractObject kind) const {
  using enum TExtractObject;
  switch (kind) {
    case eoPrimaryKey:
    case eoForeignKey:
    case eoCheck:
    case eoIndex:
    case eoUnique:
      return &names_[static_cast<std::size_t>(eoTable)];
    case eoPackageHeader:
    case eoPackageBody:
      return &names_[static_cast<std::size_t>(eoPackage)];
    case eoCollation:
      return &names_[static_cast<std::size_t>(eoCollation)];
    default:
      return HasList(kind) ? &names_[static_cast<std::size_t>(kind)] : nullptr;
  }
}

std::vector<std::string>* TpFIBExtract::NameList(TExtractObject kind) {
  return const_cast<std::vector<std::string>*>(std::as_const(*this).NameList(kind));
}

void TpFIBExtract::SetExtractAll(TExtractObject kind, bool on) {
  if (HasList(kind)) {
    extract_all_[static_cast<std::size_t>(kind)] = on;
  }
}

void TpFIBExtract::AddObjectName(TExtractObject kind, const std::string& name) {
  if (HasList(kind)) {
    names_[static_cast<std::size_t>(kind)].push_back(name);
  }
}

void TpFIBExtract::ClearObjectNames(TExtractObject kind) {
  if (HasList(kind)) {
    names_[static_cast<std::size_t>(kind)].clear();
  }
}

bool TpFIBExtract::Selected(TExtractObject kind, const std::string& name) const {
  const std::vector<std::string>* const list = NameList(kind);
  return list != nullptr && IndexOfExact(*list, name) >= 0;
}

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

namespace {

std::string ValueAfterEquals(const std::vector<std::string>& lines, const std::string& table) {
  const std::string head = table + "=";
  for (const std::string& line : lines) {
    if (line.starts_with(head)) {
      return base::Trim(line.substr(head.size(), 10000));
    }
  }
  return {};
}

}  // namespace

std::string TExtractSettings::WhereClauseOf(const std::string& table) const {
  return ValueAfterEquals(WhereClauses, table);
}

std::string TExtractSettings::FieldListOf(const std::string& table) const {
  return ValueAfterEquals(DataTableFields, table);
}

std::string TpFIBExtract::NextBlobFileName() const {
  return NumberedFileName(blob_file_name_, SeparateFiles);
}

const std::string& TpFIBExtract::DefaultCharset() const {
  static const std::string kNone;
  return server_ ? server_->charset : kNone;
}

const std::string& TpFIBExtract::DefaultCollation() const {
  static const std::string kNone;
  return server_ ? server_->collation : kNone;
}

void TpFIBExtract::ReadServerInfo() {
  if (server_) {
    return;
  }
  if (database_ == nullptr || !database_->IsConnected()) {
    throw std::runtime_error("The extractor has no connected database.");
  }
  sql_dialect_ = database_->Info().sql_dialect;
  if (sql_dialect_ == 0) {
    sql_dialect_ = 1;
  }
  GetServerVersionInfo(*database_, server_);
}

void TpFIBExtract::DoProgress(int id, const std::string& text) const {
  if (OnProgress) {
    OnProgress(id, text);
  }
}

void TpFIBExtract::Notify(const NotifyEvent& event, TExtractObject kind, const std::string& name) const {
  if (event) {
    event(kind, name);
  }
}

void TpFIBExtract::Extract() {
  if (!SeparateFiles && !VCSFiles && file_name_.empty()) {
    // Without a file the script would go nowhere and the run would still look successful.
    throw std::runtime_error("The extractor has no output file name.");
  }
  writer_.Reset();
  writer_.SetOutputFolder(output_folder_);
  writer_.SetSeparateFiles(SeparateFiles);
  writer_.SetUseBlocks(OptionsEx.Has(TExtractOptionEx::eoxUseBlocks));
  writer_.SetCommitBlocks(OptionsEx.Has(TExtractOptionEx::eoxCommitBlocks));
  writer_.SetMode(TSQLScriptDataWriter::Mode::Files);
  writer_.SetSizeLimit(static_cast<std::uint16_t>(std::max(MaxFileSize, 0)));
  try {
    if (SeparateFiles) {
      writer_.OpenFile("_qvs$start_.sql", false);
    } else if (!VCSFiles) {
      writer_.OpenFile(file_name_, false);
    }
    Run();
  } catch (...) {
    data_.CloseBlobFile();
    try {
      writer_.CloseFile();
    } catch (...) {
      // the first error is the one to report
    }
    throw;
  }
  writer_.CloseFile();
  data_.CloseBlobFile();
  if (SeparateFiles || (MaxFileSize > 0 && writer_.FileList.size() >= 2)) {
    WriteRunFiles();
  }
}

void TpFIBExtract::ExtractToStrings(std::vector<std::string>& list) {
  writer_.Reset();
  writer_.SetMode(TSQLScriptDataWriter::Mode::List);
  writer_.SetTargetList(&list);
  try {
    Run();
    writer_.CloseFile();
    data_.CloseBlobFile();
  } catch (...) {
    data_.CloseBlobFile();
    writer_.SetTargetList(nullptr);
    throw;
  }
  writer_.SetTargetList(nullptr);
}

void TpFIBExtract::Run() {
  ReadServerInfo();
  // The catalog is read in a transaction of the extractor's own, ended with the run so that it holds
  // no metadata locks on the caller's connection afterwards.
  connection_->SetConnected(true);
  try {
    WriteHeader();
    ExtractAll();
  } catch (...) {
    connection_->SetConnected(false);
    throw;
  }
  connection_->SetConnected(false);
}

void TpFIBExtract::WriteRunFiles() {
  const bool separate = SeparateFiles;
  const std::filesystem::path script(file_name_);
  const std::string folder =
      separate ? output_folder_ : (script.has_parent_path() ? script.parent_path().string() + "/" : "");
  const std::string base = separate ? "runme" : script.stem().string();
  std::string list;
  for (const std::string& name : writer_.FileList) {
    list += "INPUT " + QuoteSQLString(name) + ";\r\n";
  }
  std::ofstream(folder + base + ".all.sql", std::ios::binary | std::ios::trunc) << list;
  // Quoted, so that folders with blanks run as well.
  const std::string run_file = folder + base + ".sh";
  std::ofstream(run_file, std::ios::binary | std::ios::trunc)
      << "qvsscript " << ShellQuoted(base + ".all.sql") << " -V" << ShellQuoted(base + ".log") << " -N -E";
  std::filesystem::permissions(run_file, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
}

void TpFIBExtract::WriteHeader() {
  if (DDLOnly || VCSFiles) {
    return;
  }
  const bool comments = Options.Has(TExtractOption::eopIncludeComments);
  if (comments && !Options.Has(TExtractOption::eopSupressTopHeader)) {
    Write(MakeCommentBanner("Generated by Plemorax " + NowText()) + "\r\n\r\n");
  }
  const bool create = Options.Has(TExtractOption::eopCreateDatabase);
  const bool connect = Options.Has(TExtractOption::eopConnectDatabase);
  if (!Options.Has(TExtractOption::eopSingleObject)) {
    if (!create && !connect && comments) {
      Write(MakeCommentBanner("Following SET SQL DIALECT is just for the Database Comparer") + kCrLf);
    }
    // A dialect-1 script run without the line would build a dialect-3 database with other types.
    Write("SET SQL DIALECT " + std::to_string(sql_dialect_) + ";\r\n\r\n");
  }
  if (create || connect) {
    if (!DefaultCharset().empty()) {
      Write("SET NAMES " + DefaultCharset() + ";\r\n\r\n");
    }
    if (!ClientLibName.empty()) {
      Write("SET CLIENTLIB " + QuoteSQLString(ClientLibName) + ";\r\n\r\n");
    }
  }
  if (create) {
    WriteCreateDatabase();
  } else if (connect) {
    WriteConnect();
  }
}

void TpFIBExtract::ExtractAll() {
  using enum TExtractObject;
  terminator_ = ";";
  delayed_activation_.clear();
  index_names_.clear();
  computed_fields_.clear();
  autoincrement_statements_.clear();
  writer_.StatementsSinceCommit = 0;
  FillObjectLists();
  LoadModel();
  if (Options.Has(TExtractOption::eopRecreateScript)) {
    ExtractObjects(eoView);
    return;
  }
  for (const TExtractObject kind : {eoUDF, eoCollation, eoDomain, eoGenerator, eoException, eoProcedure,
                                    eoFunction, eoPackageHeader, eoTable, eoView}) {
    ExtractObjects(kind);
  }
  WriteComputedFields({});
  if (Options.Has(TExtractOption::eopExtractData)) {
    ExtractObjects(eoData);
  }
  if (writer_.GetMode() == TSQLScriptDataWriter::Mode::Files && SeparateFiles) {
    writer_.OpenFile("_qvs$finish_.sql", false);
  }
  if (Options.Has(TExtractOption::eopSetGenerators) && !autoincrement_statements_.empty()) {
    std::string text = "\r\n\r\n" + MakeCommentBanner("Autoincrement generators") + "\r\n\r\n";
    for (const std::string& statement : autoincrement_statements_) {
      text += statement + kCrLf;
    }
    Write(text + "\r\n\r\n");
  }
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
  if (Options.Has(TExtractOption::eopDescAsUpdate) && !VCSFiles) {
    Write(CommitWorkText() + "\r\n\r\n");
  }
  if (Options.Has(TExtractOption::eopExtractPrivileges)) {
    privileges_.ExtractPrivileges();
  }
  if (OptionsEx.Has(TExtractOptionEx::eoxExtractDDLPrivileges) &&
      (ServerFeatures() & kFeaturePackages) != 0) {
    privileges_.ExtractDDLPrivileges();
  }
  if (OptionsEx.Has(TExtractOptionEx::eoxDelayedTriggerActivation) && !delayed_activation_.empty()) {
    Write("\r\n\r\n" + MakeCommentBanner("Activation of database event and DDL triggers") + "\r\n" +
          delayed_activation_ + "\r\n\r\n");
  }
}

void TpFIBExtract::ExtractObjects(TExtractObject kind) {
  std::vector<std::string>* const list = NameList(kind);
  if (list == nullptr || list->empty()) {
    return;
  }
  if (kind != TExtractObject::eoData) {
    std::stable_sort(list->begin(), list->end(), NameLess);
  }
  Notify(OnBeforeExtractObjects, kind, {});
  RunWriter(kind);
  Notify(OnAfterExtractObjects, kind, {});
}

void TpFIBExtract::RunWriter(TExtractObject kind) {
  using enum TExtractObject;
  switch (kind) {
    case eoDomain:
      return ExtractDomains();
    case eoGenerator:
      return ExtractGenerators();
    case eoException:
      return ExtractExceptions();
    case eoUDF:
      return ExtractUDFs();
    case eoRole:
      return ExtractRoles();
    case eoCollation:
      return ExtractCollations();
    case eoTable:
      return ExtractTables();
    case eoView:
      return ExtractViews();
    case eoCheck:
    case eoUnique:
    case eoPrimaryKey:
    case eoForeignKey:
      return ExtractConstraints(kind);
    case eoIndex:
      return ExtractIndices();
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

void TpFIBExtract::SectionBanner(const std::string& title, bool flag) {
  if (Options.Has(TExtractOption::eopIncludeComments) && flag) {
    Write("\r\n\r\n" + MakeCommentBanner(title) + "\r\n\r\n");
  }
}

void TpFIBExtract::CommitAfterDDL() {
  if (!VCSFiles && OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit)) {
    Write(CommitWorkText() + "\r\n\r\n");
  }
}

void TpFIBExtract::SetTermCaret(bool on) {
  if (on && !Options.Has(TExtractOption::eopDontUseSetTerm)) {
    Write("\r\n\r\nSET TERM ^ ;\r\n\r\n");
    terminator_ = "^";
  }
}

void TpFIBExtract::SetTermSemicolon(bool on) {
  if (on && !Options.Has(TExtractOption::eopDontUseSetTerm)) {
    Write("\r\nSET TERM ; ^\r\n\r\n");
    terminator_ = ";";
  }
}

void TpFIBExtract::AppendToObjectFile(const std::string& text, const std::string& name, bool append,
                                      const std::string& ext) {
  const std::string path = output_folder_ + name + "." + ext;
  std::ofstream file;
  if (append) {
    if (std::filesystem::exists(path)) {
      file.open(path, std::ios::binary | std::ios::app);
    }
  } else {
    file.open(path, std::ios::binary | std::ios::trunc);
  }
  if (!file.is_open()) {
    const std::string message = "Cannot open file " + path;
    if (!OnError) {
      throw std::runtime_error(message);
    }
    OnError(TExtractObject::eoObjectFile, path, message);
    return;
  }
  file << text;
}

void TpFIBExtract::EmitObject(TExtractObject kind, const std::string& name, const std::string& text,
                              const std::string& ext) {
  Notify(OnBeforeExtractMetaObject, kind, name);
  if (VCSFiles) {
    AppendToObjectFile(base::Trim(text), name, false, ext);
  } else {
    Write(text);
    CommitAfterDDL();
  }
  Notify(OnAfterExtractMetaObject, kind, name);
}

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
  if (!reader.ExtractDatabase() || !errors.empty()) {
    throw std::runtime_error("Reading the metadata failed: " + errors);
  }
  default_collations_.clear();
  ForEachCatalogRow(*connection_,
                    "select RDB$CHARACTER_SET_NAME, RDB$DEFAULT_COLLATE_NAME from RDB$CHARACTER_SETS",
                    [&](const dbc::Row& row) {
                      default_collations_.emplace_back(row.Text("RDB$CHARACTER_SET_NAME"),
                                                       row.Text("RDB$DEFAULT_COLLATE_NAME"));
                    });
  CompleteModel();
}

void TpFIBExtract::CompleteModel() {
  dbc::TObjs& objects = structure_->Container();
  for (dbc::TDmnData* domain : ObjectsOf<dbc::TDmnData>(objects, dbc::ObjKind::Domain)) {
    domain->Body->ArrayDims = ArrayDimensions(domain->Name);
  }
  for (dbc::TCollateData* collation : ObjectsOf<dbc::TCollateData>(objects, dbc::ObjKind::Collation)) {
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
  for (dbc::TTblData* table : ObjectsOf<dbc::TTblData>(objects, dbc::ObjKind::Table)) {
    for (const auto& column : table->Fields) {
      if (const auto found = system_defaults.find(column->AltCaption); found != system_defaults.end()) {
        column->SystemDefaultSource = found->second;
      }
      if (const auto found = identities.find({table->Name, column->Name}); found != identities.end()) {
        std::tie(column->IdentityStart, column->IdentityStep) = found->second;
      }
    }
  }
}

dbc::DdlStyle TpFIBExtract::Style() const {
  dbc::DdlStyle style;
  style.extracted = true;
  style.terminator = terminator_;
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
  style.verb =
      OptionsEx.Has(TExtractOptionEx::eoxUseRecreate) ? dbc::DdlVerb::kRecreate : dbc::DdlVerb::kCreate;
  return style;
}

std::string TpFIBExtract::DefaultCollationOf(const std::string& charset) const {
  for (const auto& [name, collation] : default_collations_) {
    if (name == charset) {
      return collation;
    }
  }
  return charset;
}

}  // namespace qvs
