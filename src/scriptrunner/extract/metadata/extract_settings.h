#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "scriptrunner/extract/metadata/extract_options.h"

namespace qvs {

// What an extraction writes and how: the caller sets these before a run.
struct TExtractSettings {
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

  // The "TABLE=..." entry of WhereClauses and DataTableFields; empty when the table has none.
  std::string WhereClauseOf(const std::string& table) const;
  std::string FieldListOf(const std::string& table) const;
};

// What an extraction tells its caller while it runs.
struct TExtractEvents {
  using NotifyEvent = std::function<void(TExtractObject kind, const std::string& name)>;
  using ErrorEvent =
      std::function<void(TExtractObject kind, const std::string& name, const std::string& message)>;
  using ProgressEvent = std::function<void(int message_id, const std::string& text)>;
  // The complete statement of a procedure, function, package header or body, just before it is
  // written; the text is the handler's own copy.
  using SourceEvent = std::function<void(TExtractObject kind, const std::string& name, std::string text)>;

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
  SourceEvent OnObjectSource;

  void Notify(const NotifyEvent& event, TExtractObject kind, const std::string& name) const;
  void NotifySource(TExtractObject kind, const std::string& name, const std::string& text) const;
  void DoProgress(int id, const std::string& text) const;
};

// Which objects an extraction writes: a name list per kind, and the kinds whose lists are filled
// from the catalog.
class TExtractSelection {
 public:
  // Kinds without a list are ignored.
  void SetExtractAll(TExtractObject kind, bool on);
  void AddObjectName(TExtractObject kind, const std::string& name);
  void ClearObjectNames(TExtractObject kind);
  // Constraints and indices share the tables' list, package headers and bodies the packages'.
  std::vector<std::string>* NameList(TExtractObject kind);
  const std::vector<std::string>* NameList(TExtractObject kind) const;
  bool Selected(TExtractObject kind, const std::string& name) const;

 protected:
  std::array<std::vector<std::string>, 26> names_;
  std::array<bool, 26> extract_all_{};
};

}  // namespace qvs
