#pragma once

#include <memory>
#include <vector>

#include "dbcomparer/model/column.h"

namespace dbc {

class TTrgData;

class ViewDdl;

class TViwData : public TDbObj {
 public:
  explicit TViwData(TObjs* owner);
  const ViewDdl& Ddl() const;
  ViewDdl& Ddl();

  std::vector<std::unique_ptr<TFldData>> Columns;
  std::vector<TTrgData*> Triggers;  // filed by the container; not owned
  bool WithCheckOption = false;

  TFldData* AddColumn(std::unique_ptr<TFldData> column);
  TFldData* FindColumn(const std::string& name) const;
  void LinkColumns();

  // A trailing WITH CHECK OPTION moves into the flag.
  void SetSource(const std::string& text) override;
  void SetRecreate(bool on) override;
  void MarkDependents() override;
  void SetDropped(bool on) override;
  TDiffSet CompareWith(const TDbObj* other) override;
};

// The statements of a view, and the stand-in view with its columns that depends on nothing.
class ViewDdl : public ObjectDdl {
 public:
  explicit ViewDdl(TViwData& view) : ObjectDdl(view), view_(view) {}

  std::string GetColumnListSQL() const;
  // Extracted: CREATE (OR ALTER) VIEW with its column list, up to AS; the query follows as stored.
  std::string HeaderSQL(const DdlStyle& style) const;
  // A view with the same columns and types that depends on nothing.
  std::string GetDummyViewSQL(const std::string& prefix) const;
  std::string GetDummySelect() const;
  std::string GetCreateSQL() const override { return Text("CREATE"); }
  std::string GetDropSQL() const override { return "DROP VIEW " + GetFormattedName(); }
  std::string DropSQL(const DdlStyle& style) const override {
    return "DROP VIEW " + style.Name(view_, view_.Name);
  }
  std::string GetAlterSQL() const override { return Text("ALTER"); }
  void AddDescriptionStatements(DescriptionList& list, bool only_changed) const override;

 private:
  std::string Text(const std::string& verb) const;
  TViwData& view_;
};

inline const ViewDdl& TViwData::Ddl() const {
  return DdlAs<ViewDdl>();
}
inline ViewDdl& TViwData::Ddl() {
  return DdlAs<ViewDdl>();
}

}  // namespace dbc
