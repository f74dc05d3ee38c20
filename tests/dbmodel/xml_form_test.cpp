// The model's XML form: its layout, the readers' rules and errors, and models carried through it.
#include <gtest/gtest.h>

#include "dbmodel/model/model_file.h"
#include "dbmodel/xml/xml_reader.h"
#include "dbmodel/xml/xml_tree.h"
#include "dbmodel/xml/xml_writer.h"
#include "model_builders.h"

namespace dbm {
namespace {

using namespace testing;

// Importing takes a handle for every member it makes; the counter is what the XML holds.
std::string ThroughXml(TDocument& from, TDocument& into, int flags = kXmlIndentSpaces) {
  // Export comes first and the text is handed back, so a test can compare a second export from the
  // target with exactly what was imported.
  const std::string xml = from.ExportToXML(flags);
  into.LoadFromXML(*ParseXmlTree(xml));
  // Without this the target would keep the counter that the import has advanced, and its own
  // export would differ from the source's in the first_free_handle entry alone.
  into.SetFirstFreeHandle(from.FirstFreeHandle());
  return xml;
}

TEST(XmlForm, LayoutFollowsTheFormatFlags) {
  // At two spaces a level, depth 2 gives four spaces; with tabs it gives one tab a level.
  EXPECT_EQ(XMLValueEntry("handle", 2, kXmlIndentSpaces, 7), "    <handle value='7'/>\r\n");
  EXPECT_EQ(XMLValueEntry("handle", 2, kXmlIndentTabs, 7), "\t\t<handle value='7'/>\r\n");
  // With no flags set, the entry gets neither an indent nor a line end, even at depth 1.
  EXPECT_EQ(XMLTextEntry("name", 1, 0, "T"), "<name><![CDATA[T]]></name>");
  // Indentation is capped: depth 50 would need 100 spaces, but 77 are written.
  EXPECT_EQ(XMLOpenTag("deep", 50, kXmlIndentSpaces, true), std::string(77, ' ') + "<deep>\r\n");
  XmlAttributes attributes;
  XMLAddDouble(attributes, "x", 1.5);
  XMLAddDouble(attributes, "y", 100);
  // Rounding to four decimals leaves zero but keeps the sign, hence '-0.0000' in the expected
  // text.
  XMLAddDouble(attributes, "z", -0.00001);
  // The joined text has no closing bracket, so the caller can end the tag as '>' or '/>'.
  EXPECT_EQ(XMLJoinAttributes("<point", attributes), "<point x='1.5000' y='100.0000' z='-0.0000'");
}

TEST(XmlForm, ReadersMatchNamesInAnyCaseAndTakeTheLast) {
  // The carriage return is written as a character reference because an XML parser turns a literal
  // CR LF into a bare LF.
  const auto node = ParseXmlTree(
      "<t><Handle value='1'/><HANDLE value='2'/><flag value='TRUE'/>"
      "<size w='x'/><text>\n  <![CDATA[a]]>&#13;<![CDATA[\nb]]>\n</text></t>");
  EXPECT_EQ(XMLEntryValue(*node, "handle", "W"), 2);
  EXPECT_FALSE(XMLEntryBoolean(*node, "flag", "W")) << "only 'true' is true";
  // Blanks and line breaks around the CDATA sections are layout and are dropped; those inside a
  // section, and the referenced carriage return, belong to the text.
  EXPECT_EQ(XMLEntryText(*node, "text", "W"), "a\r\nb");
  // Returns the full error text so the wording can be compared. An exception of another type
  // passes through and fails the test.
  const auto message = [&](const std::function<void()>& read) {
    try {
      read();
    } catch (const XmlImportError& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { XMLEntry(*node, "missing", "TLayer"); }),
            "XMLImport error in TLayer: entry 'missing' not found.");
  // The same bad value 'x' is reported in two wordings: reading from an entry already found names
  // just the attribute, while the lookup by entry name also names the entry.
  EXPECT_EQ(message([&] { XMLAttributeInteger(XMLEntry(*node, "size", "W"), "w", "W"); }),
            "XMLImport error in W: attribute's 'w' value is not an Integer.");
  EXPECT_EQ(message([&] { XMLEntryAttributeDouble(*node, "size", "w", "W"); }),
            "XMLImport error in W: entry's 'size' attribute 'w' value is not a Double.");
  // Malformed text fails in the parser with its own exception type, before a reader could raise an
  // import error.
  EXPECT_THROW(ParseXmlTree("<t><unclosed></t>"), XmlSyntaxError);
}

TEST(XmlForm, AWholeModelGoesThroughAndBack) {
  TDocument built;
  BuildEveryKindModel(built);
  TDocument from_file;
  // The built model passes through a model file first, so the XML comparisons below start from a
  // document that was itself read back.
  ReadModel(WriteModel(built), from_file);
  TDocument imported;
  const std::string xml = ThroughXml(from_file, imported);
  EXPECT_EQ(imported.ExportToXML(kXmlIndentSpaces), xml);
  // And into a model file again: what the XML form carries is still the same.
  TDocument reread;
  ReadModel(WriteModel(imported), reread);
  reread.SetFirstFreeHandle(from_file.FirstFreeHandle());
  EXPECT_EQ(reread.ExportToXML(kXmlIndentSpaces), xml);
  EXPECT_EQ(reread.GetTableList().size(), 2u);
  // Compared with the built model, because an object lost in the first file pass would be missing
  // from both XML texts and leave them equal.
  EXPECT_EQ(reread.Objects().Count(), built.Objects().Count());
}

TEST(XmlForm, TextsWithMarkupCharactersSurvive) {
  TDocument doc;
  TCaseTable& table = AddTable(doc, {0, 0, 10, 10});
  table.SetName("it's <\"&\">");
  // Both parts are hard cases: ']]>' would end a CDATA section early, and a plain CR LF would come
  // back from the parser as LF.
  table.SetDescription("ends ]]> here\r\nnext line");
  TLayer& second = AddLayer(doc, "L2");
  TLayer& third = AddLayer(doc, "L3");
  table.AddToLayer(&second);
  table.AddToLayer(&third);
  TDocument copy;
  ThroughXml(doc, copy, 0);
  const TCaseTable& back = *copy.GetTableList().front().second;
  EXPECT_EQ(back.Name(), "it's <\"&\">");
  EXPECT_EQ(back.Description(), "ends ]]> here\r\nnext line");
  // Two layers are added above, so the expected three include one the table already had.
  EXPECT_EQ(back.Layers().size(), 3u);
}

TEST(XmlForm, CurveSamplesAreWrittenOnRequestAndRecomputedOnImport) {
  TDocument doc;
  TCaseTable& a = AddTable(doc, {0, 0, 100, 100});
  TCaseTable& b = AddTable(doc, {300, 0, 400, 100});
  // The link has three points of its own; the export below lists these as pt_count and the 41
  // samples of the curve separately as curve_pt_count.
  TLink::Create(doc, TLink::Kind::kTable, a, b, {{50, 50}, {200, 200}, {350, 50}}, false);
  const std::string xml = doc.ExportToXML(kXmlCurvePoints);
  EXPECT_NE(xml.find("<pt_count value='3'/>"), std::string::npos);
  EXPECT_NE(xml.find("<curve_pt_count value='41'/>"), std::string::npos);
  TDocument copy;
  ThroughXml(doc, copy, kXmlCurvePoints);
  // Equal texts mean that the samples of the imported link match the source's in number and in
  // their written values.
  EXPECT_EQ(copy.ExportToXML(kXmlCurvePoints), xml);
}

TEST(XmlForm, ImportErrorsNameTheImporter) {
  // Each call imports into a fresh document, so what a failed import leaves behind cannot reach
  // the next case.
  const auto import_error = [](const std::string& xml) {
    TDocument doc;
    try {
      doc.LoadFromXML(*ParseXmlTree(xml));
    } catch (const XmlImportError& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  // The root element stays open here; each case appends the remaining entries and the closing tag.
  const std::string head = "<model><size width='100' height='100'/><custom_colors/>";
  EXPECT_EQ(import_error(head + "<layers/><areas/><objects/></model>"),
            "XMLImport error in TDocument: entry 'first_free_handle' not found.");
  const std::string counter = "<first_free_handle value='500'/>";
  EXPECT_EQ(import_error(head + counter + "<layers><area/></layers><areas/><objects/></model>"),
            "XMLImport error in TLayersCollection: entry 'layer' expected.");
  // Object tags are matched with their exact case, unlike the entry names looked up by the
  // readers: 'Table' is refused here, while 'table' reaches its importer in the next case.
  EXPECT_EQ(import_error(head + counter + "<layers/><areas/><objects><Table/></objects></model>"),
            "XMLImport error in TOwnedObject: unknown child entry ('Table') found.");
  EXPECT_EQ(import_error(head + counter +
                         "<layers/><areas/><objects><table><handle value='1'/></table></objects></model>"),
            "XMLImport error in TCaseTable: entry 'border_width' not found.");
}

}  // namespace
}  // namespace dbm
