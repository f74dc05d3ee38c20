#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dbcomparer/model/db_object.h"
#include "dbcomparer/model/ddl_style.h"

namespace dbc {

// Data type codes: indexes into the type name table. kDomainType marks a column typed by a domain.
namespace ftype {
inline constexpr int kUnknown = 0;
inline constexpr int kInteger = 1;
inline constexpr int kBigint = 2;
inline constexpr int kFloat = 3;
inline constexpr int kDoublePrecision = 4;
inline constexpr int kNumber = 10;
inline constexpr int kVarchar = 13;
inline constexpr int kChar = 14;
inline constexpr int kDate = 17;
inline constexpr int kTime = 18;
inline constexpr int kTimestamp = 19;
inline constexpr int kBlob = 37;
inline constexpr int kNumeric = 42;
inline constexpr int kDecimal = 43;
inline constexpr int kNChar = 45;
inline constexpr int kNVarchar = 46;
inline constexpr int kSmallint = 50;
inline constexpr int kCString = 52;
inline constexpr int kInt128 = 92;
inline constexpr int kBoolean = 96;
inline constexpr int kDomainType = 97;
}  // namespace ftype

// The name of a data type code; "? DataType" outside the table.
std::string_view DataTypeName(int code);

// A column of a table or view, a domain body, a routine parameter or an external function argument.
class TFldData : public TDbObj {
 public:
  explicit TFldData(TObjs* owner);

  bool NotNull = false;
  bool TypeOf = false;
  std::string CheckSource;
  std::string DefaultSource;
  int FieldType = ftype::kUnknown;
  int BaseFieldType = ftype::kUnknown;
  int FieldLength = 0;
  int CharLength = 0;
  int RawFieldType = 0;
  int Precision = 0;
  int Scale = 0;  // count of decimal places
  unsigned FieldPosition = 0;
  std::string DomainName;
  std::string TypeOfColumn;
  std::string TypeOfRelation;
  std::string ParentName;
  TDbObj* ParentObject = nullptr;  // not owned
  std::string CharsetName;
  int CharsetId = 0;
  std::string CollationName;
  int CollationId = 0;
  int SubType = 0;
  int SegmentSize = 0;
  std::vector<std::pair<int, int>> ArrayDims;
  std::uint8_t ParamDirection = 0;  // 2: output parameter or return value
  bool ByValue = false;
  bool ByDescriptor = false;
  int ReturnsParameter = 0;
  bool ExplicitNull = false;
  std::uint8_t Identity = 0;
  // The start and step of an identity column's own generator (0: the defaults).
  std::int64_t IdentityStart = 0;
  std::int64_t IdentityStep = 0;
  // An old server's default of the column, kept on its system domain as stored ("DEFAULT 0").
  std::string SystemDefaultSource;

  std::string GetCaption() const override { return Name; }
  void MarkDependents() override;
  TDiffSet CompareWith(const TDbObj* other) override;
  std::string GetCreateSQL() const override;
  // Extracted: ALTER TABLE ... ADD of the column (a computed column added after the tables).
  std::string CreateSQL(const DdlStyle& style) const override;
  std::string GetCompareCreateSQL() const override;
  // The definition of a table column in an extracted CREATE TABLE, after its name.
  std::string ColumnDefinitionSQL(const DdlStyle& style) const;
  // A computed column with a declared type (an exact number); the others take their expression's type.
  bool HasDeclaredType() const;
  // A computed column's definition: the declared type of an exact numeric, then COMPUTED BY.
  std::string ComputedDefinitionSQL(const DdlStyle& style) const;
  // ALTER TABLE ... ALTER of a computed column with its type; neutral computes NULL, so that
  // nothing it reads is needed meanwhile.
  std::string ComputedAlterSQL(const DdlStyle& style, bool neutral) const;
  // A parameter in an extracted header: as declared (a domain, TYPE OF), and with the types
  // behind TYPE OF COLUMN, for a header written before the tables exist.
  struct ParamText {
    std::string as_declared;
    std::string with_types;
  };
  ParamText ExtractedParamSQL(const DdlStyle& style) const;
  // ALTER TABLE ... ALTER ... RESTART WITH of an identity column.
  std::string RestartSQL(const DdlStyle& style, std::int64_t value) const;
  // The relations of a kind the column reads (a computed column).
  std::vector<std::string> UsedRelations(ObjKind kind) const;
  std::string GetDropSQL() const override;

  bool IsComputed() const { return !Source.empty(); }
  bool IsDomainTyped() const { return FieldType == ftype::kDomainType; }
  bool IsParameter() const;
  // The body of the column's domain in the owner's structure; nullptr when none.
  const TFldData* DomainBody() const;
  int EffectiveType() const;
  bool HoldsCharacters() const;
  std::string EffectiveCharset() const;

  static int FieldTypeFromRDB(int server_type, int dialect);
  void SetCharsetAndCollation(int charset_id, const std::string& charset_name,
                              const std::string& collation_name, int collation_id);
  void SetCheckSource(const std::string& text);
  std::string GetDefaultValue() const;
  std::string GetTypeText(bool expand_domain) const;
  // The type as the style writes it: an extracted script writes array bounds without blanks.
  std::string GetTypeText(const DdlStyle& style) const;
  std::string GetDefinitionSQL(bool type_only, bool comment_domains) const;
  std::string GetParamSQL(bool comment_domains) const;
  // The type, character set and collation of the column, without DEFAULT and NOT NULL: a helper
  // column that takes the column's values.
  std::string GetHelperDefinitionSQL() const;
  static bool IsSafeTypeChange(const TFldData& old_column, const TFldData& new_column);
  // This (target) table column reaches master's type only through a helper column: the server
  // refuses the change in place, no system-table update is allowed instead, and a helper column can
  // take the values (a NOT NULL domain or an identity could not).
  bool NeedsHelperColumnFor(const TFldData& master) const;

  std::string GetAlterTypeSQL(bool force, bool& system_tables) const;
  std::string GetAlterCharsetSQL(const std::string& field_source, bool& system_tables) const;
  std::string GetAlterCollationSQL(bool& system_tables) const;
  std::string GetAlterNullSQL(bool& system_tables) const;
  std::string GetAlterDefaultSQL() const;

 private:
  bool UseFldCharsetCompare() const;
  std::string TypeText(bool expand_domain, std::string_view array_separator) const;
  std::string CatalogTypeText(const DdlStyle& style) const;
  std::string IdentityOptionsSQL(const DdlStyle& style) const;
  std::string DecodedDomainComment() const;
  std::string AlterColumnHead() const;
  // The indices and keys over the column, and the foreign keys that reference it: dropped before a
  // helper column takes its place and created again after.
  void MarkKeysForHelperColumn();
};

}  // namespace dbc
