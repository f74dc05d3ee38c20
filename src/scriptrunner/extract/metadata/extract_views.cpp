// CREATE VIEW statements in an order in which every view follows the views it uses.
#include <algorithm>
#include <regex>
#include <set>

#include <map>

#include "base/text/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/view.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/dependency_order.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/metadata/model_objects.h"

namespace qvs {
namespace {

// The server keeps a trailing WITH CHECK without its OPTION.
std::string WithCheckOption(const std::string& source) {
  // Any run of blanks and control characters may stand between and after the two words. A source
  // ending in "with check" gets "WITH CHECK OPTION", while one that already ends in OPTION does
  // not match and stays unchanged.
  static const std::regex kTrailingCheck("WITH[\\x01-\\x20]+CHECK[\\x01-\\x20]*$", std::regex::icase);
  return std::regex_replace(source, kTrailingCheck, "WITH CHECK OPTION");
}

}  // namespace

// The sorted order is also stored back into the name list, because WriteComputedFields and the
// recreation script read their order from there. A name the model does not know counts as having
// no dependencies and is left out of the result. The returned pointers belong to the model.
std::vector<dbc::TViwData*> SchemaExtraction::OrderedViews() {
  dbc::TObjs& objects = extractor_.structure_->Container();
  std::vector<std::string>& list = extractor_.names_[static_cast<std::size_t>(TExtractObject::eoView)];
  list = OrderByDependencies(list, [&](const std::string& name) {
    const dbc::TViwData* const view = objects.FindView(name);
    return view != nullptr ? UsedRelations(*view, dbc::ObjKind::View) : std::vector<std::string>{};
  });
  std::vector<dbc::TViwData*> views;
  for (const std::string& name : list) {
    if (dbc::TViwData* view = objects.FindView(name)) {
      views.push_back(view);
    }
  }
  return views;
}

// Writes computed columns that had to wait for views. With a view name, only columns that view
// needs and whose own views come earlier are written; with an empty name, everything still
// unwritten goes out. ExtractAll makes that last call after the views.
void SchemaExtraction::WriteComputedFields(const std::string& before_view) {
  std::set<std::string> pending_views;
  if (!before_view.empty()) {
    const std::vector<std::string>& views =
        extractor_.names_[static_cast<std::size_t>(TExtractObject::eoView)];
    const auto at = std::find(views.begin(), views.end(), before_view);
    // The view itself counts as pending, as its text follows this call. For the order V1, V2, V3
    // and a call for V2 the set is V2 and V3, so a column reading V1 may go out and one reading V3
    // has to wait.
    pending_views.insert(at, views.end());
  }
  std::string text;
  for (ComputedField& field : computed_fields_) {
    if (field.written) {
      continue;
    }
    if (!before_view.empty()) {
      const bool needed =
          std::find(field.used_by.begin(), field.used_by.end(), before_view) != field.used_by.end();
      const bool ready = std::none_of(field.uses.begin(), field.uses.end(),
                                      [&](const std::string& view) { return pending_views.contains(view); });
      if (!needed || !ready) {
        continue;
      }
    }
    text += field.statement + "\r\n";
    // Marked at once, so a column used by several views appears before the first one possible and
    // not again.
    field.written = true;
  }
  if (text.empty()) {
    return;
  }
  extractor_.output_.Write(before_view.empty() ? "\r\n\r\n" + text + "\r\n\r\n" : text);
}

// Builds the text of each selected view in dependency order and sends it to one of three places:
// the script, a file per object, or the store from which the recreation script is made.
void SchemaExtraction::ExtractViews() {
  const bool comments = extractor_.Options.Has(TExtractOption::eopIncludeComments);
  const bool body_only = extractor_.Options.Has(TExtractOption::eopBodyOnly);
  const bool recreate = extractor_.Options.Has(TExtractOption::eopRecreateScript);
  // Has to precede OrderedViews, so that the views added here are sorted along with the selected
  // ones.
  if (recreate) {
    extractor_.DoProgress(100, "Analyzing dependencies of views...");
    extractor_.view_recreation_.AddDependentViews();
  }
  const std::vector<dbc::TViwData*> views = OrderedViews();
  if (views.empty()) {
    return;
  }
  // The sources as stored: the model keeps them in a form made for comparing.
  std::map<std::string, std::string> sources;
  ForEachCatalogRow(
      *extractor_.connection_,
      "select RDB$RELATION_NAME, RDB$VIEW_SOURCE from RDB$RELATIONS where RDB$VIEW_BLR is not null",
      [&](const dbc::Row& row) { sources[row.Text("RDB$RELATION_NAME")] = row.Raw("RDB$VIEW_SOURCE"); });
  extractor_.output_.SectionBanner("Views", !body_only && !recreate);
  dbc::DdlStyle style = extractor_.Style();
  // This replaces the verb chosen by Style(), so a view is never written with RECREATE even when
  // that option is set. CREATE OR ALTER needs both the flag and the option.
  const bool or_alter =
      extractor_.UseCreateOrAlter && extractor_.Options.Has(TExtractOption::eopAlterViewEnabled);
  style.verb = or_alter ? dbc::DdlVerb::kCreateOrAlter : dbc::DdlVerb::kCreate;
  view_texts_.clear();
  for (const dbc::TViwData* view : views) {
    extractor_.Notify(extractor_.OnBeforeExtractMetaObject, TExtractObject::eoView, view->Name);
    const std::string source =
        "\r\n" + WithCheckOption(base::Trim(extractor_.ReplaceTabs
                                                ? ExpandTabs(sources[view->Name], extractor_.TabWidth)
                                                : sources[view->Name]));
    std::string text;
    if (comments) {
      text = "\r\n/* View: " + view->Name + " */\r\n";
    }
    // With the body-only option both the header and the closing terminator are left out, which
    // leaves the bare source and, if wanted, its comment.
    if (!body_only) {
      text += view->Ddl().HeaderSQL(style);
    }
    text += source;
    if (!body_only) {
      text += "\r\n;\r\n\r\n\r\n";
    }
    // In recreate mode nothing is written yet, because drops and deactivations must come before
    // the first view text.
    if (recreate) {
      view_texts_[view->Name] = text;
    } else if (extractor_.VCSFiles) {
      extractor_.output_.AppendToObjectFile(text, view->Name, false, "view");
    } else {
      // The columns this view reads must exist before it is created, so they are written directly
      // ahead of it.
      WriteComputedFields(view->Name);
      extractor_.output_.Write(text);
      extractor_.output_.CommitAfterDDL();
    }
    extractor_.Notify(extractor_.OnAfterExtractMetaObject, TExtractObject::eoView, view->Name);
  }
  // Runs after the loop, when the texts of all views have been collected.
  if (recreate) {
    extractor_.view_recreation_.ExtractViewRecreateScript();
  }
}

}  // namespace qvs
