/*
 * Keeps the name lists and extract-all flags of a selection, looks up per-table clauses in
 * "TABLE=..." lines, and passes extraction events on to handlers that are set. The lists sit in
 * arrays indexed by the numeric value of the object kind, and HasList decides which kinds may be
 * changed there. Changes by kind test HasList directly, while lookups go through NameList, which
 * also maps constraints, indices and package parts to the list of their owner. Selected builds on
 * that mapping, so a foreign key is matched by its table's name.
 */
#include "scriptrunner/extract/metadata/extract_settings.h"

#include "base/text/ascii_case.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"

namespace qvs {
namespace {

// Guards the indexing of names_ and extract_all_, which have 26 slots: a kind added here needs an
// enum value below 26.
bool HasList(TExtractObject kind) {
  using enum TExtractObject;
  switch (kind) {
    case eoDomain:
    case eoTable:
    case eoView:
    case eoProcedure:
    case eoTrigger:
    case eoGenerator:
    case eoException:
    case eoUDF:
    case eoRole:
    case eoData:
    case eoPackage:
    case eoFunction:
    case eoCollation:
      return true;
    default:
      return false;
  }
}

std::string ValueAfterEquals(const std::vector<std::string>& lines, const std::string& table) {
  // The "=" is part of the prefix, so table ORD does not pick up a line meant for ORDERS. Case
  // matters and the first match wins: "ORD= A > 5 " yields "A > 5".
  const std::string head = table + "=";
  for (const std::string& line : lines) {
    if (line.starts_with(head)) {
      return base::Trim(line.substr(head.size(), 10000));
    }
  }
  return {};
}

}  // namespace

const std::vector<std::string>* TExtractSelection::NameList(TExtractObject kind) const {
  using enum TExtractObject;
  switch (kind) {
    case eoPrimaryKey:
    case eoForeignKey:
    case eoCheck:
    case eoIndex:
    case eoUnique:
      return &names_[static_cast<std::size_t>(eoTable)];
    case eoPackageHeader:
    case eoPackageBody:
      return &names_[static_cast<std::size_t>(eoPackage)];
    case eoCollation:
      return &names_[static_cast<std::size_t>(eoCollation)];
    default:
      return HasList(kind) ? &names_[static_cast<std::size_t>(kind)] : nullptr;
  }
}

std::vector<std::string>* TExtractSelection::NameList(TExtractObject kind) {
  return const_cast<std::vector<std::string>*>(std::as_const(*this).NameList(kind));
}

void TExtractSelection::SetExtractAll(TExtractObject kind, bool on) {
  if (HasList(kind)) {
    extract_all_[static_cast<std::size_t>(kind)] = on;
  }
}

void TExtractSelection::AddObjectName(TExtractObject kind, const std::string& name) {
  if (HasList(kind)) {
    names_[static_cast<std::size_t>(kind)].push_back(name);
  }
}

void TExtractSelection::ClearObjectNames(TExtractObject kind) {
  if (HasList(kind)) {
    names_[static_cast<std::size_t>(kind)].clear();
  }
}

bool TExtractSelection::Selected(TExtractObject kind, const std::string& name) const {
  const std::vector<std::string>* const list = NameList(kind);
  return list != nullptr && IndexOfExact(*list, name) >= 0;
}

std::string TExtractSettings::WhereClauseOf(const std::string& table) const {
  return ValueAfterEquals(WhereClauses, table);
}

std::string TExtractSettings::FieldListOf(const std::string& table) const {
  return ValueAfterEquals(DataTableFields, table);
}

void TExtractEvents::DoProgress(int id, const std::string& text) const {
  if (OnProgress) {
    OnProgress(id, text);
  }
}

void TExtractEvents::Notify(const NotifyEvent& event, TExtractObject kind, const std::string& name) const {
  if (event) {
    event(kind, name);
  }
}

void TExtractEvents::NotifySource(TExtractObject kind, const std::string& name,
                                  const std::string& text) const {
  if (OnObjectSource) {
    OnObjectSource(kind, name, text);
  }
}

}  // namespace qvs
