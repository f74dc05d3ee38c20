// Triggers: database and DDL triggers, the triggers of updatable views (first with a dummy body, so
// that views and routines that fire them compile, later altered to the real one) and table triggers.
#include "scriptrunner/extract/metadata/extract_triggers.h"

#include <memory>

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/trigger.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "sql/format/code_formatter.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// Names no table, column or routine, so it compiles whatever else exists in the database at that
// point.
constexpr const char* kDummyBody = "AS\r\nBEGIN\r\n  POST_EVENT 'DUMMY_EVENT';\r\nEND";

}  // namespace

// One selected catalog row with a model built from it. The row owns the model, and both live in
// ForEachTrigger's local list, so a visitor must not keep references past its call.
struct TriggerExtraction::TriggerRow {
  std::string name;
  std::string source;
  std::unique_ptr<dbc::TTrgData> model;
};

// Builds the catalog query for one group of triggers. The condition is appended to an existing
// WHERE clause, so it has to begin with "and".
std::string TriggerExtraction::TriggerQuery(const std::string& condition) const {
  const std::uint32_t features = extractor_.ServerFeatures();
  std::string sql =
      "select t.rdb$trigger_name,\r\nt.rdb$trigger_source,\r\nt.rdb$relation_name,\r\n"
      "t.rdb$trigger_sequence,\r\nt.rdb$trigger_type,\r\nt.rdb$trigger_inactive,\r\n"
      "r.rdb$view_blr\r\n";
  // Older servers lack these columns. Typed nulls under the same aliases take their place, so
  // ForEachTrigger can read the row the same way for every server.
  sql +=
      (features & kFeaturePackages) != 0
          ? ", t.rdb$engine_name as ENGINE_NAME\r\n, t.rdb$entrypoint as ENTRY_POINT\r\n"
          : ", cast(null as varchar(64)) as ENGINE_NAME\r\n, cast(null as varchar(255)) as ENTRY_POINT\r\n";
  sql += (features & kFeatureSqlSecurity) != 0 ? ", t.rdb$sql_security as SQL_SECURITY\r\n"
                                               : ", cast(null as integer) as SQL_SECURITY\r\n";
  // The left join keeps database and DDL triggers, which have no relation; an inner join would
  // drop them.
  sql +=
      "from rdb$triggers t\r\nleft join rdb$relations r on (t.rdb$relation_name = r.rdb$relation_name)\r\n"
      "where ((t.rdb$system_flag = 0) or (t.rdb$system_flag is null))\r\n";
  const std::vector<std::string>& list = *extractor_.NameList(TExtractObject::eoTrigger);
  // Up to 29 names are filtered by the server. From 30 on the query returns the whole group, and
  // the Selected test in ForEachTrigger does the filtering.
  if (list.size() < 30) {
    sql += "and " + BuildInList(list, "t.rdb$trigger_name") + "\r\n";
  }
  return sql + "\r\n" + condition + "\r\norder by t.rdb$trigger_name";
}

void TriggerExtraction::ForEachTrigger(const std::string& condition,
                                       const std::function<void(const TriggerRow&)>& visit) {
  std::vector<TriggerRow> rows;
  ForEachCatalogRow(*extractor_.connection_, TriggerQuery(condition), [&](const dbc::Row& row) {
    TriggerRow trigger;
    trigger.name = row.Text("RDB$TRIGGER_NAME");
    if (!extractor_.Selected(TExtractObject::eoTrigger, trigger.name)) {
      return;
    }
    trigger.source = row.Raw("RDB$TRIGGER_SOURCE");
    trigger.model = std::make_unique<dbc::TTrgData>(&extractor_.structure_->Container());
    dbc::TTrgData& model = *trigger.model;
    model.SetName(trigger.name);
    model.SetRelationName(row.Text("RDB$RELATION_NAME"));
    model.TriggerPosition = static_cast<int>(row.Int("RDB$TRIGGER_SEQUENCE"));
    model.SetTriggerType(row.Int("RDB$TRIGGER_TYPE"));
    model.Active = row.Int("RDB$TRIGGER_INACTIVE") != 1;
    model.EngineName = row.Text("ENGINE_NAME");
    model.EntryPoint = row.Text("ENTRY_POINT");
    // Shifted by one to keep "not set" apart from false: null gives 0, a stored 0 gives 1 and a
    // stored 1 gives 2.
    model.SqlSecurity = row.IsNull("SQL_SECURITY") ? 0 : static_cast<int>(row.Int("SQL_SECURITY")) + 1;
    rows.push_back(std::move(trigger));
  });
  // The rows are read first: the visitor may run catalog queries of its own.
  for (const TriggerRow& row : rows) {
    visit(row);
  }
}

// Puts together one trigger statement from optional comment, head, body and terminator. The body
// is a parameter of its own, so the same row can be written with its real source or with the dummy
// body. Besides returning the text, it may add to delayed_activation_.
std::string TriggerExtraction::TriggerStatement(const TriggerRow& trigger, dbc::DdlVerb verb,
                                                const std::string& body, bool delayed, bool terminate) {
  const bool single = extractor_.Options.Has(TExtractOption::eopSingleObject);
  const bool body_only = extractor_.Options.Has(TExtractOption::eopBodyOnly);
  const dbc::TTrgData& model = *trigger.model;
  dbc::DdlStyle style = extractor_.Style();
  style.verb = verb;
  std::string text;
  if (!single) {
    text = "\r\n\r\n";
    if (extractor_.Options.Has(TExtractOption::eopIncludeComments) && !body_only) {
      text += "/* Trigger: " + trigger.name + " */\r\n";
    }
  }
  if (verb == dbc::DdlVerb::kAlter) {
    // Assigns instead of appending, so an altered trigger loses the comment built above and gets
    // its head even in body-only mode. The delayed flag has no effect on this path.
    text = "\r\n\r\n" + model.Ddl().ExtractedHeadSQL(style, false);
  } else if (!body_only) {
    // Database and DDL triggers written inactive are activated at the end of the script.
    const bool held_back = delayed && model.Active;
    // A trigger that is active in the database gets an inactive head here and an activation
    // statement in the queue. One that is already inactive is written inactive too but not queued,
    // so the end of the script does not switch it on.
    if (held_back) {
      if (!delayed_activation_.empty()) {
        delayed_activation_ += "\r\n";
      }
      delayed_activation_ += model.Ddl().ActivitySQL(style, true) + ";";
      if (extractor_.OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit)) {
        delayed_activation_ += "\r\nCOMMIT WORK;\r\n";
      }
    }
    text += model.Ddl().ExtractedHeadSQL(style, held_back || !model.Active);
  }
  // Tabs are expanded just for bodies without an entry point; the body of an external trigger
  // passes unchanged.
  text += model.Ddl().ExtractedBodySQL(style, model.EntryPoint.empty() && extractor_.ReplaceTabs
                                                  ? ExpandTabs(body, extractor_.TabWidth)
                                                  : body);
  // A single object or a bare body is left without a terminator, unless a recreate script is being
  // built, which needs one after each statement. The caret has to match the SET TERM that
  // ExtractTriggers writes around the statements.
  if (terminate && ((!single && !body_only) || extractor_.Options.Has(TExtractOption::eopRecreateScript))) {
    text = base::CloseLineComment(base::TrimRight(text)) +
           (extractor_.Options.Has(TExtractOption::eopDontUseSetTerm) ? ";" : "\r\n^");
  }
  return text;
}

// A file of its own gets the text without the surrounding blank lines. The commit step follows in
// both modes.
void TriggerExtraction::WriteTrigger(const std::string& name, const std::string& text) {
  if (extractor_.VCSFiles) {
    extractor_.output_.AppendToObjectFile(base::Trim(text), name, false, "trg");
  } else {
    extractor_.output_.Write(text);
  }
  extractor_.output_.CommitAfterDDL();
}

// Runs three passes whose conditions do not overlap and together cover every trigger: those
// without a relation, those on views, and those on tables. View triggers may get two passes, the
// first to make them exist and the second to give them their real body.
void TriggerExtraction::ExtractTriggers(bool for_recreate) {
  using enum TExtractObject;
  const bool comments = extractor_.Options.Has(TExtractOption::eopIncludeComments) &&
                        !extractor_.Options.Has(TExtractOption::eopBodyOnly);
  const bool recreate = extractor_.Options.Has(TExtractOption::eopRecreateScript);
  const bool no_set_term = extractor_.Options.Has(TExtractOption::eopDontUseSetTerm);
  const bool quiet = extractor_.Options.Has(TExtractOption::eopBodyOnly) ||
                     extractor_.Options.Has(TExtractOption::eopSingleObject) || extractor_.VCSFiles ||
                     no_set_term;
  // A plain script gets SET TERM. A single object does not, unless it is part of a recreate
  // script, and the option against SET TERM wins over both. The closing call at the end takes the
  // same value, so the switch stays paired.
  const bool set_term = !quiet || (recreate && !no_set_term);
  extractor_.output_.SectionBanner("Triggers", !extractor_.Options.Has(TExtractOption::eopBodyOnly));
  extractor_.output_.SetTermCaret(set_term);
  // Passed on in the first pass alone; triggers of views and tables keep their own activity from
  // the start.
  const bool delayed =
      !extractor_.VCSFiles && extractor_.OptionsEx.Has(TExtractOptionEx::eoxDelayedTriggerActivation);
  const auto notified = [&](const TriggerRow& trigger, const std::function<void()>& write) {
    extractor_.Notify(extractor_.OnBeforeExtractMetaObject, eoTrigger, trigger.name);
    write();
    extractor_.Notify(extractor_.OnAfterExtractMetaObject, eoTrigger, trigger.name);
  };
  const auto banner = [&](bool& written, const std::string& title) {
    if (!written && comments) {
      extractor_.output_.Write("\r\n\r\n" + MakeCommentBanner(title) + "\r\n\r\n");
    }
    // Set even when comments are off, because view_triggers also tells the code below whether any
    // view trigger was found.
    written = true;
  };

  bool database_banner = false;
  ForEachTrigger("and (t.rdb$relation_name is null)", [&](const TriggerRow& trigger) {
    banner(database_banner, "Database event triggers");
    notified(trigger, [&] {
      // Create-or-alter takes precedence over alter-only when both are set; the table pass keeps
      // the same order.
      if (extractor_.UseCreateOrAlter) {
        WriteTrigger(trigger.name,
                     TriggerStatement(trigger, dbc::DdlVerb::kCreateOrAlter, trigger.source, delayed));
      } else if (extractor_.AlterTriggersOnly) {
        WriteTrigger(trigger.name, TriggerStatement(trigger, dbc::DdlVerb::kAlter, trigger.source, false));
      } else {
        WriteTrigger(trigger.name, TriggerStatement(trigger, dbc::DdlVerb::kCreate, trigger.source, delayed));
      }
    });
  });

  bool view_triggers = false;
  // In alter-only mode view_triggers stays false, so the second pass over view triggers is skipped
  // as well.
  if (!extractor_.AlterTriggersOnly) {
    const dbc::DdlVerb verb =
        extractor_.UseCreateOrAlter ? dbc::DdlVerb::kCreateOrAlter : dbc::DdlVerb::kCreate;
    ForEachTrigger("and (r.rdb$view_blr is not null)", [&](const TriggerRow& trigger) {
      banner(view_triggers, "Triggers for updatable views");
      notified(trigger, [&] {
        std::string text;
        if (extractor_.VCSFiles || recreate) {
          if (!for_recreate) {
            text = TriggerStatement(trigger, verb, trigger.source, false);
          } else if (extractor_.CommentRoutineBodies) {
            // The statement is requested without its terminator, which is then added after
            // CommentTriggerBody has run. Otherwise the terminator would be part of the text whose
            // body is commented out.
            text = CommentTriggerBody(
                       TriggerStatement(trigger, dbc::DdlVerb::kAlter, trigger.source, false, false)) +
                   (no_set_term ? "" : "\r\n") + extractor_.output_.Terminator();
          } else {
            text = TriggerStatement(trigger, dbc::DdlVerb::kAlter, kDummyBody, false);
          }
        } else {
          // In an ordinary script the trigger starts with the dummy body, and the second pass
          // below replaces it.
          text = TriggerStatement(trigger, verb, kDummyBody, false);
        }
        extractor_.output_.Write((recreate ? "\r\n\r\n" : "") + text);
        extractor_.output_.CommitAfterDDL();
      });
    });
  }
  // Gives the view triggers their real source. They exist by now in an ordinary script, hence the
  // ALTER in the last branch. No events fire here, since the first pass has already reported these
  // triggers.
  if (view_triggers && !extractor_.Options.Has(TExtractOption::eopSingleObject)) {
    ForEachTrigger("and (r.rdb$view_blr is not null)", [&](const TriggerRow& trigger) {
      if (extractor_.UseCreateOrAlter) {
        WriteTrigger(trigger.name,
                     TriggerStatement(trigger, dbc::DdlVerb::kCreateOrAlter, trigger.source, false));
      } else if (extractor_.VCSFiles) {
        WriteTrigger(trigger.name, TriggerStatement(trigger, dbc::DdlVerb::kCreate, trigger.source, false));
      } else {
        WriteTrigger(trigger.name, TriggerStatement(trigger, dbc::DdlVerb::kAlter, trigger.source, false));
      }
    });
  }

  bool table_banner = false;
  // Both tests are needed: a trigger without a relation also has a null view_blr after the left
  // join and would otherwise show up here again.
  ForEachTrigger(
      "and (r.rdb$view_blr is null) and (t.rdb$relation_name is not null)", [&](const TriggerRow& trigger) {
        banner(table_banner, "Triggers for tables");
        notified(trigger, [&] {
          // Checked before the other modes, so a recreate run alters the trigger to a commented or
          // dummy body whatever else is set.
          if (for_recreate) {
            const std::string text = extractor_.CommentRoutineBodies
                                         ? CommentTriggerBody(TriggerStatement(
                                               trigger, dbc::DdlVerb::kAlter, trigger.source, false, false)) +
                                               (no_set_term ? "" : "\r\n") + extractor_.output_.Terminator()
                                         : TriggerStatement(trigger, dbc::DdlVerb::kAlter, kDummyBody, false);
            extractor_.output_.Write("\r\n\r\n" + text);
            extractor_.output_.CommitAfterDDL();
          } else if (extractor_.UseCreateOrAlter) {
            WriteTrigger(trigger.name,
                         TriggerStatement(trigger, dbc::DdlVerb::kCreateOrAlter, trigger.source, false));
          } else if (extractor_.AlterTriggersOnly) {
            WriteTrigger(trigger.name,
                         TriggerStatement(trigger, dbc::DdlVerb::kAlter, trigger.source, false));
          } else {
            WriteTrigger(trigger.name,
                         TriggerStatement(trigger, dbc::DdlVerb::kCreate, trigger.source, false));
          }
        });
      });
  extractor_.output_.SetTermSemicolon(set_term);
}

// Belongs after ExtractTriggers, which fills the queue and puts the terminator back: the queued
// statements end in a semicolon and would not be split correctly while the caret is in force.
void TriggerExtraction::WriteDelayedActivation() {
  if (!delayed_activation_.empty()) {
    extractor_.output_.Write("\r\n\r\n" + MakeCommentBanner("Activation of database event and DDL triggers") +
                             "\r\n" + delayed_activation_ + "\r\n\r\n");
  }
}

}  // namespace qvs
