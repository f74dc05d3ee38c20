/*
 * Reads and writes goods items, their group links and their in-store codes through SQL. The
 * reading functions work inside a transaction the caller already holds, while the storing ones
 * take an attachment and open a transaction of their own. A goods card is typically loaded as a
 * record plus a separate group list and photo, edited, and handed back whole to be saved. Group
 * links are replaced as a set, so the caller passes the full list and not just the additions.
 */
#include "common/core/shop/goods_store.h"

#include <stdexcept>

#include "common/core/shop/ean_codes.h"
#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace common {
namespace {

// Optional texts are stored as null when empty, and TextOf turns null back into an empty string,
// so a load followed by a save does not change them.
fb::Value TextOrNull(const std::string& text) {
  return text.empty() ? fb::Value() : fb::Value(text);
}

std::string TextOf(const fb::Statement& row, std::size_t column) {
  return row.IsNull(column) ? std::string() : row.Get(column).AsString();
}

// Needs the caller's transaction, because between the delete and the last insert the item has lost
// links. An empty list leaves the item in no group, and a group listed twice is inserted twice.
void ReplaceGroups(fb::Transaction& transaction, int tovar_id, const std::vector<int>& groups) {
  fb::Statement clear(transaction, "delete from c_grouptovar where tovar_id = :TOVAR_ID");
  clear.SetParam("TOVAR_ID", tovar_id);
  clear.Execute();
  fb::Statement link(transaction,
                     "insert into c_grouptovar (group_id, tovar_id) values (:GROUP_ID, :TOVAR_ID)");
  // The one statement is run again for each group with new parameters.
  for (const int group : groups) {
    link.SetParam("GROUP_ID", group);
    link.SetParam("TOVAR_ID", tovar_id);
    link.Execute();
  }
}

// A generator is not rolled back with the transaction, so a failed save leaves a gap in the ids
// but two savers do not get the same number.
int NewGoodsId(fb::Transaction& transaction) {
  fb::Statement next(transaction, "select gen_id(gen_r_tovar_id, 1) from rdb$database");
  next.Execute();
  next.Fetch();
  return static_cast<int>(next.Get(0).AsInt64());
}

}  // namespace

const std::vector<std::string>& GoodsTypeCaptions() {
  // The caption of a type stands at index type - 1, so type 8 is read from index 7. Keep the order
  // in step with TGoodsType.
  static const std::vector<std::string> captions = {
      "Товар", "Послуга", "Архівний товар", "Товар з прайс-листа",
      "Тара",  "Валюта",  "Комплект",       "Подарунковий сертифікат"};
  return captions;
}

bool GoodsTypeHasMinimum(int type) {
  // A number outside the enum also counts as having a minimum.
  return type != static_cast<int>(TGoodsType::kCurrency) &&
         type != static_cast<int>(TGoodsType::kGiftCertificate);
}

TGoodsRecord LoadGoods(fb::Transaction& transaction, int id) {
  fb::Statement row(
      transaction,
      "select name, sec_name, short_desc, ttype, measure_id, min_amount, opt_amount, term_good, "
      "term_warn, divisible, descr from r_tovar where id = :ID");
  row.SetParam("ID", id);
  row.Execute();
  if (!row.Fetch()) {
    throw std::runtime_error("Товар з ідентифікатором " + std::to_string(id) + " не знайдено.");
  }
  // The photo is not selected here and goods.photo stays nullopt, so saving a loaded record leaves
  // the stored picture alone.
  TGoodsRecord goods;
  goods.id = id;
  goods.name = TextOf(row, 0);
  goods.sec_name = TextOf(row, 1);
  goods.short_desc = TextOf(row, 2);
  // A null type is read as 1, ordinary goods.
  goods.type = row.IsNull(3) ? 1 : static_cast<int>(row.Get(3).AsInt64());
  goods.measure_id = row.Get(4);
  goods.min_amount = row.Get(5);
  goods.opt_amount = row.Get(6);
  goods.term_good = row.Get(7);
  goods.term_warn = row.Get(8);
  goods.divisible = !row.IsNull(9) && row.Get(9).AsInt64() != 0;
  goods.description = TextOf(row, 10);
  return goods;
}

std::string LoadGoodsPhoto(fb::Transaction& transaction, int id) {
  fb::Statement row(transaction, "select photo from r_tovar where id = :ID");
  row.SetParam("ID", id);
  row.Execute();
  // A missing row and a null photo both give empty bytes; unlike LoadGoods, this does not throw.
  if (!row.Fetch() || row.IsNull(0)) {
    return {};
  }
  return row.Get(0).Get<fb::Bytes>().data;
}

std::vector<int> GoodsGroups(fb::Transaction& transaction, int id) {
  // The query sets no order, so callers must not rely on the sequence of the groups.
  fb::Statement rows(transaction, "select group_id from c_grouptovar where tovar_id = :TOVAR_ID");
  rows.SetParam("TOVAR_ID", id);
  rows.Execute();
  std::vector<int> groups;
  while (rows.Fetch()) {
    groups.push_back(static_cast<int>(rows.Get(0).AsInt64()));
  }
  return groups;
}

int SaveGoods(fb::Attachment& attachment, const TGoodsRecord& goods, const std::vector<int>& groups) {
  return InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    // A new id is drawn before the insert because the group links written below need it too.
    const int id = goods.id > 0 ? goods.id : NewGoodsId(transaction);
    std::string sql;
    if (goods.id > 0) {
      sql =
          "update r_tovar set name = :NAME, sec_name = :SEC_NAME, short_desc = :SHORT_DESC, ttype = :TTYPE, "
          "measure_id = :MEASURE_ID, min_amount = :MIN_AMOUNT, opt_amount = :OPT_AMOUNT, term_good = "
          ":TERM_GOOD, "
          "term_warn = :TERM_WARN, divisible = :DIVISIBLE, descr = :DESCR";
      // The placeholder is in the update only when a photo is given, and the condition before
      // SetParam for PHOTO must match this one.
      sql += goods.photo ? ", photo = :PHOTO" : "";
      sql += " where id = :ID";
    } else {
      sql =
          "insert into r_tovar (id, name, sec_name, short_desc, ttype, measure_id, min_amount, opt_amount, "
          "term_good, term_warn, divisible, descr, photo) values (:ID, :NAME, :SEC_NAME, :SHORT_DESC, "
          ":TTYPE, "
          ":MEASURE_ID, :MIN_AMOUNT, :OPT_AMOUNT, :TERM_GOOD, :TERM_WARN, :DIVISIBLE, :DESCR, :PHOTO)";
    }
    fb::Statement save(transaction, sql);
    save.SetParam("ID", id);
    save.SetParam("NAME", goods.name);
    save.SetParam("SEC_NAME", TextOrNull(goods.sec_name));
    save.SetParam("SHORT_DESC", TextOrNull(goods.short_desc));
    save.SetParam("TTYPE", goods.type);
    save.SetParam("MEASURE_ID", goods.measure_id);
    save.SetParam("MIN_AMOUNT", goods.min_amount);
    save.SetParam("OPT_AMOUNT", goods.opt_amount);
    save.SetParam("TERM_GOOD", goods.term_good);
    save.SetParam("TERM_WARN", goods.term_warn);
    save.SetParam("DIVISIBLE", goods.divisible ? 1 : 0);
    save.SetParam("DESCR", TextOrNull(goods.description));
    // The insert always names PHOTO, so it has to be set there even without a picture. An engaged
    // but empty photo writes null, which is how a stored picture is removed.
    if (goods.id <= 0 || goods.photo) {
      save.SetParam("PHOTO",
                    goods.photo && !goods.photo->empty() ? fb::Value(fb::Bytes{*goods.photo}) : fb::Value());
    }
    save.Execute();
    ReplaceGroups(transaction, id, groups);
    return id;
  });
}

bool GoodsHasCode(fb::Transaction& transaction, int id) {
  fb::Statement code(transaction, "select first 1 1 from c_aggrtovar where tovar_id = :ID");
  code.SetParam("ID", id);
  code.Execute();
  return code.Fetch();
}

std::string GenerateGoodsCode(fb::Attachment& attachment, int tovar_id) {
  // The code follows from the id alone, so a repeated call for one item arrives at the same code.
  const std::string code = std::to_string(MakeInternalEan13(tovar_id));
  InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    fb::Statement known(transaction, "select 1 from c_aggrtovar where tovar_code = :CODE");
    known.SetParam("CODE", code);
    known.Execute();
    // The code is looked up without regard to the item first; a hit then needs the second query to
    // tell this item's own code from another's.
    if (known.Fetch()) {
      // Another item cannot take a code that is already in use; the same item keeps it.
      fb::Statement owner(transaction,
                          "select 1 from c_aggrtovar where tovar_code = :CODE and tovar_id = :ID");
      owner.SetParam("CODE", code);
      owner.SetParam("ID", tovar_id);
      owner.Execute();
      if (!owner.Fetch()) {
        throw std::runtime_error("Код " + code + " вже має інший товар.");
      }
      return;
    }
    fb::Statement insert(transaction, "insert into c_aggrtovar (tovar_id, tovar_code) values (:ID, :CODE)");
    insert.SetParam("ID", tovar_id);
    insert.SetParam("CODE", code);
    insert.Execute();
  });
  return code;
}

void MoveGoodsToGroup(fb::Attachment& attachment, int tovar_id, int group_id) {
  // The one-element list drops the item's other links along with the old group.
  InOwnTransaction(attachment,
                   [&](fb::Transaction& transaction) { ReplaceGroups(transaction, tovar_id, {group_id}); });
}

}  // namespace common
