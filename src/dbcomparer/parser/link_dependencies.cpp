// Links that follow from the declarations themselves, made once the whole structure is read.
#include <algorithm>

#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/parser/ddl_parser.h"

namespace dbc {
namespace {

// Stands guard before both the cast to TCtrData and the column comparison in the first pass, so a
// constraint of any other sort cannot claim an index.
bool IsKeyConstraint(const TDbObj& object) {
  return object.IsPrimaryOrUnique() || object.IsForeignKey();
}

// Dependency links to an index that is about to go.
void ForgetLinks(TObjs& objects, const TIdxData* index) {
  for (const auto& object : objects.Objects) {
    std::erase_if(object->Dependencies, [&](const TDependObj& link) { return link.Target == index; });
    std::erase_if(object->Dependants, [&](const TDependObj& link) { return link.Target == index; });
  }
}

}  // namespace

// Works in two passes: indices that merely back a key constraint are dropped first, then links are
// made for what is left. The order matters, because an index removed after linking would leave its
// table links behind.
void TIbParser::LinkDependencies() {
  if (objects_ == nullptr) {
    return;
  }
  TObjs& objects = *objects_;
  // An index named like a key constraint on the same columns is the constraint's own.
  for (std::size_t i = objects.Objects.size(); i-- > 0;) {
    // Walking from the back keeps the positions still to come valid. If entry 3 of 5 is removed,
    // the next one looked at is 2, which has not moved.
    const TDbObj& object = *objects.Objects[i];
    if (!object.IsIndex()) {
      continue;
    }
    const auto& index = static_cast<const TIdxData&>(object);
    // Name, table and column list must all agree, and the columns in the same order: an index on
    // (A, B) stays when the constraint of that name is on (B, A).
    const bool backs_constraint =
        std::any_of(objects.Objects.begin(), objects.Objects.end(), [&](const auto& other) {
          if (!IsKeyConstraint(*other)) {
            return false;
          }
          const auto& constraint = static_cast<const TCtrData&>(*other);
          return constraint.Name == index.Name && constraint.TableName == index.TableName &&
                 constraint.KeyColumns == index.IndexColumns;
        });
    if (backs_constraint) {
      // Links hold bare pointers to their target, so they are erased before the index itself is
      // removed. Neither index nor object may be used after the removal.
      ForgetLinks(objects, &index);
      objects.RemoveObject(&index);
    }
  }
  for (const auto& object : objects.Objects) {
    if (object->IsIndex()) {
      auto& index = static_cast<TIdxData&>(*object);
      TTblData* const table = objects.FindTable(index.TableName);
      AddDependency(&index, table);
      for (const std::string& column : index.IndexColumns) {
        AddDependency(&index, table, column);
      }
    } else if (object->IsConstraint()) {
      auto& constraint = static_cast<TCtrData&>(*object);
      TTblData* const table = objects.FindTable(constraint.TableName);
      AddDependency(&constraint, table);
      for (const std::string& column : constraint.KeyColumns) {
        AddDependency(&constraint, table, column);
      }
      // Keys and other constraints are finished here; the rest concerns the referenced side, which
      // a foreign key alone has.
      if (!constraint.IsForeignKey()) {
        continue;
      }
      TTblData* const referenced = objects.FindTable(constraint.RefTableName);
      AddDependency(&constraint, referenced);
      for (const std::string& column : constraint.RefColumns) {
        AddDependency(&constraint, referenced, column);
      }
      // Ties the foreign key to the key it points at. The loop does not stop at the first match,
      // so a primary and a unique constraint on the same columns are both linked.
      for (const auto& other : objects.Objects) {
        if (!other->IsPrimaryOrUnique()) {
          continue;
        }
        const auto& key = static_cast<const TCtrData&>(*other);
        if (key.TableName == constraint.RefTableName && key.KeyColumns == constraint.RefColumns) {
          AddDependency(&constraint, other.get());
        }
      }
    } else if (object->IsTable()) {
      // The domain link starts from the column, not from its table. Columns with a plain type have
      // an empty DomainName and get none.
      for (const auto& column : static_cast<TTblData&>(*object).Fields) {
        if (!column->DomainName.empty()) {
          AddDependency(column.get(), objects.FindDomain(column->DomainName));
        }
      }
    }
  }
}

}  // namespace dbc
