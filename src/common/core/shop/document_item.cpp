/*
 * Carries document lines between datasets and JSON, and whole JSON documents between text and file
 * bytes. A TDocumentItem is filled by one of the Repopulate overloads and passed on by AppendTo or
 * ToJSON. The dataset side accepts alternative column names, because the columns differ from one
 * dataset to another. EncodeDocumentFile writes ANSI text with escapes for what does not fit, and
 * DecodeDocumentFile gives back UTF-8 text in which those escapes still stand for the JSON parser
 * to resolve.
 */
#include "common/core/shop/document_item.h"

#include <initializer_list>

#include "base/text/codepage.h"
#include "base/text/utf8.h"
#include "data/dataset.h"

namespace common {
namespace {

constexpr const char* kAnsi = "CP1251";

// For reading: a column that is present but null is passed over, so a later name can still supply
// the value. The order of the names is their priority.
const data::Field* FirstWithValue(const data::DataSet& lines, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const data::Field* field = lines.FindField(name);
    if (field != nullptr && !field->Value().IsNull()) {
      return field;
    }
  }
  return nullptr;
}

// For writing: only presence counts, because the fields of a newly appended row may well be null.
// Returns null when the dataset has none of the names.
data::Field* FirstPresent(const data::DataSet& lines, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (data::Field* field = lines.FindField(name)) {
      return field;
    }
  }
  return nullptr;
}

// A member of the wrong JSON type is not defaulted: get<T>() raises a JSON type error.
template <typename T>
T Member(const nlohmann::ordered_json& item, const char* name, T fallback) {
  const auto found = item.find(name);
  if (found == item.end() || found->is_null()) {
    return fallback;
  }
  return found->get<T>();
}

void AppendEscape(std::string& out, char32_t unit) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kHex[(unit >> shift) & 0xF];
  }
}

}  // namespace

void TDocumentItem::Repopulate(const nlohmann::ordered_json& item) {
  TovarID = Member<int>(item, "TovarID", -1);
  TovarName = Member<std::string>(item, "TovarName", {});
  TovarCode = Member<std::string>(item, "TovarCode", {});
  TovarNote = Member<std::string>(item, "Note", {});
  TovarQty = Member<double>(item, "TovarQty", 0);
  TovarIncPrice = Member<double>(item, "TovarIncPrice", 0);
  TovarOutPrice = Member<double>(item, "TovarOutPrice", 0);
  TovarSllPrice = Member<double>(item, "TovarSllPrice", 0);
}

void TDocumentItem::Repopulate(const data::DataSet& lines) {
  const auto text = [&](std::initializer_list<const char*> names) {
    const data::Field* field = FirstWithValue(lines, names);
    return field == nullptr ? std::string() : field->AsString();
  };
  const auto number = [&](std::initializer_list<const char*> names, double fallback) {
    const data::Field* field = FirstWithValue(lines, names);
    return field == nullptr ? fallback : field->AsFloat();
  };
  const data::Field* id = FirstWithValue(lines, {"TOVAR_ID"});
  TovarID = id == nullptr ? -1 : static_cast<int>(id->AsInteger());
  TovarName = text({"TOVAR_NAME", "NAME"});
  TovarNote = text({"NOTE"});
  TovarCode = text({"TOVAR_CODE", "EXT_EAN13"});
  TovarQty = number({"AMOUNT"}, 0);
  TovarIncPrice = number({"INC_PRICE", "PRICE"}, 0);
  TovarOutPrice = number({"OUT_PRICE", "SELL_PRICE"}, 0);
  // Falls back to the outgoing price, so TovarOutPrice must be set first. With SELL_PRICE as the
  // only selling column, both prices take its value.
  TovarSllPrice = number({"SLL_PRICE", "SELL_PRICE"}, TovarOutPrice);
}

void TDocumentItem::AppendTo(data::DataSet& lines) const {
  lines.Append();
  if (!lines.IsEditing()) {
    lines.Edit();
  }
  if (data::Field* field = FirstPresent(lines, {"TOVAR_CODE", "EXT_EAN13"})) {
    field->SetAsString(TovarCode);
  }
  if (data::Field* field = FirstPresent(lines, {"INC_PRICE", "PRICE"})) {
    field->SetAsFloat(TovarIncPrice);
  }
  if (data::Field* field = lines.FindField("OUT_PRICE")) {
    field->SetAsFloat(TovarOutPrice);
  }
  // A dataset with SELL_PRICE but no SLL_PRICE gets TovarSllPrice there; TovarOutPrice goes only
  // to OUT_PRICE.
  if (data::Field* field = FirstPresent(lines, {"SLL_PRICE", "SELL_PRICE"})) {
    field->SetAsFloat(TovarSllPrice);
  }
  if (data::Field* field = lines.FindField("TOVAR_ID")) {
    field->SetAsInteger(TovarID);
  }
  if (data::Field* field = FirstPresent(lines, {"TOVAR_NAME", "NAME"})) {
    field->SetAsString(TovarName);
  }
  if (data::Field* field = lines.FindField("NOTE")) {
    field->SetAsString(TovarNote);
  }
  if (data::Field* field = lines.FindField("CONCURRENCE_TYPE")) {
    field->SetAsInteger(1);
  }
  if (data::Field* field = lines.FindField("AMOUNT")) {
    field->SetAsFloat(TovarQty);
  }
  if (lines.IsEditing()) {
    lines.Post();
  }
}

nlohmann::ordered_json TDocumentItem::ToJSON() const {
  nlohmann::ordered_json item;
  item["TovarID"] = TovarID;
  item["TovarName"] = TovarName;
  item["TovarCode"] = TovarCode;
  item["TovarQty"] = TovarQty;
  item["TovarIncPrice"] = TovarIncPrice;
  item["TovarOutPrice"] = TovarOutPrice;
  item["TovarSllPrice"] = TovarSllPrice;
  item["Note"] = TovarNote;
  return item;
}

std::string EncodeDocumentFile(const nlohmann::ordered_json& root) {
  // Non-ASCII characters are left as they are, for the loop below to decide on. The replace
  // handler puts U+FFFD for invalid UTF-8, where the default one would throw.
  const std::string utf8 = root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string ansi_ready;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t code = 0;
    std::size_t length = base::DecodeUtf8At(utf8, i, code);
    // An undecodable byte is consumed singly as U+FFFD; a length of 0 would keep the loop from
    // advancing.
    if (length == 0) {
      length = 1;
      code = 0xFFFD;
    }
    const std::string_view one(utf8.data() + i, length);
    bool fits = code < 0x80;
    if (!fits) {
      try {
        // The conversion is only a probe: its result is dropped, and an exception means that the
        // code page lacks the character.
        base::FromUtf8(one, kAnsi);
        fits = true;
      } catch (const std::exception&) {
        fits = false;
      }
    }
    if (fits) {
      ansi_ready.append(one);
    } else if (code > 0xFFFF) {
      // Outside strings JSON has no such characters, so each is a string's character.
      const char32_t v = code - 0x10000;
      AppendEscape(ansi_ready, 0xD800 + (v >> 10));
      AppendEscape(ansi_ready, 0xDC00 + (v & 0x3FF));
    } else {
      AppendEscape(ansi_ready, code);
    }
    i += length;
  }
  return base::FromUtf8(ansi_ready, kAnsi) + "\r\n";
}

std::string DecodeDocumentFile(std::string_view bytes) {
  // The mark itself is cut off, three bytes here and two for UTF-16. Text marked as UTF-8 is
  // returned without conversion.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    return std::string(bytes.substr(3));
  }
  if (bytes.starts_with("\xFF\xFE")) {
    return base::ToUtf8(bytes.substr(2), "UTF-16LE");
  }
  if (bytes.starts_with("\xFE\xFF")) {
    return base::ToUtf8(bytes.substr(2), "UTF-16BE");
  }
  return base::ToUtf8(bytes, kAnsi);
}

}  // namespace common
