// Triggers: database and DDL triggers, the triggers of updatable views (first with a dummy body, so
// that views and routines that fire them compile, later altered to the real one) and table triggers.
#include "base/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "scriptrunner/extract/code_formatter.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/sql_quoting.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "scriptrunner/toolbox/sql_text.h"

namespace qvs {
namespace {

constexpr const char* kDummyBody = "AS\r\nBEGIN\r\n  POST_EVENT 'DUMMY_EVENT';\r\nEND";

}  // namespace

struct TpFIBExtract::TriggerRow {
  std::string name;
  std::string source;
  std::string relation;
  std::int64_t sequence = 0;
  std::int64_t type = 0;
  bool inactive = false;
  std::string engine;
  std::string entry_point;
  int sql_security = 0;
};

std::string TpFIBExtract::TriggerQuery(const std::string& condition) const {
  const std::uint32_t features = ServerFeatures();
  std::string sql =
      "select t.rdb$trigger_name,\r\nt.rdb$trigger_source,\r\nt.rdb$relation_name,\r\n"
      "t.rdb$trigger_sequence,\r\nt.rdb$trigger_type,\r\nt.rdb$trigger_inactive,\r\n"
      "r.rdb$view_blr\r\n";
  sql +=
      (features & kFeaturePackages) != 0
          ? ", t.rdb$engine_name as ENGINE_NAME\r\n, t.rdb$entrypoint as ENTRY_POINT\r\n"
          : ", cast(null as varchar(64)) as ENGINE_NAME\r\n, cast(null as varchar(255)) as ENTRY_POINT\r\n";
  sql += (features & kFeatureSqlSecurity) != 0 ? ", t.rdb$sql_security as SQL_SECURITY\r\n"
                                               : ", cast(null as integer) as SQL_SECURITY\r\n";
  sql +=
      "from rdb$triggers t\r\nleft join rdb$relations r on (t.rdb$relation_name = r.rdb$relation_name)\r\n"
      "where ((t.rdb$system_flag = 0) or (t.rdb$system_flag is null))\r\n";
  const std::vector<std::string>& list = *NameList(TExtractObject::eoTrigger);
  if (list.size() < 30) {
    sql += "and " + BuildInList(list, "t.rdb$trigger_name") + "\r\n";
  }
  return sql + "\r\n" + condition + "\r\norder by t.rdb$trigger_name";
}

void TpFIBExtract::ForEachTrigger(const std::string& condition,
                                  const std::function<void(const TriggerRow&)>& visit) {
  std::vector<TriggerRow> rows;
  ForEachCatalogRow(*connection_, TriggerQuery(condition), [&](const dbc::Row& row) {
    TriggerRow trigger;
    trigger.name = row.Text("RDB$TRIGGER_NAME");
    if (!Selected(TExtractObject::eoTrigger, trigger.name)) {
      return;
    }
    trigger.source = row.Raw("RDB$TRIGGER_SOURCE");
    trigger.relation = row.Text("RDB$RELATION_NAME");
    trigger.sequence = row.Int("RDB$TRIGGER_SEQUENCE");
    trigger.type = row.Int("RDB$TRIGGER_TYPE");
    trigger.inactive = row.Int("RDB$TRIGGER_INACTIVE") == 1;
    trigger.engine = row.Text("ENGINE_NAME");
    trigger.entry_point = row.Text("ENTRY_POINT");
    trigger.sql_security = row.IsNull("SQL_SECURITY") ? 0 : static_cast<int>(row.Int("SQL_SECURITY")) + 1;
    rows.push_back(std::move(trigger));
  });
  // The rows are read first: the visitor may run catalog queries of its own.
  for (const TriggerRow& row : rows) {
    visit(row);
  }
}

std::string TpFIBExtract::TriggerStatement(const TriggerRow& trigger, const std::string& prefix,
                                           const std::string& body, bool alter, bool delayed,
                                           bool terminate) {
  const bool single = Options.Has(TExtractOption::eopSingleObject);
  const bool body_only = Options.Has(TExtractOption::eopBodyOnly);
  const std::string name = FormatName(trigger.name);
  std::string text;
  if (!single) {
    text = "\r\n\r\n";
    if (Options.Has(TExtractOption::eopIncludeComments) && !body_only) {
      text += "/* Trigger: " + trigger.name + " */\r\n";
    }
  }
  if (alter) {
    text = "\r\n\r\n" + prefix + name + "\r\n";
  } else if (!body_only) {
    text += prefix + name;
    if (!trigger.relation.empty()) {
      text += " FOR " + FormatName(trigger.relation);
    }
    if (delayed && !trigger.inactive) {
      text += "\r\nINACTIVE";
      if (!delayed_activation_.empty()) {
        delayed_activation_ += "\r\n";
      }
      delayed_activation_ += "ALTER TRIGGER " + name + " ACTIVE;";
      if (OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit)) {
        delayed_activation_ += "\r\nCOMMIT WORK;\r\n";
      }
    } else {
      text += trigger.inactive ? "\r\nINACTIVE" : "\r\nACTIVE";
    }
    text += " " + IBTriggerTypeToStr(false, trigger.type) + " POSITION " + std::to_string(trigger.sequence) +
            "\r\n";
  }
  if ((ServerFeatures() & kFeatureSqlSecurity) != 0 && trigger.sql_security != 0) {
    text += SQLSecurityToStr(trigger.sql_security) + "\r\n";
  }
  if (!trigger.entry_point.empty()) {
    text += "EXTERNAL NAME " + QuoteSQLString(trigger.entry_point) + " ENGINE " + trigger.engine;
    if (!base::Trim(body).empty()) {
      text += "\r\nAS\r\n" + ExternalBodyLiteral(body);
    }
  } else {
    text += ReplaceTabs ? ExpandTabs(body, TabWidth) : body;
  }
  if (terminate && ((!single && !body_only) || Options.Has(TExtractOption::eopRecreateScript))) {
    text = base::TrimRight(text) + (Options.Has(TExtractOption::eopDontUseSetTerm) ? ";" : "\r\n^");
  }
  return text;
}

void TpFIBExtract::WriteTrigger(const std::string& name, const std::string& text) {
  if (VCSFiles) {
    AppendToObjectFile(base::Trim(text), name, false, "trg");
  } else {
    Write(text);
  }
  CommitAfterDDL();
}

void TpFIBExtract::ExtractTriggers(bool for_recreate) {
  using enum TExtractObject;
  const bool comments =
      Options.Has(TExtractOption::eopIncludeComments) && !Options.Has(TExtractOption::eopBodyOnly);
  const bool recreate = Options.Has(TExtractOption::eopRecreateScript);
  const bool no_set_term = Options.Has(TExtractOption::eopDontUseSetTerm);
  const bool quiet = Options.Has(TExtractOption::eopBodyOnly) ||
                     Options.Has(TExtractOption::eopSingleObject) || VCSFiles || no_set_term;
  const bool set_term = !quiet || (recreate && !no_set_term);
  SectionBanner("Triggers", !Options.Has(TExtractOption::eopBodyOnly));
  SetTermCaret(set_term);
  const bool delayed = !VCSFiles && OptionsEx.Has(TExtractOptionEx::eoxDelayedTriggerActivation);
  const auto notified = [&](const TriggerRow& trigger, const std::function<void()>& write) {
    Notify(OnBeforeExtractMetaObject, eoTrigger, trigger.name);
    write();
    Notify(OnAfterExtractMetaObject, eoTrigger, trigger.name);
  };
  const auto banner = [&](bool& written, const std::string& title) {
    if (!written && comments) {
      Write("\r\n\r\n" + MakeCommentBanner(title) + "\r\n\r\n");
    }
    written = true;
  };

  bool database_banner = false;
  ForEachTrigger("and (t.rdb$relation_name is null)", [&](const TriggerRow& trigger) {
    banner(database_banner, "Database event triggers");
    notified(trigger, [&] {
      if (UseCreateOrAlter) {
        WriteTrigger(trigger.name,
                     TriggerStatement(trigger, "CREATE OR ALTER TRIGGER ", trigger.source, false, delayed));
      } else if (AlterTriggersOnly) {
        WriteTrigger(trigger.name, TriggerStatement(trigger, "ALTER TRIGGER ", trigger.source, true, false));
      } else {
        WriteTrigger(trigger.name,
                     TriggerStatement(trigger, "CREATE TRIGGER ", trigger.source, false, delayed));
      }
    });
  });

  bool view_triggers = false;
  if (!AlterTriggersOnly) {
    const std::string prefix = UseCreateOrAlter ? "CREATE OR ALTER TRIGGER " : "CREATE TRIGGER ";
    ForEachTrigger("and (r.rdb$view_blr is not null)", [&](const TriggerRow& trigger) {
      banner(view_triggers, "Triggers for updatable views");
      notified(trigger, [&] {
        std::string text;
        if (VCSFiles || recreate) {
          if (!for_recreate) {
            text = TriggerStatement(trigger, prefix, trigger.source, false, false);
          } else if (CommentRoutineBodies) {
            text = CommentTriggerBody(
                       TriggerStatement(trigger, "ALTER TRIGGER ", trigger.source, true, false, false)) +
                   (no_set_term ? "" : "\r\n") + terminator_;
          } else {
            text = TriggerStatement(trigger, "ALTER TRIGGER ", kDummyBody, true, false);
          }
        } else {
          text = TriggerStatement(trigger, prefix, kDummyBody, false, false);
        }
        Write((recreate ? "\r\n\r\n" : "") + text);
        CommitAfterDDL();
      });
    });
  }
  if (view_triggers && !Options.Has(TExtractOption::eopSingleObject)) {
    ForEachTrigger("and (r.rdb$view_blr is not null)", [&](const TriggerRow& trigger) {
      if (UseCreateOrAlter) {
        WriteTrigger(trigger.name,
                     TriggerStatement(trigger, "CREATE OR ALTER TRIGGER ", trigger.source, false, false));
      } else if (VCSFiles) {
        WriteTrigger(trigger.name,
                     TriggerStatement(trigger, "CREATE TRIGGER ", trigger.source, false, false));
      } else {
        WriteTrigger(trigger.name, TriggerStatement(trigger, "ALTER TRIGGER ", trigger.source, true, false));
      }
    });
  }

  bool table_banner = false;
  ForEachTrigger(
      "and (r.rdb$view_blr is null) and (t.rdb$relation_name is not null)", [&](const TriggerRow& trigger) {
        banner(table_banner, "Triggers for tables");
        notified(trigger, [&] {
          if (for_recreate) {
            const std::string text =
                CommentRoutineBodies ? CommentTriggerBody(TriggerStatement(
                                           trigger, "ALTER TRIGGER ", trigger.source, true, false, false)) +
                                           (no_set_term ? "" : "\r\n") + terminator_
                                     : TriggerStatement(trigger, "ALTER TRIGGER ", kDummyBody, true, false);
            Write("\r\n\r\n" + text);
            CommitAfterDDL();
          } else if (UseCreateOrAlter) {
            WriteTrigger(trigger.name,
                         TriggerStatement(trigger, "CREATE OR ALTER TRIGGER ", trigger.source, false, false));
          } else if (AlterTriggersOnly) {
            WriteTrigger(trigger.name,
                         TriggerStatement(trigger, "ALTER TRIGGER ", trigger.source, true, false));
          } else {
            WriteTrigger(trigger.name,
                         TriggerStatement(trigger, "CREATE TRIGGER ", trigger.source, false, false));
          }
        });
      });
  SetTermSemicolon(set_term);
}

}  // namespace qvs
