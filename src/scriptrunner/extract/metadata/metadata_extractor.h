#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbcomparer/model/ddl_style.h"
#include "dbcomparer/options/option_types.h"
#include "scriptrunner/extract/metadata/extract_options.h"
#include "scriptrunner/extract/metadata/object_source.h"
#include "scriptrunner/extract/metadata/script_data_writer.h"
#include "scriptrunner/toolbox/server_version_info.h"

namespace fb {
class Attachment;
class Value;
}  // namespace fb

namespace base {
struct FormatSettings;
}

namespace dbc {
class Row;
class TDBStructure;
class TDBCConnectionFb;
class TDbObj;
class TTblData;
class TViwData;
class TFldData;
class TPrcData;
class TPkgData;
class TCtrData;
}  // namespace dbc

namespace qvs {

// Reads the system tables of a connected database and writes a script that recreates the selected
// objects: domains, generators, exceptions, UDFs, collations, roles, tables with their constraints and
// indices, and views, in an order in which every object follows what it uses. The catalog is read into
// the metadata comparer's object model; the statements are produced here.
class TpFIBExtract {
 public:
  using NotifyEvent = std::function<void(TExtractObject kind, const std::string& name)>;
  using ErrorEvent =
      std::function<void(TExtractObject kind, const std::string& name, const std::string& message)>;
  using ProgressEvent = std::function<void(int message_id, const std::string& text)>;

  // The system table, column and statement words of one kind's descriptions.
  struct ObjectTable;

  TpFIBExtract();
  ~TpFIBExtract();
  TpFIBExtract(const TpFIBExtract&) = delete;
  TpFIBExtract& operator=(const TpFIBExtract&) = delete;

  TExtractOptions Options{kDefaultExtractOptions};
  TExtractOptionsEx OptionsEx;
  std::vector<std::string> WhereClauses;
  std::vector<std::string> DataTableFields;
  // Words that force double quotes.
  std::vector<std::string> KeyWords;
  int CommitAfter = 500;
  bool ReplaceTabs = true;
  int TabWidth = 2;
  bool ExtractBlobs = true;
  std::string ClientLibName;

  bool VCSFiles = false;
  bool SeparateFiles = false;
  int MaxFileSize = 0;
  bool DDLOnly = false;
  bool ExcludeQVSObjects = false;
  bool ExcludeTMPObjects = false;
  bool DecodeDomains = false;
  bool UseCreateOrAlter = false;
  bool AlterProceduresOnly = false;
  bool AlterTriggersOnly = false;
  bool CommentRoutineBodies = false;
  // 20 a whole package, 21 its header only, 22 its body only.
  int PackagePart = 20;
  // Restricts the privileges to grants to or on these names; empty: all.
  std::vector<std::string> PrivilegeNames;

  NotifyEvent OnBeforeExtractObjects;
  NotifyEvent OnAfterExtractObjects;
  NotifyEvent OnBeforeExtractMetaObject;
  NotifyEvent OnAfterExtractMetaObject;
  NotifyEvent OnBeforeExtractData;
  NotifyEvent OnAfterExtractData;
  NotifyEvent OnBeforeExtractRecord;
  NotifyEvent OnAfterExtractRecord;
  ErrorEvent OnError;
  ProgressEvent OnProgress;

  // The connection; another one forgets the cached server information.
  void SetDatabase(fb::Attachment* database);
  fb::Attachment* Database() const { return database_; }
  void SetFileName(const std::string& name);
  const std::string& FileName() const { return file_name_; }
  const std::string& BlobFileName() const { return blob_file_name_; }
  void SetOutputFolder(const std::string& folder);
  const std::string& OutputFolder() const { return output_folder_; }
  void SetDateFormat(const std::string& format);
  void SetDateTimeFormat(const std::string& format);
  const std::string& DateFormat() const { return date_format_; }
  const std::string& DateTimeFormat() const { return date_time_format_; }

  // Name lists per kind; kinds without a list are ignored.
  void SetExtractAll(TExtractObject kind, bool on);
  void AddObjectName(TExtractObject kind, const std::string& name);
  void ClearObjectNames(TExtractObject kind);
  std::vector<std::string>* NameList(TExtractObject kind);
  const std::vector<std::string>* NameList(TExtractObject kind) const;

  // The script to FileName (or the separate or per-object files).
  void Extract();
  // The same script, one line per entry.
  void ExtractToStrings(std::vector<std::string>& list);

  std::string FormatName(const std::string& name) const;
  std::string WhereClauseOf(const std::string& table) const;
  std::string FieldListOf(const std::string& table) const;
  std::string NextBlobFileName() const;
  const TSQLScriptDataWriter& Writer() const { return writer_; }

  // Cached server information, read before the header.
  ServerCode ServerVersion() const { return server_ ? server_->code : ServerCode::kNone; }
  std::uint32_t ServerFeatures() const { return server_ ? server_->features : 0; }
  int SQLDialect() const { return sql_dialect_; }
  const std::string& DefaultCharset() const;
  const std::string& DefaultCollation() const;
  // The current value of a generator, 64-bit on a dialect 3 database.
  std::int64_t GetGeneratorValue(const std::string& name);
  // The bounds of each dimension of an array domain; empty otherwise.
  std::vector<std::pair<int, int>> ArrayDimensions(const std::string& field_source);

 private:
  void ReadServerInfo();
  void Run();
  void WriteHeader();
  void WriteCreateDatabase();
  void WriteConnect();
  void ExtractAll();
  void FillObjectLists();
  void LoadModel();
  // What the model leaves to the catalog: array bounds of domains, external base collations.
  void CompleteModel();
  // How the model classes write the statements of this script.
  dbc::DdlStyle Style() const;
  void ExtractObjects(TExtractObject kind);
  void RunWriter(TExtractObject kind);
  void WriteRunFiles();

  // Output services shared by the kind writers.
  void Write(const std::string& text) { writer_.Write(text); }
  void SectionBanner(const std::string& title, bool flag = true);
  std::string CommitWorkText() const { return "COMMIT WORK" + terminator_; }
  void CommitAfterDDL();
  void AppendToObjectFile(const std::string& text, const std::string& name, bool append,
                          const std::string& ext);
  // Writes one object's statement (or its object file) between its events.
  void EmitObject(TExtractObject kind, const std::string& name, const std::string& text,
                  const std::string& ext);
  // A constraint or index statement; in per-object mode appended to its table's file.
  void AddToTable(TExtractObject kind, const std::string& name, const std::string& table,
                  const std::string& text, bool commit_after);
  void Notify(const NotifyEvent& event, TExtractObject kind, const std::string& name) const;
  bool Selected(TExtractObject kind, const std::string& name) const;
  void DoProgress(int id, const std::string& text) const;

  void ExtractDomains();
  void ExtractGenerators();
  void ExtractExceptions();
  void ExtractUDFs();
  void ExtractRoles();
  void ExtractCollations();
  void ExtractTables();
  void ExtractViews();
  void ExtractConstraints(TExtractObject kind);
  void ExtractIndices();
  // The deferred computed columns that can be added before the view (all that are left when empty).
  void WriteComputedFields(const std::string& before_view);

  // Routines and packages.
  std::string RoutineQuery(TExtractObject kind, const std::string& package) const;
  void ReadRoutines(TExtractObject kind, const std::string& package,
                    std::map<std::string, TObjectSource>& sources);
  std::unique_ptr<dbc::TPrcData> NewRoutine(const dbc::Row& row, bool function) const;
  void AddParameter(const dbc::Row& row, dbc::TPrcData& routine) const;
  bool RoutineSetTerm(TExtractObject kind) const;
  void SetTermCaret(bool on);
  void SetTermSemicolon(bool on);
  void ExtractRoutineHeaders(TExtractObject kind);
  void ExtractRoutineBodies(TExtractObject kind);
  std::unique_ptr<dbc::TPkgData> PackageModel(const std::string& name, int sql_security) const;
  void ExtractPackageHeaders();
  void ExtractPackageHeadersAgain();
  void ExtractPackageBodies();

  // Triggers.
  struct TriggerRow;
  std::string TriggerQuery(const std::string& condition) const;
  void ForEachTrigger(const std::string& condition, const std::function<void(const TriggerRow&)>& visit);
  std::string TriggerStatement(const TriggerRow& trigger, dbc::DdlVerb verb, const std::string& body,
                               bool delayed, bool terminate = true);
  void WriteTrigger(const std::string& name, const std::string& text);
  void ExtractTriggers(bool for_recreate);

  // The view recreation script.
  void AddDependentViews();
  const dbc::TCtrData* FindCheck(const std::string& name) const;
  void ExtractViewRecreateScript();
  // ALTER TABLE ... ALTER column TYPE ... COMPUTED BY its source, or by NULL while views are away.
  std::string ComputedColumnStatement(const std::string& table, const std::string& column,
                                      bool neutral) const;

  // Privileges, descriptions and data.
  void ExtractPrivileges();
  // A file of its own for a section in per-object mode; a failure goes to OnError when set.
  void OpenSectionFile(const std::string& name);
  bool PrivilegeRowUsed(const std::string& grantee, int grantee_type, const std::string& object,
                        int object_type, const std::string& privilege) const;
  void ExtractDDLPrivileges();
  void ExtractAllDescriptions();
  void ExtractDescriptions(TExtractObject kind);
  bool DescriptionsAsUpdate() const;
  dbc::TUpdateDescriptionType DescriptionMode() const;
  void WriteDescription(const std::string& text, const std::string& object_file, const std::string& ext,
                        const std::string& prefix);
  void ObjectDescriptions(const ObjectTable& object, const std::vector<std::string>& list);
  void ColumnDescriptions(bool views);
  void ParameterDescriptions(bool functions);
  void PackageRoutineDescriptions();
  void ExtractData();
  struct DataField;
  std::vector<DataField> DataFields(const std::string& table);
  std::vector<std::string> OrderedDataTables();
  void ExtractTableData(const std::string& table);
  void FinishTableData();
  void OpenBlobFile(std::uint64_t row_bytes, const std::string& table);
  std::string DataValueText(const DataField& field, const fb::Value& value);
  std::string BlobValueText(const DataField& field, const fb::Value& value);
  bool BlobAsLiteral(std::size_t size) const;
  std::string MatchingClause(const std::string& table, const std::vector<DataField>& fields);
  static const base::FormatSettings& DataFormat();

  std::vector<dbc::TTblData*> OrderedTables();
  std::vector<dbc::TViwData*> OrderedViews();
  std::string DefaultCollationOf(const std::string& charset) const;
  std::vector<std::string> IdentityRestarts(const dbc::TTblData& table);

  fb::Attachment* database_ = nullptr;
  std::unique_ptr<dbc::TDBCConnectionFb> connection_;
  std::unique_ptr<dbc::TDBStructure> structure_;
  std::optional<ServerVersionInfo> server_;
  int sql_dialect_ = 1;
  TSQLScriptDataWriter writer_;
  std::string terminator_ = ";";
  std::string file_name_;
  std::string blob_file_name_;
  std::string output_folder_;
  std::string date_format_;
  std::string date_time_format_;
  std::array<std::vector<std::string>, 26> names_;
  std::array<bool, 26> extract_all_{};
  // A computed column added after the tables: before the first view that reads it, after the views
  // it reads.
  struct ComputedField {
    std::string statement;
    std::vector<std::string> used_by;
    std::vector<std::string> uses;
    bool written = false;
  };
  std::vector<ComputedField> computed_fields_;
  std::vector<std::string> autoincrement_statements_;
  std::string delayed_activation_;
  std::vector<std::string> index_names_;
  // The recreation script: the texts of the views, the computed columns that read them.
  std::map<std::string, std::string> view_texts_;
  std::vector<std::pair<std::string, std::string>> recreated_columns_;
  int description_count_ = 0;
  std::unique_ptr<std::ofstream> blob_file_;
  bool row_uses_blob_file_ = false;
  std::map<std::string, TObjectSource> procedure_sources_;
  std::map<std::string, TObjectSource> function_sources_;
  std::map<std::string, TObjectSource> package_sources_;
  std::vector<std::pair<std::string, std::string>> default_collations_;
};

// The text as a string literal: zero bytes (and with controls_to_spaces every byte below 32) become
// blanks, trailing blanks go when trim_trailing.
std::string MakeStringLiteral(std::string_view text, bool controls_to_spaces, bool trim_trailing);
// Every tab outside string literals replaced by tab_width blanks; 0 deletes them.
std::string ExpandTabs(std::string_view text, int tab_width);
// The longest BLOB that may be written as a literal for a server version; 0: none.
int BlobLiteralLimit(ServerCode version);
// "(column in ('A','B'))", in groups of at most 201, then 200 names joined by OR, lines broken after
// 100 characters.
std::string BuildInList(const std::vector<std::string>& names, const std::string& column);
// Names the server gives to constraints (INTEG_nn) that a script must leave to the server.
bool IsSystemIndexName(std::string_view name);
// The first position holding exactly name; -1 when none.
int IndexOfExact(const std::vector<std::string>& list, const std::string& name);

}  // namespace qvs
