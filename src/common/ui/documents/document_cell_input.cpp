/*
 * Puts callbacks on dataset fields so that text typed into a cell becomes a goods lookup or a
 * computed number instead of being stored as it stands. Code, id and article cells end in the
 * window's ScanInput, the id after one database lookup and the article after two; number cells are
 * evaluated and then pass through the window's CheckFieldValue. Hook attaches only to fields that
 * exist when it runs, so the window calls it after opening its datasets. The callbacks keep this
 * object and the window by reference, so both must live as long as the fields can fire.
 */
#include "common/ui/documents/document_cell_input.h"

#include "base/numbers/format_float.h"
#include "common/core/shop/ean_codes.h"
#include "common/core/text/calculator.h"
#include "common/ui/documents/document_window.h"
#include "common/ui/shell/main_window_base.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

// Typed codes this short are in-store codes.
constexpr int kShortCodeLength = 10;

const char* const kNumberFields[] = {"AMOUNT",     "TOVAR_AMOUNT", "PRICE",     "C_PRICE",
                                     "SELL_PRICE", "INC_PRICE",    "OUT_PRICE", "SLL_PRICE"};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QString ExpressionErrorText(const std::string& text, const std::string& error) {
  return QStringLiteral("Внутрішня помилка при розрахунку виразу \"") + Q(text) + QStringLiteral("\": ") +
         Q(error);
}

}  // namespace

void TDocCellInput::Hook() {
  data::SqlDataSet& lines = window_.fdsContents();
  for (const char* name : {"TOVAR_CODE", "INT_EAN13", "EXT_EAN13"}) {
    if (data::Field* field = lines.FindField(name)) {
      field->on_set_text = [this](data::Field&, const std::string& text) { CodeEntered(text); };
    }
  }
  if (data::Field* field = lines.FindField("TOVAR_ID")) {
    field->on_set_text = [this](data::Field&, const std::string& text) { TovarIdEntered(text); };
  }
  // The article handler also takes the field, because it stores the text itself when changes are
  // ignored; the code and id handlers just drop the text then.
  if (data::Field* field = lines.FindField("TOVAR_EXTARTICLE")) {
    field->on_set_text = [this](data::Field& f, const std::string& text) { ArticleEntered(f, text); };
  }
  TfrmParentDoc& window = window_;
  for (const char* name : kNumberFields) {
    if (data::Field* field = lines.FindField(name)) {
      field->on_change = [&window](data::Field& f) { window.CheckFieldValue(f); };
      field->on_set_text = [this](data::Field& f, const std::string& text) { EvaluateExpression(f, text); };
    }
  }
  for (const char* name : {"CPRC", "ADDON"}) {
    if (data::Field* field = lines.FindField(name)) {
      field->on_change = [&window](data::Field& f) { window.CheckFieldValue(f); };
    }
  }
  // The currency belongs to the document head, not to its lines, so it is looked up in the other
  // dataset.
  if (data::Field* field = window_.fdsHeaders().FindField("CURRENCY")) {
    field->on_change = [&window](data::Field& f) { window.CheckFieldValue(f); };
  }
}

void TDocCellInput::EvaluateExpression(data::Field& field, const std::string& text) {
  if (window_.IgnorePostChanges) {
    field.SetAsString(text);
    return;
  }
  std::string expression = text;
  // With 5 in the cell, "+3" is evaluated as "5+3" and gives 8, and "-2" as "5-2" and gives 3. A
  // null cell has nothing to build on, so there "-2" is simply minus two.
  if (!text.empty() && (text.front() == '+' || text.front() == '-') && !field.Value().IsNull()) {
    // "+3" adds to what the cell holds.
    expression = base::FloatToStr(field.AsFloat()) + text;
  }
  double value = 0;
  try {
    value = TCalculator::CreateLocale(expression)->Calculate();
  } catch (const std::exception& error) {
    // On a failed calculation the field keeps its old value. The message quotes the text as typed,
    // without the cell value put in front of it.
    gui::CurrentPrompter().ShowError(ExpressionErrorText(text, CalcErrorForUser(error)));
    return;
  }
  field.SetAsFloat(value);
}

void TDocCellInput::CodeEntered(const std::string& text) {
  if (window_.IgnorePostChanges) {
    return;
  }
  // The limit is inclusive: a code of 10 bytes is still padded, while a 13-digit barcode goes
  // through unchanged.
  const std::string code = static_cast<int>(text.size()) <= kShortCodeLength ? PadInternalCode(text) : text;
  window_.ScanInput(Q(code), TCodeSource::kTyped);
}

std::optional<QString> TDocCellInput::QueryCodeOf(const std::string& sql, const fb::Value& key) {
  fb::Statement query(ParentMainForm()->ftrRead(), sql);
  query.SetParam(0, key);
  query.Execute();
  // No row and a null first column both mean "not found"; an empty string is returned as a value.
  if (!query.Fetch() || query.IsNull(0)) {
    return std::nullopt;
  }
  return Q(query.Get(0).AsString());
}

void TDocCellInput::TovarIdEntered(const std::string& text) {
  if (window_.IgnorePostChanges) {
    return;
  }
  bool ok = false;
  const int id = Q(text).trimmed().toInt(&ok);
  // Text that is not a whole number is dropped without a message and the line stays as it was.
  if (!ok) {
    return;
  }
  const std::optional<QString> code =
      QueryCodeOf("select first 1 tovar_code from m_tovar where tovar_id = :ID order by id", fb::Value(id));
  if (code && !code->isEmpty()) {
    window_.ScanInput(*code);
  }
}

void TDocCellInput::ArticleEntered(data::Field& field, const std::string& text) {
  if (window_.IgnorePostChanges) {
    field.SetAsString(text);
    return;
  }
  // The search takes two steps, article to goods id and goods id to goods code. QueryCodeOf
  // returns text, so the id is turned back into a number for the second query.
  const std::optional<QString> tovar = QueryCodeOf(
      "select first 1 tovar_id from cr_tovar_articles where article = :ART order by id", fb::Value(text));
  if (!tovar) {
    return;
  }
  const std::optional<QString> code = QueryCodeOf(
      "select first 1 tovar_code from c_aggrtovar where tovar_id = :ID ", fb::Value(tovar->toLongLong()));
  if (!code) {
    return;
  }
  // The scan comes first because the article belongs on the line that is current after it; writing
  // earlier would mark the line the cursor was on before.
  window_.ScanInput(*code);
  data::SqlDataSet& lines = window_.fdsContents();
  if (!lines.IsEditing()) {
    lines.Edit();
  }
  lines.FieldByName("TOVAR_EXTARTICLE").SetAsString(text);
  lines.Post();
}

}  // namespace common
