#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "dbcomparer/model/column.h"

namespace dbc {

class TTrgData;
class TIdxData;
class TCtrData;

class TableDdl;

class TTblData : public TDbObj {
 public:
  explicit TTblData(TObjs* owner);
  const TableDdl& Ddl() const;
  TableDdl& Ddl();

  std::vector<std::unique_ptr<TFldData>> Fields;
  // Filed by the container as objects are added; not owned.
  std::vector<TTrgData*> Triggers;
  std::vector<TIdxData*> Indices;
  std::vector<TCtrData*> Constraints;
  std::string ExternalFile;
  bool GlobalTemporary = false;
  std::uint8_t OnCommit = 0;  // 0 none, 1 delete rows, 2 preserve rows
  bool SkipComputed = false;

  // Appends a column owned by the table, with its parent set.
  TFldData* AddField(std::unique_ptr<TFldData> column);
  TFldData* FindField(const std::string& name) const;
  bool HasComputedFields() const;
  void LinkFields();

  void MarkDependents() override;
  void SetMasterSide(bool on) override;
  void SetDropped(bool on) override;
  TDiffSet CompareWith(const TDbObj* other) override;
  static constexpr std::string_view kHelperColumn = "QVS$DBC$COL$TEMP";
};

// The statements of a table: CREATE TABLE in the comparer's and the extracted style, and the ALTER
// TABLE steps that add, drop, move and retype its columns.
class TableDdl : public ObjectDdl {
 public:
  explicit TableDdl(TTblData& table) : ObjectDdl(table), table_(table) {}

  std::string GetCreateSQL() const override;
  std::string CreateSQL(const DdlStyle& style) const override { return CreateSQL(style, {}); }
  // Where an extracted CREATE TABLE leaves a column's definition.
  enum class ColumnPlace : std::uint8_t {
    kInline,
    kAddedLater,     // left out, for an ALTER TABLE ... ADD of its own
    kComputedLater,  // in its place computing NULL, for an ALTER TABLE ... ALTER with the expression
  };
  // Extracted: the columns aligned on the longest name, each where place says.
  std::string CreateSQL(const DdlStyle& style,
                        const std::function<ColumnPlace(const TFldData&)>& place) const;
  std::string GetCompareCreateSQL() const override { return GetCreateSQL(); }
  std::string GetDropSQL() const override { return "DROP TABLE " + GetFormattedName(); }
  void AddDescriptionStatements(DescriptionList& list, bool only_changed) const override;

  std::string GetAddFieldSQL(const TFldData& column) const;
  std::string GetDropFieldSQL(const TFldData& column) const;
  std::string GetFieldPositionSQL(const TFldData& column, int position) const;

  // A column moved to a type the server does not change in place: a helper column of the new type
  // takes the values, then the column's name and place. The copy is to be committed before the old
  // column goes; DEFAULT and NOT NULL follow once the column is filled.
  struct RetypeSteps {
    std::string add_helper;
    std::string copy_values;
    std::string drop_column;
    std::string rename_helper;
    std::string place;
  };
  RetypeSteps GetRetypeFieldSQL(const TFldData& column, int position) const;

 private:
  TTblData& table_;
};

inline const TableDdl& TTblData::Ddl() const {
  return DdlAs<TableDdl>();
}
inline TableDdl& TTblData::Ddl() {
  return DdlAs<TableDdl>();
}

}  // namespace dbc
