#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "report/expression.h"
#include "report/function_registry.h"
#include "report/template.h"

namespace report {

// A template with every expression parsed and every band reference resolved.

struct CompiledObject {
  const ReportObject* source = nullptr;
  std::vector<TextSegment> segments;  // text objects
  ExprPtr expression;                 // pictures and barcodes
};

struct CompiledBand {
  const Band* source = nullptr;
  std::vector<CompiledObject> objects;
  std::vector<std::pair<std::string, ExprPtr>> params;
  ExprPtr condition;                         // group headers
  const CompiledBand* child = nullptr;       // printed right after this band
  const CompiledBand* data = nullptr;        // group header: its data band; group footer: its header
  const CompiledBand* footer = nullptr;      // group header: its footer
  std::vector<const CompiledBand*> details;  // data bands: detail bands they drive
  std::vector<const CompiledBand*> groups;   // data bands: group headers, outermost first
};

// Where an aggregate collects its rows and when it starts again.
struct AggregateSpec {
  const CompiledBand* target = nullptr;    // the data band whose rows it adds up
  const CompiledBand* reset_on = nullptr;  // group header or data band starting it again; null: never
  bool per_page = false;                   // page header and footer totals start again on each page
  ExprPtr argument;                        // null for COUNT
  std::string function;                    // upper case
};

struct CompiledPage {
  const Page* source = nullptr;
  std::deque<CompiledBand> bands;  // deque: pointers into it stay valid
  const CompiledBand* title = nullptr;
  const CompiledBand* summary = nullptr;
  const CompiledBand* page_header = nullptr;
  const CompiledBand* page_footer = nullptr;
  std::vector<const CompiledBand*> masters;
};

// A template query with its database resolved and the expressions of its parameters parsed.
struct CompiledQuery {
  const QueryComponent* source = nullptr;
  const DatabaseComponent* database = nullptr;
  std::vector<std::pair<std::string, ExprPtr>> params;  // the parameters that have an expression
};

struct CompiledTemplate {
  std::vector<CompiledPage> pages;
  std::map<std::string, CompiledQuery> queries;  // upper-case name
  std::map<std::string, ExprPtr> variables;      // upper-case name
  std::map<const Expr*, AggregateSpec> aggregates;
  bool uses_total_pages = false;
};

// Fails with a ReportError naming the fault: a bad expression, an unknown function, variable, band or
// database. `parameters` are names (upper case) the caller gives values for besides the variables.
CompiledTemplate CompileTemplate(const Template& report_template, const FunctionRegistry& functions,
                                 const std::set<std::string>& parameters = {});

// Names every expression can use besides template variables.
bool IsBuiltInVariable(std::string_view upper_name);

}  // namespace report
