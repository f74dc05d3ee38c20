/*
 * Covers the JSON tree from parsing and writing to selecting nodes and converting to XML, first
 * through the C++ classes and then through script functions. Parsing returns a tree even for
 * broken text, with an error flag beside whatever was read, so the tests check the flag and the
 * written text separately. Leaves keep their source text and are decoded only when asked for as
 * block values, which is what lets a tree be written back unchanged. Scripts reach nodes through
 * handles, which stop working once the tree is freed.
 */
#include <gtest/gtest.h>

#include <string>

#include "builtin_eval.h"
#include "scriptrunner/builtins/json/json_parser.h"

namespace qvs {
namespace {

// With these options a tree is written without spaces or line breaks, so a whole tree compares as
// one short string.
const TJsonFormatOptions kCompact{2, true};

TEST(JsonTree, ParsesLenientlyButOnlyObjects) {
  // Each row gives the error flag and the part of the tree that survives. A text cut off after a
  // comma passes, yet a comma followed by a closing brace is an error. After a failure the members
  // read so far remain, and a member whose value is unusable stays with nothing after its colon.
  // Text that is not UTF-8 leaves no members at all.
  const struct {
    std::string text;
    bool error;
    std::string compact;
  } cases[] = {
      {"{}", false, "{}"},
      {" {\"a\" : 1 , \"b\":[true,false,null,-2.5e+3,\"x\"],\"c\":{}} trailing", false,
       "{\"a\":1,\"b\":[true,false,null,-2.5e+3,\"x\"],\"c\":{}}"},
      {"{\"a\":1,", false, "{\"a\":1}"},  // cut after "," or "{" is accepted
      {"{", false, "{}"},
      {"{\"s\":\"open", true, "{\"s\":\"open\"}"},  // a string runs to the end; no "}" follows
      {"[1]", true, "{}"},
      {"plain", true, "{}"},
      {"", true, "{}"},
      {"{\"a\":1,}", true, "{\"a\":1}"},
      {"{\"a\" 1}", true, "{\"a\":}"},
      {"{\"a\":01x}", true, "{\"a\":01}"},
      {"{\"a\":1.}", true, "{\"a\":}"},
      {"{\"a\":tru}", true, "{\"a\":}"},
      {"{\"a\":[1 2]}", true, "{\"a\":[1]}"},
      {"{\"a\":\"\xff\"}", true, "{}"},  // not UTF-8
  };
  for (const auto& c : cases) {
    const auto root = ParseJson(c.text);
    EXPECT_EQ(root->HasError(), c.error) << c.text;
    EXPECT_EQ(root->ToJson(kCompact), c.compact) << c.text;
  }
}

TEST(JsonTree, DeepNestingIsAnErrorNotARecursion) {
  // One unclosed array per bracket: a parser that recursed for each without a limit would exhaust
  // the stack.
  const std::string deep = "{\"a\":" + std::string(200000, '[');
  EXPECT_TRUE(ParseJson(deep)->HasError());
  // The outer object is a level too, so kMaxJsonDepth - 1 arrays inside it make exactly
  // kMaxJsonDepth levels, which must still parse.
  const std::string fine =
      "{\"a\":" + std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']') + "}";
  EXPECT_FALSE(ParseJson(fine)->HasError());
}

TEST(JsonTree, ValuesKeepTheirJsonTextAndReadAsBlockValues) {
  // In raw literals the backslashes reach the parser as they stand. The number 2147483648 is one
  // more than a 32-bit integer holds, so it reads as a marked value while 12 stays an ordinary
  // one.
  const auto root = ParseJson(R"({"q":"a\"b","bs":"c:\\","big":2147483648,"n":12,"f":1e3,"t":true,"z":null,)"
                              R"("u":"\u0416\ud83d\ude00\u0000!","e":"tab\there\q"})");
  ASSERT_FALSE(root->HasError());
  // The child is used without a null check, so only names present in the text above may be passed.
  const auto value = [&root](const char* name) { return Describe(root->FindChild(name, false)->GetValue()); };
  // Value() returns the source text with its escapes, whereas GetValue() in the next line decodes
  // them.
  EXPECT_EQ(root->FindChild("q", false)->Value(), "a\\\"b");
  EXPECT_EQ(value("q"), "'a\"b'");
  EXPECT_EQ(value("bs"), "'c:\\'");
  EXPECT_EQ(value("big"), "big 2147483648");
  EXPECT_EQ(value("n"), "int 12");
  EXPECT_EQ(value("f"), "float 1000");
  EXPECT_EQ(value("t"), "bool true");
  EXPECT_EQ(value("z"), "null");
  EXPECT_EQ(value("u"), "'Ж😀!'");
  // A known escape becomes its character; the unknown \q keeps its backslash.
  EXPECT_EQ(value("e"), "'tab\there\\q'");
  TJsonItem* text = root->FindChild("q", false);
  // The setting stays on the node and changes what GetValue returns, but not how the node is
  // written, as the last check shows.
  text->SetUnescape(false);
  EXPECT_EQ(Describe(text->GetValue()), "'a\\\"b'");
  // Written back exactly as read.
  EXPECT_EQ(ParseJson(root->ToJson(kCompact))->ToJson(kCompact), root->ToJson(kCompact));
  EXPECT_EQ(root->FindChild("q", false)->ToJson(kCompact), "\"q\":\"a\\\"b\"");
}

TEST(JsonTree, WritesIndentedText) {
  const auto root = ParseJson(R"({"a":1,"b":[],"c":{"d":"x"}})");
  // Lines end in CR LF and each level is indented by two spaces. An empty array still spans lines,
  // with a blank one between its brackets, while the compact form has just [].
  EXPECT_EQ(root->ToJson(),
            "{\r\n  \"a\": 1,\r\n  \"b\": [\r\n\r\n  ],\r\n  \"c\": {\r\n    \"d\": \"x\"\r\n  }\r\n}");
}

TEST(JsonTree, BuildsNodesWithEscapedTexts) {
  TJsonItem root;
  root.SetKind(JsonKind::kObject);
  root.AddString("s", "line\r\n\"q\"\\\x01");
  root.AddInteger("i", -9000000000);
  root.AddBoolean("b", false);
  root.AddFloat("f", 0.1);
  root.AddValue("money", Variant(base::Currency::FromRaw(12345)));
  root.AddValue("big", Variant::LargeInt(5000000000));
  root.AddValue("date", Variant::Date(45000.5));
  // AddArray returns the new node, so the object is added inside the array, where members are
  // written without a name.
  root.AddArray("a")->AddObject("");
  root.AddObject("we\"ird");
  EXPECT_EQ(
      root.ToJson(kCompact),
      "{\"s\":\"line\\r\\n\\\"q\\\"\\\\\\u0001\",\"i\":-9000000000,\"b\":false,\"f\":0.1,\"money\":null,"
      "\"big\":5000000000,\"date\":45000.5,\"a\":[{}],\"we\\\"ird\":{}}");
  // Reading the output back shows that escaping and decoding undo each other.
  const auto reread = ParseJson(root.ToJson(kCompact));
  ASSERT_FALSE(reread->HasError());
  EXPECT_EQ(Describe(reread->FindChild("s", false)->GetValue()), "'line\r\n\"q\"\\\x01'");
}

TEST(JsonTree, SelectsNodesByPathOrIndex) {
  const auto root = ParseJson(R"({"A":{"Б":{"c":[10,20]}},"x":1})");
  // Results are compared as written text, with "none" standing for no match, so a found node shows
  // its name as well as its contents.
  const auto select = [&root](const Variant& expression, const Variant& options) {
    const TJsonItem* node = root->SelectNode(expression, options);
    return node == nullptr ? std::string("none") : node->ToJson(kCompact);
  };
  // Both kinds of slash separate the steps, and ignoring case works for Cyrillic letters too.
  EXPECT_EQ(select(Variant("a/б\\C"), Variant(kJsonSearchByName | kJsonIgnoreCase)), "\"c\":[10,20]");
  EXPECT_EQ(select(Variant("a/б/C"), Variant(kJsonSearchByName)), "none");
  // Surplus slashes and blanks around the path do not count. Null options search by name with
  // exact case.
  EXPECT_EQ(select(Variant("//A// "), Variant::Null()), "\"A\":{\"Б\":{\"c\":[10,20]}}");
  EXPECT_EQ(select(Variant("///"), Variant::Null()), "none");
  // An integer is an index counted from 0, so 1 selects the second member. A floating number
  // counts as an index only when the options say so, as the checks below show.
  EXPECT_EQ(select(Variant(1), Variant()), "\"x\":1");
  EXPECT_EQ(select(Variant("1"), Variant(kJsonSearchByIndex)), "none");  // text always searches by name
  EXPECT_EQ(select(Variant(1.0), Variant(kJsonSearchByIndex)), "\"x\":1");
  EXPECT_EQ(select(Variant(5), Variant()), "none");
  EXPECT_EQ(select(Variant(1.0), Variant()), "none");
}

TEST(JsonTree, ConvertsToXml) {
  EXPECT_EQ(ConvertJsonToXml(R"({"s":"x<y & z","n":[1,null],"o":{"b":true},"q\"<":"\u0001\t\u003c"})"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<object>\r\n"
            "\t<element name=\"s\" type=\"string\">x&lt;y &amp; z</element>\r\n"
            "\t<array name=\"n\">\r\n"
            "\t\t<element type=\"integer\">1</element>\r\n"
            "\t\t<element type=\"null\">null</element>\r\n"
            "\t</array>\r\n"
            "\t<object name=\"o\">\r\n"
            "\t\t<element name=\"b\" type=\"boolean\">true</element>\r\n"
            "\t</object>\r\n"
            "\t<element name=\"q&quot;&lt;\" type=\"string\">&#9;&lt;</element>\r\n"
            "</object>");
  // A broken text converts as far as it was read.
  EXPECT_EQ(ConvertJsonToXml("{\"a\":1,]"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<object>\r\n"
            "\t<element name=\"a\" type=\"integer\">1</element>\r\n</object>");
}

TEST(JsonHandles, BlockCodeWalksAParsedTree) {
  // Runs before a row's expression and leaves the root's handle in A. The doubled backslash puts a
  // JSON escape into the script text, so the name can be read both decoded and raw.
  const std::string doc =
      "A = qvsc_json_Parse('{\"name\":\"Ol\\u0065na\",\"items\":[1,\"two\",{\"id\":5000000000}]}');";
  // Node types are 1 for an object, 2 for an array and 3 for a plain value; parsing an empty text
  // or null still gives a usable empty object. SelectNode returns a handle that can itself be
  // searched, which is how the nested calls descend step by step. The '282' row joins three
  // constants, 2, 8 and 2, and shows that names after @Json may be in either case.
  ExpectRows({
      {"qvsc_json_ChildCount(qvsc_json_Parse(''))", "int 0"},
      {"qvsc_json_NodeType(qvsc_json_Parse(null))", "int 1"},
      {"qvsc_json_NodeType(qvsc_json_SelectNode(A, 'items', null))", "int 2", doc},
      {"qvsc_json_ChildCount(qvsc_json_SelectNode(A, 'ITEMS', 8))", "int 3", doc},
      {"qvsc_json_NodeType(qvsc_json_SelectNode(qvsc_json_SelectNode(A, 'items', null), 1, null))", "int 3",
       doc},
      {"qvsc_json_GetNodeValue(qvsc_json_SelectNode(A, 'name', null), true)", "'Olena'", doc},
      {"qvsc_json_GetNodeValue(qvsc_json_SelectNode(A, 'name', null), false)", "'Ol\\u0065na'", doc},
      {"qvsc_json_GetNodeValue(qvsc_json_SelectNode(qvsc_json_SelectNode(qvsc_json_SelectNode(A, 'items', "
       "null), "
       "2, null), 'id', null), true)",
       "big 5000000000", doc},
      {"qvsc_json_GetNodeName(qvsc_json_SelectNode(A, 'items', null), true)", "'items'", doc},
      {"qvsc_json_SelectNode(A, 'nothing', null)", "null", doc},
      {"@Json.ChildCount(@Json.Parse('{\"a\":1,\"b\":2}'))", "int 2"},
      {"qvsc_Concat(@Json.TYPE_ARRAY, @json.search_ignore_case, __jsonArray)", "'282'"},
      {"@Json.NodeType(@Json.SelectNode(A, 'items', @Json.SEARCH_BY_NAME))", "int 2", doc},
      // A freed tree's handle, and values that are no JSON handle, give null.
      {"qvsc_json_ChildCount(A)", "null", doc + " qvsc_json_Free(A);"},
      {"qvsc_json_NodeType(12345)", "null"},
  });
}

}  // namespace
}  // namespace qvs
