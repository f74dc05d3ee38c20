/*
 * Tests the YAML settings tree: TAppSettings holds a parsed document, and TSettingsNode points
 * into it to read, write, copy and compare. Getters are tolerant, so a nil node, a missing key or
 * a value of another kind gives the caller's default. Changes asked of a node of the wrong kind
 * throw EInvalidOperation and leave the document as it was. The last tests send text through
 * parsing, emitting and parsing again, and feed in text that has to be refused with YamlError.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/core/settings/app_settings.h"

namespace common {
namespace {

// The quotes around the amount format are needed, since a bare # at the start of a value begins a
// YAML comment. The text is also used for the round trip, so it mixes block and flow style and has
// Cyrillic values.
constexpr const char* kDoc = R"(Behaviour:
  screen:
    titlefontsize: 14
    highlightparentgroups: TRUE
    amountformat: "#,##0.00"
  seltovar:
    all_storages: false
TdlgSelTovar:
  Title: Вибір товару
  grdMain:
    VisibleFilter: true
    NAME: {Visible: true, Width: 120, Order: 1, Title: Назва}
Panel: [a, b]
)";

TEST(SettingsNode, ReadsByKeyAndPath) {
  const auto settings = TAppSettings::CreateFromString(kDoc);
  // Paths read from this node start below Behaviour; FormNode does the same for a top-level key
  // given by name.
  const TSettingsNode behaviour = settings->BehaviourNode();
  EXPECT_EQ(behaviour.GetIntByPath("screen.titlefontsize", 0), 14);
  EXPECT_TRUE(behaviour.GetBoolByPath("screen.highlightparentgroups", false));
  EXPECT_EQ(behaviour.Node("screen").GetStr("amountformat"), "#,##0.00");
  EXPECT_FALSE(behaviour.GetBoolByPath("seltovar.all_storages", true));
  EXPECT_EQ(settings->FormNode("TdlgSelTovar").GetStr("Title"), "Вибір товару");
  EXPECT_EQ(settings->FormNode("TdlgSelTovar").NodeByPath("grdMain.NAME").GetInt("Width", 0), 120);
  // An empty path leads to the node itself, with the same handle and not a copy.
  EXPECT_EQ(settings->Root().NodeByPath("").Handle(), settings->Root().Handle());

  // Missing nodes read as the default at every step, also through a chain of nil nodes.
  EXPECT_EQ(settings->Root().GetStrByPath("Behaviour.screen.nothing", "d"), "d");
  EXPECT_EQ(TAppSettings::CreateFromString("a: 1")->Root().GetIntByPath("screen.titlefontsize", 9), 9);
  const TSettingsNode missing = settings->FormNode("TfrmUnknown");
  EXPECT_TRUE(missing.IsNil());
  EXPECT_TRUE(missing.Node("grdMain").IsNil());
  EXPECT_EQ(missing.GetStr("x", "s"), "s");
  EXPECT_EQ(missing.GetInt("x", 7), 7);
  EXPECT_TRUE(missing.GetBool("x", true));
  EXPECT_EQ(missing.Count(), 0);
  // A mapping or sequence is not a scalar value.
  EXPECT_EQ(settings->Root().GetStr("Behaviour", "d"), "d");
  EXPECT_EQ(settings->Root().GetStr("Panel", "d"), "d");
}

TEST(SettingsNode, ScalarConversions) {
  struct Case {
    const char* text;
    int as_int;   // -999 = default
    int as_bool;  // -1 = default
  };
  // An integer is decimal digits with at most one sign: "007" is 7, while "0x10", "1.5" and "+-1"
  // give the default. 2147483647 is the largest int and one more no longer fits. The quoted " 5"
  // keeps its leading space and is refused. The words true and false are taken in other letter
  // cases too, but "yes" and 1 are not booleans.
  const Case cases[] = {
      {"12", 12, -1},           {"+7", 7, -1},      {"-3", -3, -1},
      {"007", 7, -1},           {"1.5", -999, -1},  {"''", -999, -1},
      {"abc", -999, -1},        {"' 5'", -999, -1}, {"2147483647", 2147483647, -1},
      {"2147483648", -999, -1}, {"'-'", -999, -1},  {"+-1", -999, -1},
      {"0x10", -999, -1},       {"TRUE", -999, 1},  {"False", -999, 0},
      {"yes", -999, -1},        {"1", 1, -1},
  };
  for (const Case& c : cases) {
    const auto settings = TAppSettings::CreateFromString(std::string("v: ") + c.text);
    const TSettingsNode root = settings->Root();
    EXPECT_EQ(root.GetInt("v", -999), c.as_int) << c.text;
    // Each text is read with both defaults. A text that is no boolean has to follow the default
    // both times, so a wrong conversion shows in one of the two lines.
    EXPECT_EQ(root.GetBool("v", true), c.as_bool == -1 ? true : c.as_bool == 1) << c.text;
    EXPECT_EQ(root.GetBool("v", false), c.as_bool == -1 ? false : c.as_bool == 1) << c.text;
  }
  const auto settings = TAppSettings::CreateFromString("n: 42\nb: true\ns: text");
  // The node converts by itself to the type of the variable it initialises: int, bool or
  // std::string.
  const int n = settings->Root().Node("n");
  const bool b = settings->Root().Node("b");
  const std::string s = settings->Root().Node("s");
  EXPECT_EQ(n, 42);
  EXPECT_TRUE(b);
  EXPECT_EQ(s, "text");
  // A text that is no boolean converts to false and does not throw.
  EXPECT_FALSE(static_cast<bool>(settings->Root().Node("s")));
}

TEST(SettingsNode, IndexedAccessByKind) {
  const auto settings = TAppSettings::CreateFromString("m: {x: 1, y: 2}\ns: [p, q]");
  const TSettingsNode m = settings->Root().Node("m");
  const TSettingsNode s = settings->Root().Node("s");
  // NodeAt serves the items of a sequence, KeyAt and ValueAt the pairs of a mapping. The wrong
  // accessor for the kind, or an index outside the range such as 2 of 2 or -1, gives a nil node or
  // an empty key, so loops need no check of the kind first.
  EXPECT_EQ(m.Count(), 2);
  EXPECT_EQ(m.KeyAt(1), "y");
  EXPECT_EQ(m.ValueAt(1).ToString(), "2");
  EXPECT_TRUE(m.NodeAt(0).IsNil());
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(s.NodeAt(1).ToString(), "q");
  EXPECT_EQ(s.KeyAt(0), "");
  EXPECT_TRUE(s.ValueAt(0).IsNil());
  EXPECT_TRUE(s.NodeAt(2).IsNil());
  EXPECT_TRUE(m.ValueAt(-1).IsNil());
  EXPECT_TRUE(m.Contains("x"));
  EXPECT_FALSE(m.Contains("z"));
}

TEST(SettingsNode, KeyLookupMatchesTextOfQuotedAndTaggedKeys) {
  // Quotes and tags are not part of what a lookup compares, and a key that looks like a number is
  // found by its text.
  const auto settings = TAppSettings::CreateFromString("'a': 1\n!!str b: 2\n3: three");
  EXPECT_EQ(settings->Root().GetInt("a", 0), 1);
  EXPECT_EQ(settings->Root().GetInt("b", 0), 2);
  EXPECT_EQ(settings->Root().GetStr("3"), "three");
}

TEST(SettingsNode, WritesReplaceAndAppend) {
  TAppSettings settings;
  const TSettingsNode root = settings.Root();
  // Both AddOrSet calls return the new child, so the writing can go on inside it.
  root.AddOrSetMapping("m").SetValue("inner", 1);
  root.AddOrSetSequence("s").AddToSequence("x");
  root.SetValue("m", "now a scalar");
  root.SetValue("s", 5);
  root.SetValue("flag", true);
  // Setting a key that exists replaces its value in place, whatever its kind was: m loses its
  // mapping and s its sequence. That leaves m, s and flag.
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(root.GetStr("m"), "now a scalar");
  EXPECT_EQ(root.GetInt("s", 0), 5);
  EXPECT_EQ(root.GetStr("flag"), "true");

  const TSettingsNode list = root.AddOrSetSequence("list");
  // AddMapping appends an empty mapping and returns it, so the key is written into the new item
  // and not into the list.
  list.AddMapping().SetValue("k", "v");
  list.AddToSequence("tail");
  EXPECT_EQ(list.NodeAt(0).GetStr("k"), "v");
  EXPECT_EQ(list.NodeAt(1).ToString(), "tail");
  // Empties the list but leaves the node in the tree, still usable through the same handle.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  settings.ClearRoot();
  EXPECT_EQ(settings.RootCount(), 0);
}

TEST(SettingsNode, WrongKindRaisesExactTextAndChangesNothing) {
  const auto settings = TAppSettings::CreateFromString("m: {a: 1}\ns: [x]\nv: text");
  const TSettingsNode m = settings->Root().Node("m");
  const TSettingsNode s = settings->Root().Node("s");
  const TSettingsNode v = settings->Root().Node("v");
  const TSettingsNode nil;
  // Taken before the refused writes and compared at the end, so that a write which changed
  // something before it threw would show.
  const std::string before = settings->ToSerializedString();
  struct Case {
    std::function<void()> write;
    const char* text;
  };
  // The texts name the operation, not always the method called: SetValue reports AddOrSetValue.
  // Copying [[1]] into the mapping m fails as soon as the inner sequence is to be added. Contains
  // only reads, yet it throws on a sequence or a nil node, unlike the getters.
  const Case cases[] = {
      {[&] { s.SetValue("k", "x"); }, "AddOrSetValue can only be used for YAML Mappings"},
      {[&] { nil.SetValue("k", 1); }, "AddOrSetValue can only be used for YAML Mappings"},
      {[&] { v.AddOrSetMapping("k"); }, "AddOrSetMapping can only be used for YAML Mappings"},
      {[&] { s.AddOrSetSequence("k"); }, "AddOrSetSequence can only be used for YAML Mappings"},
      {[&] { m.AddMapping(); }, "AddMapping can only be used for YAML Sequences"},
      {[&] { CopyNodeInto(TAppSettings::CreateFromString("[[1]]")->Root(), m); },
       "AddSequence can only be used for YAML Sequences"},
      {[&] { s.Contains("x"); }, "Contains can only be used for YAML Mappings"},
      {[&] { nil.Contains("x"); }, "Contains can only be used for YAML Mappings"},
      {[&] { v.Clear(); }, "Clear can only be used for YAML Sequences and Mappings"},
      {[&] { TAppSettings::CreateFromString("scalar root")->ClearRoot(); },
       "Clear can only be used for YAML Sequences and Mappings"},
  };
  for (const Case& c : cases) {
    try {
      c.write();
      // Without this a write that throws nothing would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const EInvalidOperation& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  EXPECT_EQ(settings->ToSerializedString(), before);
}

TEST(SettingsNode, DeepCopyAndEquality) {
  const auto source = TAppSettings::CreateFromString("grid: {w: 1, cols: [a, {b: 2}, [c]]}\nlist: [x, y]\n");
  TAppSettings target;
  CopyNodeInto(source->Root(), target.Root());
  EXPECT_TRUE(target.Root().Equals(source->Root()));

  // A subtree copied into one of its own children, and a node into itself.
  const TSettingsNode grid = target.Root().Node("grid");
  // The argument is evaluated first, so grid already has an empty "copy" when the copying starts.
  // The copy thus gets w, cols and an empty copy of its own, and does not go on descending into
  // itself.
  CopyNodeInto(grid, grid.AddOrSetMapping("copy"));
  EXPECT_EQ(grid.GetIntByPath("copy.w", 0), 1);
  EXPECT_TRUE(grid.NodeByPath("copy.copy").IsMapping());
  EXPECT_EQ(grid.NodeByPath("copy.copy").Count(), 0);
  // Copying a node into itself must not empty the source before it is read; w, cols and copy are
  // all still there.
  CopyNodeInto(grid, grid);
  EXPECT_EQ(grid.Count(), 3);

  const auto plain = TAppSettings::CreateFromString("[a, 1]");
  const auto tagged = TAppSettings::CreateFromString("[a, !!str 1]");
  const auto anchored = TAppSettings::CreateFromString("[a, &n 1]");
  const auto other = TAppSettings::CreateFromString("[a, 2]");
  const auto longer = TAppSettings::CreateFromString("[a, 1, 1]");
  // Equals looks at structure and text, while StrictEquals also compares tags and anchors. So
  // !!str 1 equals 1 only in the plain way, and [a, 1, 1] differs from [a, 1] although its first
  // items match.
  EXPECT_TRUE(plain->Root().Equals(tagged->Root()));
  EXPECT_FALSE(plain->Root().StrictEquals(tagged->Root()));
  EXPECT_FALSE(plain->Root().StrictEquals(anchored->Root()));
  EXPECT_TRUE(plain->Root().StrictEquals(TAppSettings::CreateFromString("[a, 1]")->Root()));
  EXPECT_FALSE(plain->Root().Equals(other->Root()));
  EXPECT_FALSE(plain->Root().Equals(longer->Root()));
  EXPECT_FALSE(plain->Root().Equals(TSettingsNode()));
}

TEST(AppSettings, EmptyTextGivesEmptyMapping) {
  for (const char* text : {"", "# only a comment\n"}) {
    const auto settings = TAppSettings::CreateFromString(text);
    // The root is a mapping even for text without any content, so callers can write keys into it
    // at once.
    EXPECT_TRUE(settings->Root().IsMapping());
    EXPECT_EQ(settings->RootCount(), 0);
  }
  EXPECT_TRUE(TAppSettings().Root().IsMapping());
}

TEST(AppSettings, EmitAndParseRoundTrip) {
  const std::string texts[] = {
      kDoc,
      "z: 1\na: 2\nm: 3\n",                                  // order kept, not sorted
      "base: &b {x: 1}\ncopy: *b\ntagged: !custom value\n",  // anchors, aliases, local tags
      "q: '123'\ne: ''\nd: \"multi\\nline\"\nlit: |\n  two\n  lines\n",
      "seq:\n- - nested\n- {k: v}\n- !!int 5\n",
      "? [complex, key]\n: value\n",
      "uk: Привіт, світ\nlong: " + std::string(300, 'x') + "\n",
  };
  // The emitted text may be laid out differently from the input, so the trees are compared and not
  // the texts. A second emission must repeat the first exactly, so that saving again without a
  // change alters nothing.
  for (const std::string& text : texts) {
    const auto first = TAppSettings::CreateFromString(text);
    const std::string emitted = first->ToSerializedString();
    const auto second = TAppSettings::CreateFromString(emitted);
    EXPECT_TRUE(first->Root().StrictEquals(second->Root())) << text << "\n--\n" << emitted;
    EXPECT_EQ(second->ToSerializedString(), emitted);
  }
  const auto aliased = TAppSettings::CreateFromString("base: &b {x: 1}\ncopy: *b\n");
  // Reading goes through the alias to the anchored mapping, and the emitted text still names the
  // anchor.
  EXPECT_EQ(aliased->Root().GetIntByPath("copy.x", 0), 1);
  EXPECT_NE(aliased->ToSerializedString().find("&b"), std::string::npos);
  // Cyrillic letters are written as they are, not as escapes.
  EXPECT_NE(TAppSettings::CreateFromString(kDoc)->ToSerializedString().find("Вибір товару"),
            std::string::npos);
}

TEST(AppSettings, WrittenValuesReadBack) {
  TAppSettings settings;
  const TSettingsNode form = settings.Root().AddOrSetMapping("TfrmX");
  // Several of these mean something else without quotes: "#hash" becomes a comment, " lead" loses
  // its space and "a: b" is no longer one text. The emitter has to choose a form that reads back
  // unchanged.
  const char* const texts[] = {"", "123", "true", "a: b", "- x", "#hash", "line\nbreak", " lead", "Ї'\""};
  for (int i = 0; i < static_cast<int>(std::size(texts)); ++i)
    form.SetValue("k" + std::to_string(i), texts[i]);
  form.SetValue("n", -5);
  form.SetValue("f", false);
  const auto back = TAppSettings::CreateFromString(settings.ToSerializedString());
  for (int i = 0; i < static_cast<int>(std::size(texts)); ++i) {
    // The default "?" is none of the texts, so a key that went missing cannot pass, not even where
    // an empty text is expected.
    EXPECT_EQ(back->FormNode("TfrmX").GetStr("k" + std::to_string(i), "?"), texts[i]);
  }
  EXPECT_EQ(back->FormNode("TfrmX").GetInt("n", 0), -5);
  EXPECT_FALSE(back->FormNode("TfrmX").GetBool("f", true));
}

TEST(AppSettings, BadTextRaisesParseError) {
  // 2000 sequences inside one another, all properly closed: the text is refused for its depth, not
  // for its grammar.
  const std::string deep = std::string(2000, '[') + std::string(2000, ']');
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  // Each of the seven lines b to h names the line before it eight times, and a holds ten items.
  // Followed through its aliases, h would stand for 8^7 * 10 = 20,971,520 items from a short text.
  for (char c = 'b'; c <= 'h'; ++c) {
    bomb += std::string(1, c) + ": &" + c + " [*" + static_cast<char>(c - 1) + ", *" +
            static_cast<char>(c - 1) + ", *" + static_cast<char>(c - 1) + ", *" + static_cast<char>(c - 1) +
            ", *" + static_cast<char>(c - 1) + ", *" + static_cast<char>(c - 1) + ", *" +
            static_cast<char>(c - 1) + ", *" + static_cast<char>(c - 1) + "]\n";
  }
  // In order: an unclosed list, a second mapping on one line, an alias without an anchor, two
  // documents in one text, too much depth and too many items through aliases.
  const std::string texts[] = {"a: [1, 2", "a: b: c", "x: *missing", "a: 1\n---\nb: 2\n", deep, bomb};
  for (const std::string& text : texts) {
    EXPECT_THROW(TAppSettings::CreateFromString(text), YamlError) << text.substr(0, 40);
  }
  try {
    TAppSettings::CreateFromString("a: 1\nb: [1, 2\n");
  } catch (const YamlError& e) {
    // The message has to tell where the text is wrong, so that a person can find the place.
    EXPECT_NE(std::string(e.what()).find("line"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace common
