// A document written to a JSON file and read back into a new header of the chosen counterparty.
#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/files/replacing_file.h"
#include "base/time/date_parse.h"
#include "base/time/format_datetime.h"
#include "common/core/program/platform_info.h"
#include "common/core/shop/document_item.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/documents/document_window.h"
#include "common/ui/shell/main_window_base.h"
#include "fb/error.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

// Prices that differ by no more than this count as equal: 10.0005 against 10.000 passes, 10.01 is
// reported.
constexpr double kPriceTolerance = 0.001;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Each step replaces the first marker still left, so the pattern must hold two %s, for the name
// and then the code, and two %.3f, for the file price and then the stored one. Prices of 12.5 and
// 12 read 12.500 and 12.000.
std::string Format(const char* pattern, const std::string& name, const std::string& code, double file_price,
                   double stored_price) {
  char buffer[64];
  std::string text = pattern;
  const auto replace = [&text](const std::string& value) {
    const std::size_t at = text.find("%s");
    text.replace(at, 2, value);
  };
  replace(name);
  replace(code);
  for (double price : {file_price, stored_price}) {
    std::snprintf(buffer, sizeof buffer, "%.3f", price);
    const std::size_t at = text.find("%.3f");
    text.replace(at, 4, buffer);
  }
  return text;
}

// Binary mode keeps the bytes unchanged for DecodeDocumentFile, without newline translation. A
// file that cannot be opened throws; an empty one gives an empty string.
std::string ReadWholeFile(const QString& file_name) {
  std::ifstream in(file_name.toStdString(), std::ios::binary);
  if (!in) {
    throw std::runtime_error("Не вдається відкрити файл " + file_name.toStdString());
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Builds the four members LoadDocument insists on. The header starts as an empty object and the
// items as an empty array, not as null, so a document without a header row or open lines still
// passes the checks there.
void TfrmParentDoc::SaveDocument(const QString& file_name) {
  nlohmann::ordered_json root;
  root["meta"] = {
      {"document_type", DocumentType}, {"app_version", ProgramVersion()}, {"structure_version", 1}};
  const int cagent = ExtCagent();
  root["contragent"] = {
      {"name", cagent <= 0 ? std::string("Undefined") : fds_contragents_.FieldByName("NAME").AsString()}};
  nlohmann::ordered_json header = nlohmann::ordered_json::object();
  if (!fdsHeaders().IsEmpty()) {
    if (const data::Field* number = AnyField(fdsHeaders(), {"DOC_NUMBER", "NUMBER"})) {
      header["doc_number"] = number->AsString();
    }
    if (const data::Field* date = fdsHeaders().FindField("DOC_DATE")) {
      header["doc_date"] = date->Value().IsNull() ? std::string() : base::DateToStr(date->AsDateTime());
    }
    if (const data::Field* note = AnyField(fdsHeaders(), {"DOC_NOTE", "NOTE"})) {
      header["note"] = note->AsString();
    }
  }
  root["header"] = header;
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  // The walk moves the dataset's own cursor, which stands at the end afterwards. One item object
  // is refilled for each line.
  if (fdsContents().Active()) {
    TDocumentItem item;
    fdsContents().First();
    while (!fdsContents().Eof()) {
      item.Repopulate(fdsContents());
      items.push_back(item.ToJSON());
      fdsContents().Next();
    }
  }
  root["items"] = items;
  base::WriteFileWhole(file_name.toStdString(), EncodeDocumentFile(root));
}

// Checks the four members before touching the datasets, then posts a new header and adds the lines
// one by one. A line the database rejects goes into the report and the import continues; other
// exceptions end it.
void TfrmParentDoc::LoadDocument(const QString& file_name) {
  if (ExtCagent() < 0) {
    gui::CurrentPrompter().Inform(QStringLiteral("Потрібно вибрати контрагента для роботи з документом."));
    return;
  }
  const std::string text = DecodeDocumentFile(ReadWholeFile(file_name));
  // With exceptions turned off, unparsable text gives a discarded value. That is not an object, so
  // it ends in the error below.
  nlohmann::ordered_json root = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!root.is_object()) {
    throw std::runtime_error("Не вдається прочитати файл " + file_name.toStdString());
  }
  for (const char* member : {"meta", "contragent", "header", "items"}) {
    if (!root.contains(member) || root[member].is_null()) {
      throw std::runtime_error("У файлі " + file_name.toStdString() + " немає всіх необхідних даних.");
    }
  }
  const nlohmann::ordered_json& items = root["items"];
  const nlohmann::ordered_json& header = root["header"];
  if (!items.is_array() || !header.is_object()) {
    throw std::runtime_error("У файлі " + file_name.toStdString() + " немає всіх необхідних даних.");
  }

  fdsHeaders().Insert();
  if (!fdsHeaders().IsEditing()) {
    fdsHeaders().Edit();
  }
  // Copies one header member into one of the listed columns. If the dataset has none of them, or
  // the member is absent or not a string, nothing is written and the field keeps what the new
  // record gave it.
  const auto take = [&](const char* member, std::initializer_list<const char*> columns) {
    data::Field* field = AnyField(fdsHeaders(), columns);
    if (field == nullptr || !header.contains(member) || !header[member].is_string()) {
      return;
    }
    const std::string value = header[member].get<std::string>();
    const data::FieldKind kind = field->kind();
    if (kind == data::FieldKind::kDate || kind == data::FieldKind::kTimestamp) {
      // Dates are written in the locale's form; an empty one leaves the default.
      if (const std::optional<base::TDateTime> date = base::TryStrToDate(value)) {
        field->SetAsDateTime(*date);
      } else if (!value.empty()) {
        throw std::runtime_error("Не вдається прочитати дату " + value);
      }
    } else {
      field->SetAsString(value);
    }
  };
  take("doc_number", {"DOC_NUMBER", "NUMBER"});
  take("doc_date", {"EXT_DATE", "DOC_DATE"});
  take("note", {"DOC_NOTE", "NOTE"});
  fdsHeaders().Post();
  if (!fdsContents().Active()) {
    fdsContents().Open();
  }

  // While this is set, CheckFieldValue neither asks about large numbers nor posts the record after
  // a field change, so a line can be filled field by field. The guard clears the flag even when an
  // exception leaves the function.
  IgnorePostChanges = true;
  struct Restore {
    bool& flag;
    ~Restore() { flag = false; }
  } restore{IgnorePostChanges};
  TfrmParentMain* main = MainForm();
  std::string report;
  TDocumentItem item;
  const std::size_t count = items.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!items[i].is_object()) {
      throw std::runtime_error("У файлі " + file_name.toStdString() + " рядок " + std::to_string(i + 1) +
                               " не є об'єктом.");
    }
    item.Repopulate(items[i]);
    try {
      item.AppendTo(fdsContents());
      // Compares the file's price with the one the current line holds after the append. Null
      // counts as 0, so 5 against null is reported as 5.000 and 0.000. Without a matching column
      // nothing is compared.
      const auto compare = [&](std::initializer_list<const char*> columns, double file_price,
                               const char* pattern) {
        const data::Field* field = AnyField(fdsContents(), columns);
        if (field == nullptr) {
          return;
        }
        const double stored = field->Value().IsNull() ? 0 : field->AsFloat();
        if (std::fabs(stored - file_price) > kPriceTolerance) {
          report += Format(pattern, item.TovarName, item.TovarCode, file_price, stored) + "\r\n";
        }
      };
      compare({"INC_PRICE", "PRICE"}, item.TovarIncPrice,
              "Різниця закупівельних цін при імпорті товару %s (%s): в документі %.3f, в базі даних %.3f");
      compare({"SLL_PRICE", "SELL_PRICE"}, item.TovarSllPrice,
              "Різниця продажних цін при імпорті товару %s (%s): в документі %.3f, в базі даних %.3f");
    } catch (const fb::Error& error) {
      // The rejected line is dropped so that the next item does not meet a half-filled record.
      fdsContents().Cancel();
      const std::string head = "Помилка імпорту товару " + item.TovarName + " (" + item.TovarCode + "):";
      report += head + "\r\n" + error.what() + "\r\n";
      WriteToLog(head + " " + error.what(), LogLevel::kNormal);
    }
    // The percentage counts the lines before this one: four lines show 0, 25, 50 and 75, and 100
    // follows the loop. An empty list never gets here, so the divisor is not zero.
    main->DrawStatusPercent(static_cast<int>(std::nearbyint(100.0 * static_cast<double>(i) / count)));
    // Lets the window repaint during a long import; other waiting events are handled here too.
    QCoreApplication::processEvents();
  }
  main->DrawStatusPercent(100);
  // Price differences share the report with failed lines, so a difference alone also brings up the
  // second message.
  gui::CurrentPrompter().Inform(report.empty()
                                    ? QStringLiteral("Документ оброблено без помилок.")
                                    : QStringLiteral("В процесі обробки документу були зафіксовані наступні "
                                                     "помилки:\r\n") +
                                          Q(report));
}

}  // namespace common
