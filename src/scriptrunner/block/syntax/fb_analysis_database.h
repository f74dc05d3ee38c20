#pragma once

#include <map>
#include <optional>
#include <string>

#include "fb/attachment.h"
#include "scriptrunner/block/syntax/analysis_database.h"
#include "scriptrunner/toolbox/server_code.h"

namespace qvs {

// The parse analysis's questions answered over one attachment. Catalog names are passed to the
// queries as parameters; failed catalog queries answer "unknown".
class FbAnalysisDatabase : public AnalysisDatabase {
 public:
  // `server_code`: the server version code the type texts follow.
  FbAnalysisDatabase(fb::Attachment& attachment, ServerCode server_code);

  Prepared Prepare(std::string_view sql, bool plan, bool detailed_plan) override;
  std::optional<TFieldInfo> DomainType(std::string_view domain) override;
  std::optional<TFieldInfo> ColumnType(std::string_view relation, std::string_view column) override;
  std::string TypeText(const TFieldInfo& type, bool sql_type) const override;
  int DateTextLength(int type) const override;

 private:
  int BytesPerCharacter(int charset_id);
  std::optional<TFieldInfo> QueryType(const std::string& sql, std::initializer_list<std::string_view> names);

  fb::Attachment& attachment_;
  ServerCode server_code_;
  std::map<int, int> bytes_per_character_;
};

}  // namespace qvs
