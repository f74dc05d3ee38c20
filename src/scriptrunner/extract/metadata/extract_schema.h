#pragma once

#include <map>
#include <string>
#include <vector>

#include "scriptrunner/extract/metadata/extract_options.h"

namespace dbc {
class TTblData;
class TViwData;
}  // namespace dbc

namespace qvs {

class TpFIBExtract;

// The objects written straight from the catalog model: domains, generators, exceptions, UDFs,
// roles, collations, tables with their constraints and indices, and views.
class SchemaExtraction {
 public:
  explicit SchemaExtraction(TpFIBExtract& extractor) : extractor_(extractor) {}

  // Forgets what the last run collected.
  void Reset();

  void ExtractDomains();
  void ExtractGenerators();
  void ExtractExceptions();
  void ExtractUDFs();
  void ExtractRoles();
  void ExtractCollations();
  void ExtractTables();
  void ExtractViews();
  void ExtractConstraints(TExtractObject kind);
  void ExtractIndices();
  // The deferred computed columns that can be added before the view (all that are left when empty).
  void WriteComputedFields(const std::string& before_view);
  // The statements that set each identity column's generator to where the table's rows left it.
  void WriteIdentityRestarts();
  // The CHECKs of domains that read other objects, added after the rows.
  void WriteDeferredDomainChecks();

  // The indices written, for their descriptions.
  std::vector<std::string>& IndexNames() { return index_names_; }
  // The texts of the views, for the recreation script.
  const std::map<std::string, std::string>& ViewTexts() const { return view_texts_; }

 private:
  std::vector<dbc::TTblData*> OrderedTables();
  std::vector<dbc::TViwData*> OrderedViews();
  std::vector<std::string> IdentityRestarts(const dbc::TTblData& table);

  TpFIBExtract& extractor_;
  // A computed column added after the tables: before the first view that reads it, after the views
  // it reads.
  struct ComputedField {
    std::string statement;
    std::vector<std::string> used_by;
    std::vector<std::string> uses;
    bool written = false;
  };
  std::vector<ComputedField> computed_fields_;
  std::vector<std::string> autoincrement_statements_;
  std::vector<std::string> deferred_domain_checks_;
  std::vector<std::string> index_names_;
  std::map<std::string, std::string> view_texts_;
};

}  // namespace qvs
