/*
 * Keeps the goods groups, the parameters attached to them and the working period read from the
 * settings. The SQL texts serve windows that show groups and parameters, while the functions make
 * the changes. Each change goes through InOwnTransaction, so it does not join a transaction the
 * caller already has open. ReadWorkPeriod differs: it reads in the caller's transaction and
 * reports bad settings as text beside a usable period instead of raising an error.
 */
#include "common/core/shop/goods_groups.h"

#include "common/core/settings/setting_types.h"

#include "common/core/sql/own_transaction.h"

#include <optional>
#include <type_traits>

#include "base/time/date_parse.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace common {

// The left join keeps a tree node that has no row in r_groups, with a null note.
const char* const kGroupTreeSql =
    "select t.oid, t.oparent, t.depth, t.oname, g.note "
    "from generate_groupstree(0) t left join r_groups g on g.id = t.oid";
const char* const kGroupListSql =
    "select id, parent, name, note from r_groups where deleted = 0 order by parent, name";
// Walks from the group up through its parents, with the group itself at level 0. The union does
// not notice repeated rows, so the level limit is what ends a loop of parents; it must be kept
// equal to kMaxGroupDepth by hand. Using exists returns a parameter once even when several
// ancestors carry it.
const char* const kGroupTagsSql =
    "with recursive up as ("
    " select id, parent, 0 as lvl from r_groups where id = :group_id"
    " union all"
    " select g.id, g.parent, u.lvl + 1 from r_groups g join up u on g.id = u.parent"
    " where u.lvl < 200) "  // kMaxGroupDepth
    "select t.id, t.name, t.ttype from tag_names t "
    "where exists (select 1 from cr_group_tags c where c.tag_id = t.id"
    " and (c.group_id = 0 or c.group_id in (select id from up))) "
    "order by t.id";
const char* const kNoTagValue = "Не вказано";

namespace {

void SetGroupParams(fb::Statement& statement, const TGroupData& group) {
  statement.SetParam("pname", group.name);
  statement.SetParam("pparent", group.parent);
  // An empty note is stored as null.
  statement.SetParam("pnote", group.note.empty() ? fb::Value() : fb::Value(group.note));
}

// The key must be given in upper case, since it is compared with upper(key_name). A null value is
// treated like a missing key.
std::optional<std::string> SettingValue(fb::Transaction& transaction, const char* key) {
  fb::Statement statement(transaction,
                          "select first 1 key_value from s_settings where upper(key_name) = :key");
  statement.SetParam("key", key);
  statement.Execute();
  if (!statement.Fetch() || statement.IsNull(0)) {
    return std::nullopt;
  }
  return statement.Get(0).AsString();
}

// A value that cannot be read gives today too, and says why in `problem`.
base::TDateTime SettingDate(fb::Transaction& transaction, const char* key, std::string& problem) {
  const std::optional<std::string> value = SettingValue(transaction, key);
  if (!value) {
    return base::Today();
  }
  // Checked before parsing, so that a malformed value becomes a message and today's date rather
  // than an exception from StrToDate.
  if (const std::optional<std::string> wrong = SettingValueProblem(key, *value)) {
    // Messages are joined by line breaks, so a bad start and a bad stop are both reported.
    problem += (problem.empty() ? "" : "\n") + *wrong;
    return base::Today();
  }
  // The format is set explicitly, so the stored dates do not depend on regional settings.
  base::FormatSettings format;
  format.short_date_format = "yyyy-mm-dd";
  format.date_separator = "-";
  return base::StrToDate(*value, format);
}

}  // namespace

int InsertGroup(fb::Attachment& attachment, const TGroupData& group) {
  return InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    fb::Statement statement(transaction,
                            "INSERT into r_groups(name, parent, note) values (:pname, :pparent, :pnote) "
                            "returning id");
    SetGroupParams(statement, group);
    statement.Execute();
    // The returning clause gives its row with Execute, so the id is read without a Fetch.
    return static_cast<int>(statement.Get(0).AsInt64());
  });
}

void UpdateGroup(fb::Attachment& attachment, int id, const TGroupData& group) {
  InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    fb::Statement statement(
        transaction, "UPDATE r_groups set name = :pname, parent = :pparent, note = :pnote where id = :pid");
    SetGroupParams(statement, group);
    statement.SetParam("pid", id);
    statement.Execute();
  });
}

// The statement flags this one row only and leaves the parent links of its subgroups as they are.
void DeleteGroup(fb::Attachment& attachment, int id) {
  InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    fb::Statement statement(transaction, "update r_groups set deleted = 1 where id = :id");
    statement.SetParam("id", id);
    statement.Execute();
  });
}

void MoveGroup(fb::Attachment& attachment, int id, int new_parent) {
  InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    fb::Statement statement(transaction, "execute procedure move_group(:id, :parent)");
    statement.SetParam("id", id);
    statement.SetParam("parent", new_parent);
    statement.Execute();
  });
}

const std::vector<std::string>& TagTypeCaptions() {
  static const std::vector<std::string> captions = {"Перелік значень", "Цілочисельне значення",
                                                    "Дерево значень", "Таблиця значень"};
  return captions;
}

// The parameter's row comes first, because the link and the default value both need its new id.
// All three inserts share one transaction, so a failure in a later one leaves no parameter without
// a group or a default.
int AddTag(fb::Attachment& attachment, const TNewTag& tag) {
  return InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    fb::Statement names(transaction,
                        "insert into tag_names (name, ttype, required) values (:name, :ttype, :required) "
                        "returning id");
    names.SetParam("name", tag.name);
    names.SetParam("ttype", tag.type);
    names.SetParam("required", tag.required ? 1 : 0);
    names.Execute();
    const int id = static_cast<int>(names.Get(0).AsInt64());

    fb::Statement link(transaction,
                       "insert into cr_group_tags (group_id, tag_id) values (:group_id, :tag_id)");
    link.SetParam("group_id", tag.group_id);
    link.SetParam("tag_id", id);
    link.Execute();

    fb::Statement value(transaction,
                        "insert into tag_values (tag_id, tag_value, is_default) values (:tag_id, :value, 1)");
    value.SetParam("tag_id", id);
    // An empty default is replaced by the standard caption, so the parameter starts with a value
    // row marked as default.
    value.SetParam("value", tag.default_value.empty() ? std::string(kNoTagValue) : tag.default_value);
    value.Execute();
    return id;
  });
}

// Matching on both columns makes a repeated call rewrite the same pair instead of adding a second
// row.
void AttachTag(fb::Attachment& attachment, int group_id, int tag_id) {
  InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    fb::Statement statement(
        transaction,
        "update or insert into cr_group_tags (group_id, tag_id) values (:group_id, :tag_id) "
        "matching (group_id, tag_id)");
    statement.SetParam("group_id", group_id);
    statement.SetParam("tag_id", tag_id);
    statement.Execute();
  });
}

TWorkPeriod ReadWorkPeriod(fb::Transaction& transaction) {
  TWorkPeriod period;
  period.start = SettingDate(transaction, "STARTWORKDATE", period.problem);
  period.stop = SettingDate(transaction, "STOPWORKDATE", period.problem);
  // The order is compared only when both settings could be read; otherwise the period already
  // holds today in place of the bad value.
  if (!period.problem.empty()) {
    return period;
  }
  // Read again as text, because the order check takes the stored strings and has to tell a missing
  // key from a date.
  const std::optional<std::string> start = SettingValue(transaction, "STARTWORKDATE");
  const std::optional<std::string> stop = SettingValue(transaction, "STOPWORKDATE");
  if (start && stop) {
    if (const std::optional<std::string> backwards = WorkPeriodOrderProblem(*start, *stop)) {
      // a period of no days would empty every list
      period.problem = *backwards + ".";
      // Both ends become today, which leaves a period of one day; replacing only one end could
      // still leave them reversed.
      period.start = period.stop = base::Today();
    }
  }
  return period;
}

}  // namespace common
