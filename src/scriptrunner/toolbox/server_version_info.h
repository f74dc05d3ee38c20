#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scriptrunner/toolbox/fb_types.h"

namespace fb {
class Attachment;
}

namespace qvs {

// Server feature flags.
inline constexpr std::uint32_t kFeatureGeneratorDescriptions = 0x2;
inline constexpr std::uint32_t kFeatureRoleDescriptions = 0x4;
inline constexpr std::uint32_t kFeatureFirebird20 = 0x8;
inline constexpr std::uint32_t kFeatureParameterMechanism = 0x10;
inline constexpr std::uint32_t kFeatureFunctionArgumentPrecision = 0x20;
inline constexpr std::uint32_t kFeatureParameterFieldNames = 0x40;
inline constexpr std::uint32_t kFeatureEncryptions = 0x80;
inline constexpr std::uint32_t kFeatureFieldPrecision = 0x100;
inline constexpr std::uint32_t kFeatureRolesTable = 0x200;
inline constexpr std::uint32_t kFeatureUtf8 = 0x400;
inline constexpr std::uint32_t kFeatureOds112 = 0x800;
inline constexpr std::uint32_t kFeatureGeneratorInitialValues = 0x1000;
inline constexpr std::uint32_t kFeaturePackages = 0x2000;
inline constexpr std::uint32_t kFeatureBaseCollationNames = 0x4000;
inline constexpr std::uint32_t kFeatureRelationTypes = 0x8000;
inline constexpr std::uint32_t kFeatureSqlSecurity = 0x10000;

struct ServerVersionInfo {
  ServerCode code = ServerCode::kNone;
  std::uint32_t features = 0;
  std::string charset;    // the database's default character set
  std::string collation;  // and its default collation
};

// Detects the server version and features of a connection from its version text and one probe of the
// system tables, in a read-only transaction of its own. The result is kept in cache, which belongs to
// the connection: a filled cache is returned as it is. Query errors propagate.
ServerVersionInfo GetServerVersionInfo(fb::Attachment& attachment, std::optional<ServerVersionInfo>& cache);

}  // namespace qvs
