/*
 * Works out which server a connection talks to and what its system tables offer. The version text
 * gives only a rough first code; RunProbe then collects feature bits and the default character set
 * and collation, and the bits can replace that code with a more exact one. The steps of
 * GetServerVersionInfo depend on their order: later code assignments overwrite earlier ones, and
 * the flags derived from the code come after the last of them.
 */
#include "scriptrunner/toolbox/server_version_info.h"

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "sql/sql_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// One row per feature the catalog has: the tag, and for tags 1 and 12 the values asked for.
constexpr const char* kProbeSql = R"(
select 1, trim(d.rdb$character_set_name), trim(c.rdb$default_collate_name)
  from rdb$database d
  left join rdb$character_sets c on c.rdb$character_set_name = d.rdb$character_set_name
union all select 2, null, null from rdb$relation_fields
  where rdb$relation_name = 'RDB$GENERATORS' and rdb$field_name = 'RDB$DESCRIPTION'
union all select 3, null, null from rdb$relation_fields
  where rdb$relation_name = 'RDB$ROLES' and rdb$field_name = 'RDB$DESCRIPTION'
union all select 4, null, null from rdb$relation_fields
  where rdb$relation_name = 'RDB$PROCEDURE_PARAMETERS' and rdb$field_name = 'RDB$PARAMETER_MECHANISM'
union all select 5, null, null from rdb$relation_fields
  where rdb$relation_name = 'RDB$FUNCTION_ARGUMENTS' and rdb$field_name = 'RDB$FIELD_PRECISION'
union all select 6, null, null from rdb$relation_fields
  where rdb$relation_name = 'RDB$PROCEDURE_PARAMETERS' and rdb$field_name = 'RDB$FIELD_NAME'
union all select 7, null, null from rdb$relations where rdb$relation_name = 'RDB$ENCRYPTIONS'
union all select 8, null, null from rdb$relation_fields
  where rdb$relation_name = 'RDB$FIELDS' and rdb$field_name = 'RDB$FIELD_PRECISION'
union all select 9, null, null from rdb$relations where rdb$relation_name = 'RDB$ROLES'
union all select 10, null, null from rdb$character_sets where rdb$character_set_name = 'UTF8'
union all select 11, null, null from rdb$relation_fields
  where rdb$relation_name = 'RDB$GENERATORS' and rdb$field_name = 'RDB$INITIAL_VALUE'
union all select 12, cast(rdb$field_length as varchar(11)), cast(rdb$character_length as varchar(11))
  from rdb$fields where rdb$field_name = 'RDB$MESSAGE'
union all select 13, null, null from rdb$relations where rdb$relation_name = 'RDB$PACKAGES'
union all select 14, null, null from rdb$relation_fields
  where rdb$relation_name = 'RDB$COLLATIONS' and rdb$field_name = 'RDB$BASE_COLLATION_NAME'
union all select 15, null, null from rdb$relation_fields
  where rdb$relation_name = 'RDB$RELATIONS' and rdb$field_name = 'RDB$RELATION_TYPE'
union all select 16, null, null from rdb$relation_fields
  where rdb$relation_name = 'RDB$RELATIONS' and rdb$field_name = 'RDB$SQL_SECURITY'
)";

// Feature flag of each tag that only tells presence.
constexpr std::uint32_t kTagFeatures[] = {
    0,                                  // unused
    0,                                  // 1: default character set and collation
    kFeatureGeneratorDescriptions,      // 2
    kFeatureRoleDescriptions,           // 3
    kFeatureParameterMechanism,         // 4
    kFeatureFunctionArgumentPrecision,  // 5
    kFeatureParameterFieldNames,        // 6
    kFeatureEncryptions,                // 7
    kFeatureFieldPrecision,             // 8
    kFeatureRolesTable,                 // 9
    kFeatureUtf8,                       // 10
    kFeatureGeneratorInitialValues,     // 11
    0,                                  // 12: length of the exception message domain
    kFeaturePackages,                   // 13
    kFeatureBaseCollationNames,         // 14
    kFeatureRelationTypes,              // 15
    kFeatureSqlSecurity,                // 16
};

std::string TextOrEmpty(const fb::Statement& statement, std::size_t column) {
  return statement.IsNull(column) ? std::string() : base::Trim(statement.Get(column).AsString());
}

// Finds the product name anywhere in the text, whatever its case. A Firebird text starts as kFB15,
// and a text with neither name, an empty one included, as kIB65; the catalog checks in
// GetServerVersionInfo refine this.
ServerCode CodeFromVersionText(const std::string& version_text) {
  const std::string upper = base::Utf8UpperCase(version_text);
  if (upper.find("FIREBIRD") != std::string::npos) {
    return ServerCode::kFB15;
  }
  if (upper.find("YAFFIL") != std::string::npos) {
    return ServerCode::kYA10;
  }
  return ServerCode::kIB65;
}

struct ProbeResult {
  std::uint32_t features = 0;
  // True when the RDB$MESSAGE domain has 1021 as its byte length or its character length.
  bool message_1021 = false;
  std::string charset;
  std::string collation;
};

ProbeResult RunProbe(fb::Transaction& transaction) {
  ProbeResult result;
  fb::Statement statement(transaction, kProbeSql, fb::StatementOptions{.named_params = false});
  statement.Execute();
  // A feature the catalog lacks yields no row, so its bit stays 0. The order of the rows does not
  // matter, since each one is handled by its tag.
  while (statement.Fetch()) {
    const auto tag = static_cast<int>(statement.Get(0).AsInt64());
    if (tag == 1) {
      result.charset = TextOrEmpty(statement, 1);
      result.collation = TextOrEmpty(statement, 2);
    } else if (tag == 12) {
      result.message_1021 = TextOrEmpty(statement, 1) == "1021" || TextOrEmpty(statement, 2) == "1021";
    } else if (tag > 0 && tag < static_cast<int>(std::size(kTagFeatures))) {
      // The tag is the index into kTagFeatures, so a new presence row in the query needs an entry
      // at the same position. Tag 13, for instance, sets 0x2000; a tag of 17 would lie past the
      // table and be ignored.
      result.features |= kTagFeatures[tag];
    }
  }
  return result;
}

}  // namespace

ServerVersionInfo GetServerVersionInfo(fb::Attachment& attachment, std::optional<ServerVersionInfo>& cache) {
  if (cache) {
    return *cache;
  }
  const fb::DatabaseInfo database = attachment.Info();
  fb::Transaction transaction(attachment,
                              fb::TransactionParams{"read", "read_committed", "rec_version", "nowait"});
  ProbeResult probe;
  try {
    probe = RunProbe(transaction);
  } catch (...) {
    // Ends the transaction even after a failed probe. The cache is still empty at this point, so
    // the next call probes again.
    try {
      transaction.Commit();
    } catch (...) {
      // The query's own error is the one to report.
    }
    throw;
  }
  transaction.Commit();

  ServerVersionInfo info;
  info.charset = probe.charset;
  info.collation = probe.collation;
  info.code = CodeFromVersionText(database.server_version);
  std::uint32_t features = probe.features;
  if ((features & kFeatureParameterMechanism) == 0) {
    features &= ~kFeatureParameterFieldNames;  // field names count only with the mechanism column
  }
  // From here the checks run from older to newer and the last match wins. A catalog with tags 4, 6
  // and 13 but not 16 passes through kFB21 and kFB25 and ends at kFB30.
  if ((features & kFeatureParameterMechanism) != 0) {
    info.code = ServerCode::kFB21;
  }
  if ((features & kFeatureParameterFieldNames) != 0) {
    info.code = ServerCode::kFB25;
  }
  if ((features & kFeaturePackages) != 0) {
    info.code = ServerCode::kFB30;
  }
  if ((features & kFeatureSqlSecurity) != 0) {
    info.code = ServerCode::kFB40;
  }
  const std::uint32_t newer =
      kFeatureParameterMechanism | kFeatureParameterFieldNames | kFeaturePackages | kFeatureSqlSecurity;
  // The domain length decides only when no newer marker was found; without this condition it would
  // pull a kFB30 result back to kFB20.
  if ((features & newer) == 0 && probe.message_1021) {
    info.code = ServerCode::kFB20;
  }
  // Comes last among the code choices, so the encryption table outranks the Firebird markers, and
  // the Firebird 2.0 flag below then stays off.
  if ((features & kFeatureEncryptions) != 0) {
    info.code = ServerCode::kIB2009;
  }
  // No probe row sets this bit; it follows from the final code.
  if (kFirebird20Up.Contains(info.code)) {
    features |= kFeatureFirebird20;
  }
  // The on-disk structure version can grant the flag on its own: 11.2 and 12.0 do, while 11.1
  // needs a code of kFB30 or kFB40.
  if (kFirebird30Up.Contains(info.code) || database.ods_major > 11 ||
      (database.ods_major == 11 && database.ods_minor >= 2)) {
    features |= kFeatureOds112;
  }
  info.features = features;
  cache = info;
  return info;
}

}  // namespace qvs
