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
#include "scriptrunner/extract/metadata/extract_data.h"
#include "scriptrunner/extract/metadata/extract_descriptions.h"
#include "scriptrunner/extract/metadata/extract_options.h"
#include "scriptrunner/extract/metadata/extract_output.h"
#include "scriptrunner/extract/metadata/extract_privileges.h"
#include "scriptrunner/extract/metadata/extract_routines.h"
#include "scriptrunner/extract/metadata/extract_schema.h"
#include "scriptrunner/extract/metadata/extract_settings.h"
#include "scriptrunner/extract/metadata/extract_triggers.h"
#include "scriptrunner/extract/metadata/extract_view_recreate.h"
#include "scriptrunner/extract/metadata/script_data_writer.h"
#include "scriptrunner/extract/metadata/script_frame.h"
#include "scriptrunner/toolbox/server_version_info.h"

namespace fb {
class Attachment;
}

namespace dbc {
class TDBStructure;
class TDBCConnectionFb;
class TTblData;
class TViwData;
}  // namespace dbc

namespace qvs {

// Reads the system tables of a connected database and writes a script that recreates the selected
// objects: domains, generators, exceptions, UDFs, collations, roles, tables with their constraints and
// indices, and views, in an order in which every object follows what it uses. The catalog is read into
// the metadata comparer's object model. This class holds the connection, the model and the order of
// a run; the statements come from the section classes (the script frame, the schema objects,
// routines and packages, triggers, descriptions, privileges, data and the view recreation script),
// which all write through one ExtractOutput.
class TpFIBExtract : public TExtractSettings, public TExtractEvents, public TExtractSelection {
 public:
  TpFIBExtract();
  ~TpFIBExtract();
  TpFIBExtract(const TpFIBExtract&) = delete;
  TpFIBExtract& operator=(const TpFIBExtract&) = delete;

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

  // The script to FileName (or the separate or per-object files).
  void Extract();
  // The same script, one line per entry.
  void ExtractToStrings(std::vector<std::string>& list);

  std::string FormatName(const std::string& name) const;
  std::string NextBlobFileName() const;
  const TSQLScriptDataWriter& Writer() const { return output_.Writer(); }

  // Cached server information, read before the header.
  ServerCode ServerVersion() const { return server_ ? server_->code : ServerCode::kNone; }
  std::uint32_t ServerFeatures() const { return server_ ? server_->features : 0; }
  int SQLDialect() const { return sql_dialect_; }
  const std::string& DefaultCharset() const;
  const std::string& DefaultCollation() const;
  // The script's header says SET NAMES NONE: it hands the server its text as bytes.
  bool WritesRawText() const;
  // For such a script, the text literal of a default's BLR in the bytes the database stores, with
  // the character set it was given in; nothing for another default or an ASCII text.
  std::optional<std::string> StoredTextLiteral(const std::string& blr) const;
  // The current value of a generator, 64-bit on a dialect 3 database.
  std::int64_t GetGeneratorValue(const std::string& name);

 private:
  // The section writers share the output, the catalog model and the settings.
  friend class DataExtraction;
  friend class DescriptionExtraction;
  friend class ExtractOutput;
  friend class PrivilegeExtraction;
  friend class RoutineExtraction;
  friend class SchemaExtraction;
  friend class ScriptFrame;
  friend class TriggerExtraction;
  friend class ViewRecreation;

  void ReadServerInfo();
  void Run();
  void ExtractAll();
  void FillObjectLists();
  void LoadModel();
  // What the model leaves to the catalog: external base collations, old servers' defaults on system
  // domains, identity generators and the character sets of computed texts.
  void CompleteModel();
  // Text defaults in the bytes the database stores, for a script run under SET NAMES NONE.
  void KeepStoredDefaultBytes();
  // How the model classes write the statements of this script.
  dbc::DdlStyle Style() const;
  void ExtractObjects(TExtractObject kind);
  void RunWriter(TExtractObject kind);
  std::string DefaultCollationOf(const std::string& charset) const;

  fb::Attachment* database_ = nullptr;
  std::unique_ptr<dbc::TDBCConnectionFb> connection_;
  std::unique_ptr<dbc::TDBStructure> structure_;
  std::optional<ServerVersionInfo> server_;
  int sql_dialect_ = 1;
  std::string file_name_;
  std::string blob_file_name_;
  std::string output_folder_;
  std::string date_format_;
  std::string date_time_format_;
  std::vector<std::pair<std::string, std::string>> default_collations_;
  std::map<int, std::string> charset_names_;

  ExtractOutput output_{*this};
  ScriptFrame frame_{*this};
  SchemaExtraction schema_{*this};
  DataExtraction data_{*this};
  DescriptionExtraction descriptions_{*this};
  PrivilegeExtraction privileges_{*this};
  RoutineExtraction routines_{*this};
  TriggerExtraction triggers_{*this};
  ViewRecreation view_recreation_{*this};
};

// The text as a string literal: zero bytes (and with controls_to_spaces every byte below 32) become
// blanks, trailing blanks go when trim_trailing.
std::string MakeStringLiteral(std::string_view text, bool controls_to_spaces, bool trim_trailing);
// The text without its blank lines at the top; the rest keeps its own line ends, so that a source
// written back is stored as it was.
std::string WithoutLeadingBlankLines(std::string_view text);
// Every tab outside literals and quoted names (comments included) replaced by tab_width blanks; 0
// deletes them.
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
