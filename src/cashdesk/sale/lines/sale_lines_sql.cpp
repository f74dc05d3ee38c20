/*
 * Prepares a dataset to read, add, change and delete the lines of a check through the view
 * VW_OUT_CHECKBODY, and supplies the captions of its columns. The list select and the one-row
 * refresh are built from one shared column list, so a refreshed line has the same fields as a
 * listed one. ConfigureCheckLines has to run before the dataset is opened, because it sets the
 * statements.
 */
#include "cashdesk/sale/lines/sale_lines_sql.h"

#include <string>

#include "data/sql_dataset.h"

namespace cashdesk {
namespace {

// Ends with the from clause, so a statement built on it adds just its where part.
constexpr const char* kLineColumns =
    "ID, CHECK_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_SECNAME, AMOUNT, PDV, INC_PRICE, "
    "OUT_PRICE, SLL_PRICE, INC_SUMM, OUT_SUMM, SLL_SUMM, PDV_SUMM, RDC_SUMM, PERCREDUCE, SER_NUMB, "
    "WARRANTY_MONTHS, PTYPE, NOTE, DELETED from VW_OUT_CHECKBODY";

// Names the fields of kLineColumns in the same order; a column added there needs its entry here.
constexpr common::TFieldLabel kLineLabels[] = {
    {"ID", "Ідентифікатор", false},
    {"CHECK_ID", "ІД чека", false},
    {"PAPER_POS", "No п/п", true, 40},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 150},
    {"TOVAR_NAME", "Назва товару", true, 260},
    {"TOVAR_SECNAME", "Додаткова назва", false},
    {"AMOUNT", "Кількість", true, 90},
    {"PDV", "ПДВ", false},
    {"INC_PRICE", "Прихідна ціна", false},
    {"OUT_PRICE", "Відпускна ціна", true, 125},
    {"SLL_PRICE", "Продажна ціна", true, 125},
    {"INC_SUMM", "Прихідна сума", false},
    {"OUT_SUMM", "Відпускна сума", false},
    {"SLL_SUMM", "Продажна сума", true, 125},
    {"PDV_SUMM", "Сума ПДВ", false},
    {"RDC_SUMM", "Знижка", true, 80},
    {"PERCREDUCE", "Знижка", false},
    {"SER_NUMB", "Серійний номер", true, 130},
    {"WARRANTY_MONTHS", "Гарантія, місяців", false},
    {"PTYPE", "Тип позиції", false},
    {"NOTE", "Примітка", false},
    {"DELETED", "Видалено", false},
};

}  // namespace

void ConfigureCheckLines(data::SqlDataSet& lines) {
  // :ID is the check's ID, not the line's. With SHOWDEL 0 both tests ask for DELETED = 0; with 1,
  // lines holding 0 or 1 pass. The id settles the order of lines with equal paper_pos.
  lines.SetSelectSql(std::string("select ") + kLineColumns +
                     " where check_id = :ID and ((DELETED = :SHOWDEL)or(DELETED=0)) order by paper_pos, id");
  // DELETED is not tested, so a line just marked deleted can still be read back.
  lines.SetRefreshSql(std::string("select ") + kLineColumns + " where ID = :OLD_ID");
  lines.SetInsertSql(
      "insert into VW_OUT_CHECKBODY (ID, CHECK_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, AMOUNT, INC_PRICE, "
      "OUT_PRICE, SLL_PRICE, SER_NUMB, WARRANTY_MONTHS, PTYPE, NOTE, DELETED) values (:ID, :CHECK_ID, "
      ":PAPER_POS, :TOVAR_ID, :TOVAR_CODE, :AMOUNT, :INC_PRICE, :OUT_PRICE, :SLL_PRICE, :SER_NUMB, "
      ":WARRANTY_MONTHS, :PTYPE, :NOTE, :DELETED)");
  // INC_PRICE and OUT_PRICE are written by the insert alone; PERCREDUCE is written here and not
  // there.
  lines.SetUpdateSql(
      "update VW_OUT_CHECKBODY set CHECK_ID = :CHECK_ID, PAPER_POS = :PAPER_POS, TOVAR_ID = :TOVAR_ID, "
      "TOVAR_CODE = :TOVAR_CODE, AMOUNT = :AMOUNT, SLL_PRICE = :SLL_PRICE, PERCREDUCE = :PERCREDUCE, "
      "SER_NUMB = :SER_NUMB, WARRANTY_MONTHS = :WARRANTY_MONTHS, PTYPE = :PTYPE, NOTE = :NOTE, DELETED = "
      ":DELETED where ID = :OLD_ID");
  lines.SetDeleteSql("delete from VW_OUT_CHECKBODY where ID = :OLD_ID");
  lines.SetGenerator("ID", "GEN_OUT_CHECKBODY_ID", data::GeneratorApply::kOnPost);
  lines.set_auto_commit(true);
  lines.set_keep_prepared(true);
  lines.SetParam("SHOWDEL", 0);
}

std::span<const common::TFieldLabel> CheckLineLabels() {
  return kLineLabels;
}

}  // namespace cashdesk
