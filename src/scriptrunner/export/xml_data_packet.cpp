/*
 * Writes a dataset as an XML data packet: prolog, save time, field definitions, then the records.
 * SaveToFile and SaveToStream both end in Save, which sends its output line by line through one
 * lambda to a switchable target. For a dataset that can be read just once, the records go to a
 * side file first, since their count stands ahead of them in the packet. Save opens a closed
 * dataset and moves its cursor, then returns to the earlier record where there was one.
 */
#include "scriptrunner/export/xml_data_packet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "base/crypto/base64.h"
#include "base/files/replacing_file.h"
#include "base/text/ascii_case.h"
#include "base/text/codepage.h"
#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/excel_xml_export.h"
#include "scriptrunner/export/export_file.h"
#include "scriptrunner/export/markup_escape.h"
#include "scriptrunner/export/value_text.h"

namespace qvs {
namespace {

std::string_view DataTypeName(data::FieldKind kind) {
  switch (kind) {
    case data::FieldKind::kSmallInt:
      return "smallint";
    case data::FieldKind::kInteger:
      return "integer";
    case data::FieldKind::kLargeInt:
      return "largeint";
    case data::FieldKind::kFloat:
      return "float";
    case data::FieldKind::kBcd:
      return "bcd";
    case data::FieldKind::kString:
      return "string";
    case data::FieldKind::kDate:
      return "date";
    case data::FieldKind::kTime:
      return "time";
    case data::FieldKind::kTimestamp:
      return "datetime";
    case data::FieldKind::kBoolean:
      return "boolean";
    case data::FieldKind::kMemo:
      return "memo";
    case data::FieldKind::kBlob:
      return "blob";
    case data::FieldKind::kGraphic:
      return "graphic";
  }
  return "unknown";
}

// Attribute text; false (and nothing written) when the text holds a byte XML cannot carry.
bool TryEscape(std::string_view text, std::string& out) {
  static constexpr CharEntity kEntities[] = {{'\t', "&#x9;"}, {'\n', "&#xA;"}, {'\r', "&#xD;"},
                                             {'"', "&quot;"}, {'&', "&amp;"},  {'<', "&lt;"},
                                             {'>', "&gt;"}};
  if (std::ranges::any_of(text, IsXmlForbiddenControl)) {
    return false;
  }
  out = ReplaceByEntities(text, kEntities);
  return true;
}

// Names, labels and masks must always give a well-formed file: bytes XML cannot carry are left out.
std::string Escaped(std::string_view text) {
  std::string kept(text);
  std::erase_if(kept, IsXmlForbiddenControl);
  std::string out;
  // The result can be ignored: the bytes that would make it false have just been removed.
  TryEscape(kept, out);
  return out;
}

// Expects a value that is already escaped; nothing is escaped here.
std::string Attr(std::string_view name, const std::string& value) {
  return " " + std::string(name) + "=\"" + value + "\"";
}

// Cuts the encoded text into lines of 76 characters with no break after the last. 100 bytes encode
// to 136 characters, giving lines of 76 and 60; empty input gives an empty text.
std::string Base64Lines(std::string_view bytes) {
  const std::string encoded = base::Base64Encode(bytes);
  std::string out;
  for (std::size_t i = 0; i < encoded.size(); i += 76) {
    out += (i > 0 ? "\r\n" : "") + encoded.substr(i, 76);
  }
  return out;
}

}  // namespace

void TXMLDataset::SaveToFile(const std::string& file_name) {
  if (dataset == nullptr) {
    throw std::runtime_error("Dataset not assigned");
  }
  std::ofstream out(file_name, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("Cannot create file " + file_name);
  }
  if (dataset->Unidirectional()) {
    // The records go aside as they come and follow the head that counts them.
    const base::ReplacingFile aside(file_name);
    // Just the temporary path is used; this object is not committed, so the side file does not
    // replace the target.
    Save(out, &aside.TemporaryPath());
  } else {
    SaveToStream(out);
  }
  // Closing flushes the buffer, so a write that fails late, as on a full disk, is still seen by
  // the check below.
  out.close();
  if (!out) {
    throw std::runtime_error("Cannot write file " + file_name);
  }
}

void TXMLDataset::SaveToStream(std::ostream& out) {
  Save(out, nullptr);
}

void TXMLDataset::Save(std::ostream& out, const std::filesystem::path* records_aside) {
  if (dataset == nullptr) {
    throw std::runtime_error("Dataset not assigned");
  }
  // PlainText formats by these settings, which makes dates and numbers independent of the
  // dataset's own formats. In the time pattern nn stands for minutes, as mm means the month in the
  // date pattern.
  base::FormatSettings settings = PointSettings(dataset->format_settings());
  settings.short_date_format = "yyyy-mm-dd";
  settings.short_time_format = "hh:nn:ss:zzz";
  // Attributes are written in the declared charset; without one (or with UTF-8) they stay UTF-8.
  const std::string charset =
      encoding.empty() || base::IsUtf8CodePageName(encoding) ? std::string() : encoding;
  // `line` captures this pointer by reference, so reassigning it redirects the lines that follow.
  std::ostream* target = &out;
  const auto line = [&](const std::string& text) {
    const std::string bytes = charset.empty() ? text : base::FromUtf8(text, charset);
    target->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    target->write("\r\n", 2);
  };
  // A dataset opened here stays open after the save.
  if (!dataset->Active()) {
    dataset->Open();
  }
  const int position = dataset->RecNo();
  // The system clock counts in UTC, so the packet's day and hour are UTC and not local time.
  const auto now = std::chrono::system_clock::now();
  const auto day_time = now - std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(now)};
  const std::chrono::hh_mm_ss<std::chrono::milliseconds> clock{
      std::chrono::duration_cast<std::chrono::milliseconds>(day_time)};

  // The declaration is spread over several lines, which XML permits because line breaks count as
  // white space between its parts.
  line("<?xml version=\"1.0\"");
  if (!encoding.empty()) {
    line(" encoding=\"" + Escaped(encoding) + "\"");
  }
  line(" standalone=\"yes\"?>");
  char version[32];
  // Always three decimals: 2.0 is written as 2.000.
  std::snprintf(version, sizeof version, "%.3f", static_cast<double>(file_version));
  line("<datapacket" + Attr("version", version) + Attr("destination", Escaped(table_name)) +
       Attr("day", std::to_string(static_cast<unsigned>(date.day()))) +
       Attr("month", std::to_string(static_cast<unsigned>(date.month()))) +
       Attr("year", std::to_string(static_cast<int>(date.year()))) +
       Attr("hour", std::to_string(clock.hours().count())) +
       Attr("min", std::to_string(clock.minutes().count())) +
       Attr("sec", std::to_string(clock.seconds().count())) +
       Attr("msec", std::to_string(clock.subseconds().count())) + ">");
  line("<metadata fielddefs=\"yes\" indexdefs=\"no\" recorddata=\"yes\" changes=\"yes\">");
  line("<fielddefs count=\"" + std::to_string(dataset->FieldCount()) + "\">");
  for (int i = 0; i < dataset->FieldCount(); ++i) {
    const data::Field& field = dataset->GetField(i);
    // The size attribute depends on the kind: the length for strings, the scale for exact numbers,
    // 0 for the rest. An exact number with scale 4 gets fieldsize 4.
    const int size = field.kind() == data::FieldKind::kString ? field.size()
                     : field.kind() == data::FieldKind::kBcd  ? field.scale()
                                                              : 0;
    line("<fielddef" + Attr("name", Escaped(field.name())) + Attr("fieldkind", "data") +
         Attr("datatype", std::string(DataTypeName(field.kind()))) + Attr("fieldsize", std::to_string(size)) +
         Attr("displaylabel", Escaped(field.display_label())) +
         Attr("editmask", Escaped(field.edit_format())) +
         Attr("displaywidth", std::to_string(DisplayWidth(field))) + Attr("fieldindex", std::to_string(i)) +
         Attr("required", field.required() ? "true" : "false") +
         Attr("readonly", field.read_only() ? "true" : "false") + "/>");
  }
  line("</fielddefs>");
  line("<indexdefs count=\"0\">");
  line("</indexdefs>");
  line("</metadata>");
  records_saved_ = 0;
  std::ofstream aside;
  if (records_aside == nullptr) {
    // Here the count is asked of the dataset before the rows are read; the other branch counts the
    // rows as they pass.
    line("<recorddata count=\"" + std::to_string(dataset->RecordCount()) + "\">");
  } else {
    aside.open(*records_aside, std::ios::binary | std::ios::trunc);
    // From here the rows go to the side file; the opening recorddata line is written after the
    // loop.
    target = &aside;
  }
  for (dataset->First(); !dataset->Eof(); dataset->Next()) {
    line("<row>");
    for (int i = 0; i < dataset->FieldCount(); ++i) {
      const data::Field& field = dataset->GetField(i);
      const std::string start = "<field" + Attr("name", Escaped(field.name()));
      // Size -1 marks null, whereas an empty value gets size 0 and no data section, so a reader
      // can tell the two apart.
      if (field.IsNull()) {
        line(start + Attr("size", "-1") + "/>");
        continue;
      }
      const std::string text = PlainText(field, settings);
      // These texts hold no markup characters, so they go into the attribute without escaping.
      if (IsNumberKind(field.kind()) || field.kind() == data::FieldKind::kBoolean) {
        line(start + Attr("value", text) + "/>");
        continue;
      }
      const bool as_text =
          (field.kind() == data::FieldKind::kString && HasOption(TXMLOption::xmloStringFieldsAsText)) ||
          (field.kind() == data::FieldKind::kMemo && HasOption(TXMLOption::xmloMemoFieldsAsText)) ||
          (IsDateKind(field.kind()) && HasOption(TXMLOption::xmloDateTimeFieldsAsText));
      std::string escaped;
      // The options take effect only with a declared encoding. Without one, or when the text holds
      // a byte XML cannot carry, the value drops through to Base64 and nothing is lost.
      if (as_text && !encoding.empty() && TryEscape(text, escaped)) {
        line(start + Attr("value", escaped) + "/>");
        continue;
      }
      // The size counts the bytes before encoding: "abc" gives size 3, though YWJj has four
      // characters.
      line(start + Attr("size", std::to_string(text.size())) + ">");
      if (!text.empty()) {
        line("<![CDATA[");
        // The Base64 alphabet has no brackets, so the data cannot end the CDATA section early.
        line(Base64Lines(text));
        line("]]>");
      }
      line("</field>");
    }
    line("</row>");
    ++records_saved_;
  }
  if (records_aside != nullptr) {
    // Must precede the reading below, or buffered rows could be missing from the copy; it also
    // brings late write errors to light.
    aside.close();
    std::ifstream records(*records_aside, std::ios::binary);
    if (!aside || !records) {
      throw std::runtime_error("Cannot write file " + records_aside->string());
    }
    target = &out;
    line("<recorddata count=\"" + std::to_string(records_saved_) + "\">");
    // The rows are copied as raw bytes because `line` has already converted them to the charset.
    // The test matters for a dataset without records: the failed insertion would mark `out` as bad
    // and SaveToFile would throw.
    if (records.peek() != std::ifstream::traits_type::eof()) {
      out << records.rdbuf();  // which fails on an empty file
    }
  }
  line("</recorddata>");
  // A negative number means there was no record to go back to.
  if (position >= 0) {
    dataset->SetRecNo(position);
  }
  line("</datapacket>");
}

}  // namespace qvs
