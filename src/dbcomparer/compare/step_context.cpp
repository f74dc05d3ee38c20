/*
 * Decides whether an object kind takes part in a comparison, and words the comments that stand in
 * the script for changes it leaves out. Kinds are first translated to members of the comparison
 * set, and a kind without a member passes the test whatever the set holds.
 */
#include "dbcomparer/compare/step_context.h"

#include <optional>
#include <string_view>

namespace dbc {
namespace {

std::optional<TCmpObjType> MemberOf(ObjKind kind) {
  switch (kind) {
    case ObjKind::Domain:
      return TCmpObjType::coDomain;
    case ObjKind::Table:
      return TCmpObjType::coTable;
    case ObjKind::View:
      return TCmpObjType::coView;
    case ObjKind::Index:
      return TCmpObjType::coIndex;
    case ObjKind::Procedure:
      return TCmpObjType::coProcedure;
    case ObjKind::Trigger:
      return TCmpObjType::coTrigger;
    case ObjKind::Generator:
      return TCmpObjType::coGenerator;
    case ObjKind::Exception:
      return TCmpObjType::coException;
    case ObjKind::Udf:
      return TCmpObjType::coUDF;
    case ObjKind::Role:
      return TCmpObjType::coRole;
    case ObjKind::PrimaryKey:
      return TCmpObjType::coPrimaryKey;
    case ObjKind::ForeignKey:
      return TCmpObjType::coForeignKey;
    case ObjKind::Unique:
      return TCmpObjType::coUnique;
    case ObjKind::Check:
      return TCmpObjType::coCheck;
    case ObjKind::Package:
      return TCmpObjType::coPackage;
    case ObjKind::StoredFunction:
      return TCmpObjType::coStoredFunction;
    // A kind added to ObjKind without a case here cannot be switched off through the object set.
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string SkippedChangeComment(std::uint8_t kind, const std::string& statement) {
  std::string_view reason;
  switch (kind) {
    case warning::kViewCycle:
      reason = "These views read each other and are left as they are:";
      break;
    case warning::kCollation:
      reason = "The server does not change a collation in place; this change is left out:";
      break;
    // Any other warning kind, kDataType included, gets the type change wording.
    default:
      reason = "The server does not make this type change in place; it is left out:";
      break;
  }
  // A "*/" inside the statement would end the comment early.
  std::string body = statement;
  for (std::size_t at = body.find("*/"); at != std::string::npos; at = body.find("*/", at + 3)) {
    body.insert(at + 1, " ");
  }
  return "/* " + std::string(reason) + "\r\n" + body + "\r\n*/";
}

bool IsComparedKind(TCmpObjSetType set, ObjKind kind) {
  const auto member = MemberOf(kind);
  // The order of the tests matters, as an empty optional must not be dereferenced.
  return !member.has_value() || Contains(set, *member);
}

bool TStepContext::IsCompared(ObjKind kind) const {
  return IsComparedKind(CompareObjects, kind);
}

}  // namespace dbc
