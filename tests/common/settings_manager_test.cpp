/*
 * Tests TSettingsManager, which lays company and user YAML over the default settings to get the
 * current ones, and then works back from the current ones to the part that has to be stored for
 * the user. Assemble loads the layers, starts the current tree from the default text and applies
 * the overrides. A test then reads or edits that tree through Current and asks
 * BuildUserSettingsDiff for the difference. Layers have to be loaded before
 * AssembleCurrentSettings, and messages are collected in log_ and compared word for word.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/settings/settings_manager.h"

namespace common {
namespace {

// The last key really contains a dot: "a.b" is one top-level key, not b inside a. The other
// entries give a nested scalar, a sequence and a flow mapping to override.
constexpr const char* kDefault = R"(Behaviour:
  screen:
    titlefontsize: 12
    fontname: Arial
  tags: [a, b]
TfrmGoods:
  Title: Товари
  grdMain:
    NAME: {Width: 100, Visible: true}
a.b: dotted
)";

class SettingsManagerTest : public ::testing::Test {
 protected:
  // Null means the layer is not loaded at all, an empty string that it is loaded and has no keys.
  // The user layer is loaded before the company layer and still wins, so precedence comes from the
  // assembly and not from the order of loading.
  void Assemble(const char* company, const char* user) {
    // Set on each call, because some tests replace manager_ by a new object that has no handler
    // yet.
    manager_.SetOnLog([this](const std::string& message, int level) {
      EXPECT_EQ(level, 3);
      log_.push_back(message);
    });
    manager_.LoadDefault(kDefault);
    if (user)
      manager_.LoadUser(user);
    if (company)
      manager_.LoadCompany(company);
    // The current tree is built from the text passed here, not from the layer loaded by
    // LoadDefault; the dotted key test passes two different texts.
    manager_.InitCurrentFromDefault(kDefault);
    manager_.AssembleCurrentSettings();
  }
  // The node refers to the manager's own tree, so writing through it changes what
  // BuildUserSettingsDiff sees.
  TSettingsNode Current() const { return manager_.CurrentSettings()->Root(); }

  TSettingsManager manager_;
  std::vector<std::string> log_;
};

TEST_F(SettingsManagerTest, AssemblyTable) {
  struct Case {
    const char* company;
    const char* user;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, "Behaviour.screen.titlefontsize", "12"},
      {"", "", "Behaviour.screen.titlefontsize", "12"},
      {"Behaviour: {screen: {titlefontsize: 14}}", nullptr, "Behaviour.screen.titlefontsize", "14"},
      {"Behaviour: {screen: {titlefontsize: 14}}", "Behaviour: {screen: {titlefontsize: 16}}",
       "Behaviour.screen.titlefontsize", "16"},
      {nullptr, "TfrmGoods: {grdMain: {NAME: {Width: 250}}}", "TfrmGoods.grdMain.NAME.Width", "250"},
      // An override of another kind is ignored.
      {"Behaviour: {screen: {titlefontsize: [1, 2]}}", "Behaviour: {screen: {fontname: {x: 1}}}",
       "Behaviour.screen.titlefontsize", "12"},
      {nullptr, "Behaviour: {screen: {fontname: {x: 1}}}", "Behaviour.screen.fontname", "Arial"},
      {nullptr, "Behaviour: {tags: plain}", "Behaviour.tags.0", ""},
      // Keys unknown to default never arrive; a dotted key is never overridden.
      {nullptr, "Behaviour: {screen: {newkey: 1}}", "Behaviour.screen.newkey", ""},
      {nullptr, "a.b: changed", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.company ? c.company : "-") + " / " + (c.user ? c.user : "-"));
    // A layer loaded by the case before would otherwise remain wherever this case passes null.
    manager_ = TSettingsManager();
    Assemble(c.company, c.user);
    // A row with an empty path has no value of its own to look up and relies on the two checks
    // below, which hold for every row.
    if (*c.path) {
      EXPECT_EQ(Current().GetStrByPath(c.path, ""), c.expected);
    }
    // GetStr takes "a.b" as one whole key, while the ByPath methods split it at the dot.
    EXPECT_EQ(Current().GetStr("a.b"), "dotted");
    EXPECT_TRUE(Current().NodeByPath("Behaviour.screen.newkey").IsNil());
  }
}

TEST_F(SettingsManagerTest, EmptyLayersLeaveDefault) {
  Assemble("", "");
  EXPECT_TRUE(Current().StrictEquals(manager_.DefaultSettings()->Root()));
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(manager_.BuildUserSettingsDiff(), "");
}

TEST_F(SettingsManagerTest, SequencesAreReplacedWholeAndLogged) {
  Assemble("Behaviour: {tags: [c], screen: {titlefontsize: 14}}", "Behaviour: {tags: [d, [e], {f: g}]}");
  const TSettingsNode tags = Current().NodeByPath("Behaviour.tags");
  // The user's three items stand alone: company's "c" is replaced, not joined to them.
  ASSERT_EQ(tags.Count(), 3);
  EXPECT_EQ(tags.NodeAt(0).ToString(), "d");
  EXPECT_EQ(tags.NodeAt(1).NodeAt(0).ToString(), "e");
  EXPECT_EQ(tags.NodeAt(2).GetStr("f"), "g");
  // Company's pass is complete before the user's begins. Within it the font size comes before the
  // tags although company's text lists tags first, so the walk follows the order of the default.
  const std::vector<std::string> expected = {
      "At Behaviour.screen.titlefontsize default \"12\" updated with companys \"14\"",
      "At Behaviour.tags, default sequence is overridden by company sequence.",
      "At Behaviour.tags, current sequence is overridden by user sequence.",
  };
  EXPECT_EQ(log_, expected);
}

TEST_F(SettingsManagerTest, UserScalarLogsCurrentValue) {
  Assemble("Behaviour: {screen: {titlefontsize: 14}}", "Behaviour: {screen: {titlefontsize: 16}}");
  ASSERT_EQ(log_.size(), 2u);
  // Company has already turned 12 into 14, so the user's message quotes 14, the value it found,
  // and not the default.
  EXPECT_EQ(log_[1], "At Behaviour.screen.titlefontsize current \"14\" updated with users \"16\"");
}

TEST_F(SettingsManagerTest, DiffKeepsOnlyWhatDiffersFromDefaultAndCompany) {
  Assemble("Behaviour: {screen: {titlefontsize: 14, fontname: Verdana}}", "");
  const TSettingsNode current = Current();
  current.NodeByPath("Behaviour.screen").SetValue("titlefontsize", 12);    // back to the default
  current.NodeByPath("Behaviour.screen").SetValue("fontname", "Verdana");  // same as company
  current.NodeByPath("TfrmGoods.grdMain.NAME").SetValue("Width", 180);
  // A branch the default does not know is still saved by the diff.
  const TSettingsNode added = current.AddOrSetMapping("TfrmNew");
  added.SetValue("Title", "Нове");
  added.SetValue("Readonly", true);
  log_.clear();
  const std::string diff = manager_.BuildUserSettingsDiff();
  const auto user = TAppSettings::CreateFromString(diff);
  EXPECT_EQ(user->Root().GetIntByPath("TfrmGoods.grdMain.NAME.Width", 0), 180);
  // Visible sits beside Width but was not changed, so Width is the only key saved under NAME.
  EXPECT_EQ(user->Root().NodeByPath("TfrmGoods.grdMain.NAME").Count(), 1);
  EXPECT_EQ(user->FormNode("TfrmNew").GetStr("Title"), "Нове");
  // Both edits fall away, 12 as equal to the default and Verdana as equal to company's value, and
  // no empty branch is left behind.
  EXPECT_TRUE(user->Root().NodeByPath("Behaviour").IsNil());
  // Building the diff also makes it the manager's user layer.
  EXPECT_EQ(manager_.UserSettings()->ToSerializedString(), diff);
  EXPECT_EQ(log_.front(), "Saving user setting for \"TfrmGoods.grdMain.NAME.Width\": \"180\"");

  // The user's value equal to the default is dropped, so company's value comes back.
  manager_.LoadUser(diff);
  manager_.InitCurrentFromDefault(kDefault);
  manager_.AssembleCurrentSettings();
  EXPECT_EQ(Current().GetIntByPath("Behaviour.screen.titlefontsize", 0), 14);
}

TEST_F(SettingsManagerTest, DiffOfSequences) {
  struct Case {
    const char* company;
    const char* current_tags;  // YAML sequence put at Behaviour.tags
    bool saved;
  };
  const Case cases[] = {
      {"", "[a, b]", false},
      {"", "[a, !!str b]", false},  // plain comparison against default
      {"", "[b, a]", true},
      {"Behaviour: {tags: [c]}", "[c]", false},
      {"Behaviour: {tags: [c]}", "[!!str c]", true},  // strict comparison against company
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current_tags);
    manager_ = TSettingsManager();
    Assemble(c.company, "");
    const auto tags = TAppSettings::CreateFromString(std::string("t: ") + c.current_tags);
    // The old items are dropped first, so item i of the new list lands at index i. AddToSequence
    // takes only text, so the tag is copied by hand afterwards; without that the rows with !!str
    // would be compared as untagged.
    const TSettingsNode target = Current().Node("Behaviour").AddOrSetSequence("tags");
    for (int i = 0; i < tags->Root().Node("t").Count(); ++i) {
      const TSettingsNode item = tags->Root().Node("t").NodeAt(i);
      target.AddToSequence(item.ToString());
      target.NodeAt(i).Handle()->tag = item.Handle()->tag;
    }
    log_.clear();
    const std::string diff = manager_.BuildUserSettingsDiff();
    // In the rows where company has [c], the current list always differs from the default [a, b],
    // so the comparison with company alone decides. [c] matches it; [!!str c] has the same text
    // but another tag and is saved.
    EXPECT_EQ(!diff.empty(), c.saved) << diff;
    if (c.saved) {
      EXPECT_EQ(log_, std::vector<std::string>{"Saving user setting for array \"Behaviour.tags\""});
      EXPECT_EQ(TAppSettings::CreateFromString(diff)->Root().NodeByPath("Behaviour.tags").Count(),
                tags->Root().Node("t").Count());
    }
  }
}

TEST_F(SettingsManagerTest, DiffWithDottedKeyDoesNotTouchNestedKeys) {
  // Both trees hold b inside a and also a key "a.b". Only the nested value changes, from 1 to 5,
  // so the diff must have the one root key a and must not write 5 under the dotted key.
  manager_.LoadDefault("a: {b: 1}\na.b: 2\n");
  manager_.InitCurrentFromDefault("a: {b: 5}\na.b: 2\n");
  const auto user = TAppSettings::CreateFromString(manager_.BuildUserSettingsDiff());
  EXPECT_EQ(user->Root().GetIntByPath("a.b", 0), 5);
  EXPECT_EQ(user->RootCount(), 1);
}

TEST_F(SettingsManagerTest, ParseErrorLeavesLayerUnset) {
  // A good layer is loaded first, so the null afterwards shows that a failed load drops the
  // earlier layer instead of keeping it.
  manager_.LoadCompany("a: 1");
  EXPECT_THROW(manager_.LoadCompany("a: [1"), YamlError);
  EXPECT_EQ(manager_.CompanySettings(), nullptr);
  // Empty text is no error: it gives a layer without keys, not a null one.
  manager_.LoadDefault("");
  EXPECT_EQ(manager_.DefaultSettings()->RootCount(), 0);
}

}  // namespace
}  // namespace common
