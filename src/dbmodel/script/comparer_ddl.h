#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbcomparer/model/ddl_style.h"
#include "dbcomparer/model/description_sql.h"
#include "dbmodel/ddl/catalog_type.h"
#include "dbmodel/ddl/ddl_items.h"

namespace dbc {
class TObjs;
}

namespace dbm {

class TCaseTable;

// The statements of model items, written by the metadata comparer's object classes (the one writer
// of each kind's DDL): each item becomes the comparer's object and writes itself in the style of a
// script a person reads, with the model's name rule.
class ComparerDdl {
 public:
  explicit ComparerDdl(bool upper_case_names);
  ~ComparerDdl();
  ComparerDdl(const ComparerDdl&) = delete;
  ComparerDdl& operator=(const ComparerDdl&) = delete;

  // The domain stays known to the columns written after it. Without its check when the check is
  // added later.
  std::string CreateDomain(const TCDomain& domain, bool with_check = true);
  // A name as the statements write it.
  std::string Name(const std::string& name) const { return style_.name(name); }
  // The columns a script creates, without the statement's terminator.
  std::string CreateTable(const TCaseTable& table) const;
  std::string AddKey(const TCaseTable& table, const TCKey& key) const;
  std::string AddCheck(const TCaseTable& table, const std::string& name, const std::string& expression) const;
  std::string CreateIndex(const TCaseTable& table, const TCIndex& index) const;
  std::string CreateTrigger(const TCTrigger& trigger) const;
  std::string CreateException(const TCException& exception) const;
  // A procedure read from the model's source (parameters, RETURNS part, AS and the body): created
  // with an empty body, from a source whose column types are written out, or altered to its own.
  // Failures to read the source go to errors.
  std::string CreateProcedureStub(const TCProcedure& procedure, const std::string& resolved_source,
                                  std::vector<std::string>& errors) const;
  std::string AlterProcedure(const TCProcedure& procedure, std::vector<std::string>& errors) const;
  std::string CreateGenerator(const std::string& name) const;
  // Description statements in a mode: DESCRIBE, COMMENT ON or an update of the system table.
  std::string DescribeObject(const dbc::DescribedObject& object, const std::string& text,
                             dbc::TUpdateDescriptionType mode) const;
  std::string DescribeColumn(const std::string& table, const std::string& column, const std::string& text,
                             dbc::TUpdateDescriptionType mode) const;
  std::string SetGenerator(const std::string& name, std::int64_t value) const;

 private:
  std::unique_ptr<dbc::TObjs> objects_;
  dbc::DdlStyle style_;
};

}  // namespace dbm
