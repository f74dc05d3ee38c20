/*
 * Turns a parsed report template into a form ready to run, with expressions parsed, references
 * between bands turned into pointers and faults reported as a ReportError that says where they
 * are. CompileTemplate runs a one-use Compiler: it parses the variables, then the queries, then
 * each page, and checks the variable and query expressions last. Within a page the bands are
 * registered first, then linked, and only then are their objects compiled, because an aggregate's
 * default scope is read from those links. The result points into the template, which must outlive
 * it.
 */
#include "report/compiled_template.h"

#include <algorithm>
#include <set>

#include "report/evaluator.h"
#include "report/rich_text.h"

namespace report {
namespace {

bool IsDataBand(const CompiledBand& band) {
  return band.source->type == BandType::kMasterData || band.source->type == BandType::kDetailData;
}

std::string BandLabel(const Band& band) {
  return band.name.empty() ? "(unnamed band)" : "'" + band.name + "'";
}

class Compiler {
 public:
  Compiler(const Template& t, const FunctionRegistry& functions, const std::set<std::string>& parameters)
      : template_(t), functions_(functions), parameters_(parameters) {}

  CompiledTemplate Run() {
    // Every variable is parsed before any expression is checked, so an expression may use a
    // variable defined further down.
    for (const Variable& variable : template_.variables) {
      out_.variables[UpperAscii(variable.name)] =
          Parse(variable.expression, "variable '" + variable.name + "'");
    }
    CompileQueries();
    // The bands of a page point at each other, and a growing vector may copy its elements, so room
    // is reserved first.
    out_.pages.reserve(template_.pages.size());
    for (const Page& page : template_.pages) {
      out_.pages.emplace_back();
      CompilePage(page, out_.pages.back());
    }
    for (const auto& [name, expr] : out_.variables) {
      CheckExpression(*expr, nullptr, nullptr, "variable '" + name + "'");
    }
    for (const auto& [name, query] : out_.queries) {
      for (const auto& [param, expr] : query.params) {
        CheckExpression(*expr, nullptr, nullptr,
                        "query '" + query.source->name + "' parameter '" + param + "'");
      }
    }
    // Moving keeps the band pointers valid, because the pages and their bands stay where they are
    // in memory; a copy would still point at the bands of the original.
    return std::move(out_);
  }

 private:
  [[noreturn]] static void Fail(const std::string& where, const std::string& message) {
    throw ReportError(where + ": " + message);
  }

  // The parser's message gets the place in front, so the reader learns which variable, band or
  // query holds the bad expression.
  ExprPtr Parse(const std::string& text, const std::string& where) {
    try {
      return ParseExpression(text);
    } catch (const ReportError& e) {
      Fail(where, e.what());
    }
  }

  void CompileQueries() {
    std::map<std::string, const DatabaseComponent*> databases;
    for (const DatabaseComponent& database : template_.databases) {
      // Names are compared in upper case, so 'Main' and 'MAIN' clash.
      if (!databases.emplace(UpperAscii(database.name), &database).second) {
        Fail("database '" + database.name + "'", "the name is used twice");
      }
    }
    for (const QueryComponent& query : template_.queries) {
      const std::string where = "query '" + query.name + "'";
      CompiledQuery compiled;
      compiled.source = &query;
      if (query.database.empty()) {
        if (template_.databases.empty()) {
          Fail(where, "the template has no <database> to read from");
        }
        // A query that names no database reads from the first one in the template.
        compiled.database = &template_.databases.front();
      } else {
        const auto it = databases.find(UpperAscii(query.database));
        if (it == databases.end()) {
          Fail(where, "names an unknown database '" + query.database + "'");
        }
        compiled.database = it->second;
      }
      for (const QueryParam& param : query.params) {
        // A parameter without an expression is left out of the compiled list, so the checks that
        // follow never see it.
        if (!param.expression.empty()) {
          compiled.params.emplace_back(param.name,
                                       Parse(param.expression, where + " parameter '" + param.name + "'"));
        }
      }
      if (!out_.queries.emplace(UpperAscii(query.name), std::move(compiled)).second) {
        Fail(where, "the name is used twice");
      }
    }
    // Queries already cleared are shared between the walks, so one used by several others is
    // followed only once.
    std::set<std::string> done;
    for (const auto& [name, query] : out_.queries) {
      std::vector<std::string> path;
      CheckQueryCycle(name, path, done);
    }
  }

  // A query whose parameters read itself, directly or through other queries, could never open.
  void CheckQueryCycle(const std::string& name, std::vector<std::string>& path, std::set<std::string>& done) {
    // A dataset that is no template query ends the walk here without an error.
    const auto it = out_.queries.find(name);
    if (it == out_.queries.end() || done.count(name) != 0) {
      return;
    }
    // The path holds the queries being followed right now. If A reads B and B reads A, the path is
    // A, B when A turns up again, and the error names A.
    if (std::find(path.begin(), path.end(), name) != path.end()) {
      Fail("query '" + it->second.source->name + "'", "its parameters read the query itself");
    }
    path.push_back(name);
    for (const auto& [param, expr] : it->second.params) {
      WalkExpression(*expr, [&](const Expr& node) {
        if (node.kind == Expr::Kind::kField) {
          CheckQueryCycle(UpperAscii(node.dataset), path, done);
        }
      });
    }
    path.pop_back();
    // Marking the query earlier would make the test at the top return before a loop back to it was
    // noticed.
    done.insert(name);
  }

  void CompilePage(const Page& page, CompiledPage& out) {
    out.source = &page;
    std::map<std::string, CompiledBand*> by_name;
    // All bands get their address before any is linked, so a band may name one that comes later on
    // the page. An unnamed band is kept but cannot be referred to.
    for (const Band& band : page.bands) {
      CompiledBand& compiled = out.bands.emplace_back();
      compiled.source = &band;
      if (!band.name.empty() && !by_name.emplace(band.name, &compiled).second) {
        Fail("band '" + band.name + "'", "the name is used twice");
      }
    }
    // The map is local to this call; the pointer is read only while the objects below are
    // compiled.
    page_names_ = &by_name;
    for (CompiledBand& band : out.bands) {
      ResolveBand(band, by_name, out);
    }
    for (CompiledBand& band : out.bands) {
      CompileObjects(band, out);
    }
  }

  // The result is never null: a missing or unknown name throws. Band names must match in case,
  // unlike those of queries and variables.
  CompiledBand* Lookup(const std::map<std::string, CompiledBand*>& by_name, const Band& band,
                       const std::string& ref, const char* attribute) {
    if (ref.empty()) {
      Fail("band " + BandLabel(band), std::string("attribute '") + attribute + "' is required");
    }
    const auto it = by_name.find(ref);
    if (it == by_name.end()) {
      Fail("band " + BandLabel(band), std::string(attribute) + " names an unknown band '" + ref + "'");
    }
    return it->second;
  }

  void SetOnce(const CompiledBand*& slot, const CompiledBand& band) {
    if (slot != nullptr) {
      Fail("band " + BandLabel(*band.source), "a page has only one band of this type");
    }
    slot = &band;
  }

  void ResolveBand(CompiledBand& band, const std::map<std::string, CompiledBand*>& by_name,
                   CompiledPage& page) {
    const Band& source = *band.source;
    const std::string where = "band " + BandLabel(source);
    switch (source.type) {
      case BandType::kReportTitle:
        SetOnce(page.title, band);
        break;
      case BandType::kReportSummary:
        SetOnce(page.summary, band);
        break;
      case BandType::kPageHeader:
        SetOnce(page.page_header, band);
        break;
      case BandType::kPageFooter:
        SetOnce(page.page_footer, band);
        break;
      case BandType::kMasterData:
      case BandType::kDetailData:
        if (source.dataset.empty()) {
          Fail(where, "a data band needs a dataset");
        }
        if (source.type == BandType::kMasterData) {
          page.masters.push_back(&band);
        } else {
          // The link runs from master to detail, so a detail band is not listed among the page's
          // masters.
          CompiledBand* master = Lookup(by_name, source, source.master, "master");
          if (!IsDataBand(*master) || master == &band) {
            Fail(where, "its master must be another data band");
          }
          master->details.push_back(&band);
        }
        for (const BandParam& param : source.params) {
          band.params.emplace_back(param.name,
                                   Parse(param.expression, where + " parameter '" + param.name + "'"));
        }
        break;
      case BandType::kGroupHeader: {
        CompiledBand* data = Lookup(by_name, source, source.data_band, "data");
        if (!IsDataBand(*data)) {
          Fail(where, "a group header belongs to a data band");
        }
        if (source.condition.empty()) {
          Fail(where, "a group header needs a condition");
        }
        band.condition = Parse(source.condition, where + " condition");
        band.data = data;
        // Headers are added in page order, which makes the first one listed for a data band the
        // outermost group.
        data->groups.push_back(&band);
        break;
      }
      case BandType::kGroupFooter: {
        CompiledBand* header = Lookup(by_name, source, source.data_band, "data");
        if (header->source->type != BandType::kGroupHeader || header->footer != nullptr) {
          Fail(where, "a group footer names its own group header");
        }
        header->footer = &band;
        // A footer points at its header, not at the data band, which is one more step away through
        // the header.
        band.data = header;
        break;
      }
      case BandType::kChild: {
        CompiledBand* parent = Lookup(by_name, source, source.parent, "parent");
        if (parent->child != nullptr) {
          Fail(where, "band '" + source.parent + "' already has a child");
        }
        // Following the children of this band must not lead to its new parent. If A is already the
        // child of B, making B the child of A walks B, then A, and stops; a band naming itself
        // fails on the first step.
        for (const CompiledBand* b = &band; b != nullptr; b = b->child) {
          if (b == parent) {
            Fail(where, "child bands form a loop");
          }
        }
        parent->child = &band;
        break;
      }
    }
  }

  // The data band whose rows an aggregate in `band` adds up by default, and when it starts again.
  void DefaultScope(const CompiledBand& band, const CompiledPage& page, AggregateSpec& aggregate) {
    const CompiledBand* b = &band;
    // A child band counts as the band it follows.
    for (int guard = 0; b->source->type == BandType::kChild && guard < 1000; ++guard) {
      // Links lead only from parent to child, so the parent is found by scanning the page. Each
      // round climbs one level until a band of another type is reached.
      for (const CompiledBand& other : page.bands) {
        if (other.child == b) {
          b = &other;
          break;
        }
      }
    }
    switch (b->source->type) {
      case BandType::kGroupHeader:
        aggregate.target = b->data;
        aggregate.reset_on = b;
        break;
      case BandType::kGroupFooter:
        aggregate.target = b->data->data;
        aggregate.reset_on = b->data;
        break;
      case BandType::kMasterData:
      case BandType::kDetailData:
        aggregate.target = b;
        aggregate.reset_on = b;
        break;
      case BandType::kPageHeader:
      case BandType::kPageFooter:
        aggregate.per_page = true;
        [[fallthrough]];
      default:
        // With no master on the page the target stays null, which is an error unless the call
        // itself names a band.
        aggregate.target = page.masters.empty() ? nullptr : page.masters.front();
        break;
    }
  }

  void CompileAggregate(const Expr& call, const CompiledBand& band, const CompiledPage& page,
                        const std::string& where) {
    AggregateSpec aggregate;
    aggregate.function = UpperAscii(call.name);
    DefaultScope(band, page, aggregate);
    const bool count = aggregate.function == "COUNT";
    // The band name is optional and comes last: SUM(Price, Orders) has it at index 1,
    // COUNT(Orders) at index 0.
    const std::size_t band_arg = count ? 0 : 1;
    if (!count) {
      aggregate.argument = call.args[0];
    }
    if (call.args.size() > band_arg) {
      const Expr& name = *call.args[band_arg];
      const auto it = name.kind == Expr::Kind::kName ? page_names_->find(name.name) : page_names_->end();
      if (it == page_names_->end() || !IsDataBand(*it->second)) {
        Fail(where, call.name + ": the last argument must name a data band");
      }
      // A named band replaces only the target; the point where the total starts again still comes
      // from the band holding the object.
      aggregate.target = it->second;
    }
    if (aggregate.target == nullptr) {
      Fail(where, call.name + ": no data band to add up");
    }
    // The key is the address of the call's node, so the expression tree must live as long as this
    // entry.
    out_.aggregates[&call] = aggregate;
  }

  // Functions, variables and aggregates must all be known.
  void CheckExpression(const Expr& expr, const CompiledBand* band, const CompiledPage* page,
                       const std::string& where) {
    try {
      CheckFunctions(expr, functions_);
    } catch (const ReportError& e) {
      Fail(where, e.what());
    }
    // Band names inside aggregates are not variables. They are noted when the call is visited,
    // which relies on the walk reaching a call before its arguments.
    std::set<const Expr*> band_args;
    WalkExpression(expr, [&](const Expr& node) {
      if (node.kind == Expr::Kind::kCall && IsAggregate(node.name)) {
        if (band == nullptr) {
          Fail(where, node.name + " is allowed only in band objects");
        }
        CompileAggregate(node, *band, *page, where);
        const std::size_t band_arg = UpperAscii(node.name) == "COUNT" ? 0 : 1;
        if (node.args.size() > band_arg) {
          band_args.insert(node.args[band_arg].get());
        }
        for (const auto& arg : node.args) {
          WalkExpression(*arg, [&](const Expr& inner) {
            if (inner.kind == Expr::Kind::kCall && IsAggregate(inner.name)) {
              Fail(where, "aggregates cannot be nested");
            }
          });
        }
      } else if (node.kind == Expr::Kind::kName && band_args.count(&node) == 0) {
        const std::string upper = UpperAscii(node.name);
        if (upper == "TOTALPAGES") {
          out_.uses_total_pages = true;
        }
        if (!IsBuiltInVariable(upper) && out_.variables.count(upper) == 0 && parameters_.count(upper) == 0) {
          Fail(where, "unknown variable '" + node.name + "'");
        }
      }
    });
  }

  void CompileObjects(CompiledBand& band, const CompiledPage& page) {
    const std::string band_where = "band " + BandLabel(*band.source);
    // Parameters and conditions are checked without a band, so aggregates are allowed only in the
    // objects.
    for (const auto& [name, expr] : band.params) {
      CheckExpression(*expr, nullptr, nullptr, band_where + " parameter '" + name + "'");
    }
    if (band.condition) {
      CheckExpression(*band.condition, nullptr, nullptr, band_where + " condition");
    }
    for (const ReportObject& object : band.source->objects) {
      CompiledObject compiled;
      compiled.source = &object;
      const std::string where =
          band_where + " object " + (object.name.empty() ? "(unnamed)" : "'" + object.name + "'");
      if (const auto* text = std::get_if<TextObject>(&object.body)) {
        try {
          compiled.segments = ParseText(text->text);
        } catch (const ReportError& e) {
          Fail(where, e.what());
        }
        for (const TextSegment& segment : compiled.segments) {
          if (segment.expression) {
            CheckExpression(*segment.expression, &band, &page, where);
          }
        }
      } else if (const auto* rich = std::get_if<RichTextObject>(&object.body)) {
        // The markup is checked here, so a wrong tag stops the report before any output.
        try {
          ParseRichText(rich->markup);
          compiled.segments = ParseText(rich->markup);
        } catch (const ReportError& e) {
          Fail(where, e.what());
        }
        for (const TextSegment& segment : compiled.segments) {
          if (segment.expression) {
            CheckExpression(*segment.expression, &band, &page, where);
          }
        }
      } else if (const auto* picture = std::get_if<PictureObject>(&object.body);
                 picture && !picture->expression.empty()) {
        compiled.expression = Parse(picture->expression, where);
      } else if (const auto* barcode = std::get_if<BarcodeObject>(&object.body)) {
        compiled.expression = Parse(barcode->expression, where);
      }
      // Null for text, which was checked segment by segment, and for a picture without an
      // expression.
      if (compiled.expression) {
        CheckExpression(*compiled.expression, &band, &page, where);
      }
      band.objects.push_back(std::move(compiled));
    }
  }

  const Template& template_;
  const FunctionRegistry& functions_;
  const std::set<std::string>& parameters_;
  const std::map<std::string, CompiledBand*>* page_names_ = nullptr;
  CompiledTemplate out_;
};

}  // namespace

// The comparison is exact, so the caller must pass the name in upper case: 'Page' gives false.
bool IsBuiltInVariable(std::string_view upper_name) {
  return upper_name == "PAGE" || upper_name == "TOTALPAGES" || upper_name == "LINE" || upper_name == "DATE" ||
         upper_name == "TIME";
}

// The result keeps pointers to the template's bands, objects, queries and databases, but none to
// the functions or parameters.
CompiledTemplate CompileTemplate(const Template& report_template, const FunctionRegistry& functions,
                                 const std::set<std::string>& parameters) {
  return Compiler(report_template, functions, parameters).Run();
}

}  // namespace report
