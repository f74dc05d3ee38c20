/*
 * Writes a pivot cube to a file, as a workbook or as XML depending on the extension. CubeXml
 * builds the whole XML text in memory: dimensions with their members first, then measures, then
 * cells that refer back to both by number. Dimensions and measures are numbered from 1, members
 * from 0.
 */
#include "scriptrunner/cube/cube_file.h"

#include <charconv>
#include <sstream>

#include "base/files/replacing_file.h"
#include "base/text/ascii_case.h"
#include "base/text/xml_text.h"
#include "scriptrunner/cube/cube_sheet.h"

namespace qvs::cube {
namespace {

// Exact values as decimals, others in the shortest form that reads back as the same double.
std::string NumberText(const Number& number) {
  if (number.exact) {
    // The raw value counts ten-thousandths. -12500 has magnitude 12500, giving "1" and "2500",
    // which is trimmed to "25" and joined as "-1.25".
    const std::int64_t raw = number.exact->Raw();
    const bool negative = raw < 0;
    // The magnitude as unsigned, so that the smallest value has one too.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    std::string text = std::to_string(magnitude / 10000);
    // Adding 10000 and cutting the leading 1 keeps the fraction's leading zeros: 5 becomes "0005",
    // so the text is "0.0005" and not "0.5".
    std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') {
      fraction.pop_back();
    }
    return (negative ? "-" : "") + text + (fraction.empty() ? "" : "." + fraction);
  }
  // The shortest form of a double takes at most 24 characters, so the buffer suffices and the
  // error code needs no check.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number.value).ptr;
  return std::string(buffer, end);
}

// The two special members are tested first, since their numbers are markers and not positions in
// the member list.
std::string MemberText(int member) {
  return member == kAllMembers ? "all" : member == kForecast ? "forecast" : std::to_string(member);
}

// The leading space lets calls be chained inside a tag. Only the value is escaped, so the name
// must already be valid XML.
std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + base::XmlEscape(value) + "\"";
}

void WriteDimension(std::ostream& out, const Dimension& dimension, std::size_t number) {
  out << "    <dimension number=\"" << number << "\"" << Attribute("field", dimension.field)
      << Attribute("alias", dimension.definition.alias.empty() ? dimension.field : dimension.definition.alias)
      << Attribute("display-name", dimension.Caption());
  if (dimension.definition.wrap != WrapTo::kNone) {
    out << Attribute("wrap", std::string(WrapToName(dimension.definition.wrap)));
  }
  if (dimension.definition.forecast) {
    out << Attribute("forecast", std::string(ForecastMethodName(*dimension.definition.forecast)));
  }
  out << ">\n";
  for (std::size_t i = 0; i < dimension.members.size(); ++i) {
    const Member& member = dimension.members[i];
    // The null mark tells a missing value from a real one with the same caption, as the caption
    // alone cannot.
    out << "      <member index=\"" << i << "\"" << (member.key.index() == 0 ? " null=\"true\"" : "") << ">"
        << base::XmlEscape(member.caption) << "</member>\n";
  }
  out << "    </dimension>\n";
}

}  // namespace

// The name goes unescaped into the root element's opening and closing tags, so it may hold only
// characters valid in an XML name.
std::string CubeXml(const PivotCube& cube, const std::string& name) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PivotCube." << name << " version=\"1\" rows=\""
      << cube.rows() << "\">\n  <dimensions>\n";
  for (std::size_t d = 0; d < cube.dimensions().size(); ++d) {
    WriteDimension(out, cube.dimensions()[d], d + 1);
  }
  out << "  </dimensions>\n  <measures>\n";
  for (std::size_t m = 0; m < cube.measures().size(); ++m) {
    const Measure& measure = cube.measures()[m];
    out << "    <measure number=\"" << m + 1 << "\"" << Attribute("field", measure.field)
        << Attribute("alias", measure.Caption())
        << Attribute("calc", std::string(CalcTypeName(measure.definition.calc)))
        << Attribute("format", measure.definition.format) << "/>\n";
  }
  out << "  </measures>\n  <cells>\n";
  for (const auto& [members, cell] : cube.cells()) {
    out << "    <cell";
    for (std::size_t d = 0; d < members.size(); ++d) {
      out << " d" << d + 1 << "=\"" << MemberText(members[d]) << "\"";
    }
    out << " rows=\"" << cell.rows << "\"";
    for (std::size_t m = 0; m < cell.values.size(); ++m) {
      // A measure without a value gets no attribute, which keeps it apart from a zero. The others
      // keep their numbers, so m2 can appear without m1.
      if (cell.values[m]) {
        out << " m" << m + 1 << "=\"" << NumberText(*cell.values[m]) << "\"";
      }
    }
    out << "/>\n";
  }
  out << "  </cells>\n</PivotCube." << name << ">\n";
  return out.str();
}

void SaveCube(const PivotCube& cube, const std::filesystem::path& file) {
  // The extension's case does not matter. Any other extension, or none, gets XML; the return keeps
  // that XML from being written over the workbook.
  if (base::AsciiUpper(file.extension().string()) == ".XLSX") {
    WritePivotSheet(cube, file);
    return;
  }
  base::WriteFileWhole(file, CubeXml(cube));
}

}  // namespace qvs::cube
