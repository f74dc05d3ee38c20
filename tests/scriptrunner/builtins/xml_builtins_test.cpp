/*
 * Tests the XML functions of the script language, from parsing and XPath selection to saving, XSLT
 * and conversion from JSON. Scripts create a document handle, load text or a file into it, and
 * pass it on to the functions that select, read or transform; a selected node can itself be the
 * start of another selection. Many checks share one setup script that leaves the document in A and
 * the result of the load in B. Bad input is expected to end in False, null or an error text,
 * depending on the function.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "builtin_eval.h"
#include "temp_database.h"

namespace qvs {
namespace {

// A document with Cyrillic text, attributes and nested nodes, loaded into A.
const std::string kLoadOrders =
    "A = qvsc_msxml_Create(); B = qvsc_msxml_LoadXML(A, '<orders shop=\"Київ\"><order id=\"1\"><item>"
    "кава</item><item>чай</item></order><order id=\"2\"/></orders>');";

TEST(XmlBuiltins, LoadSelectAndRead) {
  // Two orders match '//order' and the first is taken, so the relative path 'item' finds кава. The
  // text of a node joins that of all its descendants, hence 'кавачай'. qvsc_High gives the last
  // index: 1 for two items, -1 for an empty array, over which FOREACH runs zero times. No match
  // gives an empty array, while a NULL document gives null.
  ExpectRows({
      {"B", "bool true", kLoadOrders},
      {"qvsc_msxml_GetAttribute(qvsc_msxml_SelectSingleNode(A, '/orders'), 'shop')", "'Київ'", kLoadOrders},
      {"qvsc_msxml_GetAttribute(qvsc_msxml_SelectSingleNode(A, '/orders'), 'none')", "null", kLoadOrders},
      {"qvsc_msxml_GetText(qvsc_msxml_SelectSingleNode(A, '//order[@id=1]'))", "'кавачай'", kLoadOrders},
      {"qvsc_msxml_GetTextUTF8(qvsc_msxml_SelectSingleNode(A, '//item[2]'))", "'чай'", kLoadOrders},
      {"qvsc_msxml_GetXML(qvsc_msxml_SelectSingleNode(A, '//order[@id=2]'), __seUTF8)", "'<order id=\"2\"/>'",
       kLoadOrders},
      // A node found from another node: the XPath is relative to it.
      {"qvsc_msxml_GetText(qvsc_msxml_SelectSingleNode(qvsc_msxml_SelectSingleNode(A, '//order'), 'item'))",
       "'кава'", kLoadOrders},
      {"qvsc_msxml_SelectSingleNode(A, '//missing')", "null", kLoadOrders},
      {"N", "int 1", kLoadOrders + " N = 0; B = qvsc_msxml_SelectNodes(A, '//item'); N = qvsc_High(B);"},
      // An empty array, not null.
      {"qvsc_msxml_SelectNodes(A, '//missing') IS NULL", "bool false", kLoadOrders},
      {"qvsc_msxml_SelectNodes(NULL, '//item') IS NULL", "bool true"},
      // ... and stored in a variable it stays one.
      {"B IS NULL", "bool false", kLoadOrders + " B = qvsc_msxml_SelectNodes(A, '//missing');"},
      {"qvsc_High(B)", "int -1", kLoadOrders + " B = qvsc_msxml_SelectNodes(A, '//missing');"},
      {"N", "int 0",
       kLoadOrders + " N = 0; B = qvsc_msxml_SelectNodes(A, '//missing'); FOREACH (B AS C) DO N = N + 1;"},
      {"qvsc_msxml_GetText(A, 2)", "error: Unknown encoding value: 2", kLoadOrders},
      {"qvsc_msxml_GetError(A, '')", "null", kLoadOrders},
  });
  // A malformed path raises an error, unlike a valid path that matches nothing. Only the start of
  // the message is compared.
  EXPECT_EQ(
      EvalBlock("qvsc_msxml_SelectNodes(A, '//[')", kLoadOrders).rfind("error: Invalid XPath expression", 0),
      0u);
}

// A refused load returns False and leaves the reason on the handle for qvsc_msxml_GetError. In the
// last check the arguments run in order, so A is already freed when the second load tries it; the
// two False values come from the loads, and qvsc_msxml_Free adds no text.
TEST(XmlBuiltins, BrokenAndUnsafeDocumentsAreRefused) {
  const std::string broken = "A = qvsc_msxml_Create(); B = qvsc_msxml_LoadXML(A, '<a><b></a>');";
  EXPECT_EQ(EvalBlock("B", broken), "bool false");
  EXPECT_EQ(EvalBlock("qvsc_msxml_GetError(A, '') > 0", broken), "bool true");
  // The message is compared in full, so a change in the parser's wording fails this check.
  EXPECT_EQ(EvalBlock("qvsc_msxml_GetError(A, 'RETURN=Message')", broken),
            "'Opening and ending tag mismatch: b line 1 and a'");
  // An external entity would read a local file into the document.
  const std::string entity =
      "A = qvsc_msxml_Create(); B = qvsc_msxml_LoadXML(A, '<?xml version=\"1.0\"?><!DOCTYPE r ["
      "<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>');";
  // Nothing follows the last bar: the refused load leaves no markup in A.
  EXPECT_EQ(
      EvalBlock("qvsc_Concat(B, '|', qvsc_msxml_GetError(A, 'RETURN=Message'), '|', qvsc_msxml_GetXML(A))",
                entity),
      "'False|External entities are not allowed: x|'");
  // Internal entities are fine.
  EXPECT_EQ(EvalBlock("qvsc_msxml_GetText(A)",
                      "A = qvsc_msxml_Create(); B = qvsc_msxml_LoadXML(A, '<!DOCTYPE r [<!ENTITY x "
                      "\"in\">]><r>&x;</r>');"),
            "'in'");
  // Handles of another kind and freed handles are no documents.
  EXPECT_EQ(EvalBlock("qvsc_Concat(qvsc_msxml_LoadXML(qvsc_re_Create('x'), '<a/>'), qvsc_msxml_Free(A), "
                      "qvsc_msxml_LoadXML(A, '<a/>'))",
                      "A = qvsc_msxml_Create();"),
            "'FalseFalse'");
}

TEST(XmlBuiltins, FilesAndTransforms) {
  testsupport::TempDir dir;
  const std::string saved = (dir.path() / "saved.xml").string();
  // Arguments run from left to right, so the attribute is read from the file just saved and loaded
  // again. The load of the absent file comes last and gives False.
  EXPECT_EQ(EvalBlock("qvsc_Concat(qvsc_msxml_Save(A, '" + saved + "'), qvsc_msxml_Load(A, '" + saved +
                          "'), qvsc_msxml_GetAttribute(qvsc_msxml_SelectSingleNode(A, '/orders'), 'shop'), "
                          "qvsc_msxml_Load(A, '" +
                          (dir.path() / "none.xml").string() + "'))",
                      kLoadOrders),
            "'TrueКиївFalse'");
  // Appended to kLoadOrders, hence the leading space. It reuses B, which held the load result, as
  // the stylesheet's handle. The template writes each item followed by ';', and the text output
  // method leaves out the XML declaration, giving 'кава;чай;'.
  const std::string stylesheet =
      " B = qvsc_msxml_Create(); N = qvsc_Cast(qvsc_msxml_LoadXML(B, '<xsl:stylesheet version=\"1.0\" "
      "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"text\"/><xsl:template "
      "match=\"/\"><xsl:for-each select=\"//item\"><xsl:value-of select=\".\"/>;</xsl:for-each>"
      "</xsl:template></xsl:stylesheet>'), __typeInteger);";
  EXPECT_EQ(EvalBlock("qvsc_msxml_TransformNode(A, B)", kLoadOrders + stylesheet), "'кава;чай;'");
  // A second argument that is text and not a document handle gives null, not an error.
  EXPECT_EQ(EvalBlock("qvsc_msxml_TransformNode(A, 'text')", kLoadOrders), "null");
  // A stylesheet may not write files.
  const std::string written = (dir.path() / "written.txt").string();
  // The xsl:document element sends its content to the file named in href, here a path inside the
  // temporary directory.
  const std::string writer =
      " B = qvsc_msxml_Create(); N = qvsc_Cast(qvsc_msxml_LoadXML(B, '<xsl:stylesheet version=\"1.1\" "
      "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\"><xsl:document href=\"" +
      written + "\" method=\"text\">x</xsl:document></xsl:template></xsl:stylesheet>'), __typeInteger);";
  EXPECT_EQ(EvalBlock("qvsc_msxml_TransformNode(A, B)", kLoadOrders + writer),
            "error: The stylesheet could not be applied: File write for " + written + " refused");
  // The error alone would not show that the file was never created before the refusal, so the disk
  // is checked too.
  EXPECT_FALSE(std::filesystem::exists(written));
}

TEST(XmlBuiltins, JsonToXml) {
  // The JSON key becomes a name attribute, not the tag itself, and the value's JSON type is kept
  // beside it. The '<' in the value must come out as &lt; or the result would not be well-formed
  // XML. Line ends are CRLF and the indent is a tab, both compared exactly.
  ExpectRows({
      {"qvsc_JsonToXML(NULL, NULL)", "null"},
      {"qvsc_JsonToXML('{\"s\":\"x<y\"}', NULL)",
       "'<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<object>\r\n\t<element name=\"s\" "
       "type=\"string\">x&lt;y</element>\r\n</object>'"},
  });
}

}  // namespace
}  // namespace qvs
