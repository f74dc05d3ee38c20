/*
 * Merges settings layers into the current tree, and in the other direction extracts from that tree
 * what a user changed. Assembly walks the current tree by dotted path and overwrites values in
 * place, so the layers have to be loaded before it runs. The diff walks the same tree by key list
 * and writes into a fresh user layer, which replaces the loaded one. Both directions look up the
 * other layers through LayerNode, where a missing layer or key becomes a nil node that fails the
 * kind checks.
 */
#include "common/core/settings/settings_manager.h"

#include "base/settings/log_level.h"
#include "common/core/text/string_utils.h"

namespace common {

namespace {

constexpr base::LogLevel kSettingsLogLevel = base::LogLevel::kDebug;

TSettingsNode LayerNode(const TAppSettings* layer, const std::string& path) {
  return layer ? layer->Root().NodeByPath(path) : TSettingsNode();
}

// Walks the keys one by one, so a key holding "." is matched as it stands.
TSettingsNode LayerNode(const TAppSettings* layer, const std::vector<std::string>& keys) {
  if (!layer)
    return {};
  TSettingsNode node = layer->Root();
  for (const std::string& key : keys) {
    node = node.Node(key);
    if (node.IsNil())
      break;
  }
  return node;
}

// The mapping that holds the last key, creating the mappings missing on the way.
TSettingsNode EnsureParent(TSettingsNode node, const std::vector<std::string>& keys) {
  // The loop stops before the last key: for a, b, c it descends through a and b and returns the
  // mapping of b. Contains guards AddOrSetMapping, which would otherwise replace a mapping filled
  // by an earlier setting with an empty one.
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    node = node.Contains(keys[i]) ? node.Node(keys[i]) : node.AddOrSetMapping(keys[i]);
  }
  return node;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

void TSettingsManager::Load(std::unique_ptr<TAppSettings>& layer, std::string_view data) {
  // Dropping the old layer first means that a throwing parse cannot leave the previous settings in
  // place.
  layer.reset();
  layer = TAppSettings::CreateFromString(data);
}

void TSettingsManager::Log(const std::string& message) const {
  // Calling an empty std::function throws, so without a callback the message is dropped.
  if (on_log_)
    on_log_(message, base::LevelNumber(kSettingsLogLevel));
}

void TSettingsManager::AssembleCurrentSettings() {
  if (!current_)
    return;
  const TSettingsNode root = current_->Root();
  if (!root.IsMapping())
    return;
  for (int i = 0; i < root.Count(); ++i)
    AssemblePath(root.KeyAt(i));
}

// Walks from the root again for each path and remembers the parent, because an override swaps the
// value node in its parent and the node found here dies with it. For "db.host" the parent is the
// mapping under db and the last key is host.
void TSettingsManager::AssemblePath(const std::string& path) {
  const std::vector<std::string> keys = SplitString('.', path);
  TSettingsNode parent;
  TSettingsNode node = current_->Root();
  for (const std::string& key : keys) {
    if (!node.IsMapping())
      return;
    parent = node;
    node = node.Node(key);
    if (node.IsNil())
      return;
  }
  if (node.IsScalar()) {
    OverrideScalar(parent, keys.back(), path);
  } else if (node.IsSequence()) {
    OverrideSequence(parent, keys.back(), path);
  } else if (node.IsMapping()) {
    for (int i = 0; i < node.Count(); ++i)
      AssemblePath(path + "." + node.KeyAt(i));
  }
}

// Company goes first so that the user's value wins. With default 1, company 2 and user 3, the log
// shows 1 replaced by 2 and then 2 by 3, since the second message reads the parent again.
void TSettingsManager::OverrideScalar(const TSettingsNode& parent, const std::string& key,
                                      const std::string& path) {
  const TSettingsNode company = LayerNode(company_.get(), path);
  if (company.IsScalar()) {
    Log("At " + path + " default " + Quoted(parent.GetStr(key)) + " updated with companys " +
        Quoted(company.ToString()));
    parent.SetValue(key, company.ToString());
  }
  const TSettingsNode user = LayerNode(user_.get(), path);
  if (user.IsScalar()) {
    Log("At " + path + " current " + Quoted(parent.GetStr(key)) + " updated with users " +
        Quoted(user.ToString()));
    parent.SetValue(key, user.ToString());
  }
}

void TSettingsManager::OverrideSequence(const TSettingsNode& parent, const std::string& key,
                                        const std::string& path) {
  const TSettingsNode company = LayerNode(company_.get(), path);
  if (company.IsSequence()) {
    Log("At " + path + ", default sequence is overridden by company sequence.");
    // AddOrSetSequence puts an empty sequence in place before the copy, so elements are not
    // appended to the old ones, and an empty company sequence empties the current one.
    CopyNodeInto(company, parent.AddOrSetSequence(key));
  }
  const TSettingsNode user = LayerNode(user_.get(), path);
  if (user.IsSequence()) {
    Log("At " + path + ", current sequence is overridden by user sequence.");
    CopyNodeInto(user, parent.AddOrSetSequence(key));
  }
}

std::string TSettingsManager::BuildUserSettingsDiff() {
  // The old user layer goes even when there is no current tree to compare, so nodes taken from it
  // must not be used after this call.
  user_ = std::make_unique<TAppSettings>();
  if (!current_ || !current_->Root().IsMapping())
    return "";
  DiffMapping(current_->Root(), {}, "");
  return user_->RootCount() == 0 ? "" : user_->ToSerializedString();
}

// Carries the position twice: the key list finds nodes even when a key contains a dot, while the
// joined path only serves the log. A mapping enters the user layer only once something below it
// has to be saved.
void TSettingsManager::DiffMapping(const TSettingsNode& mapping, const Keys& keys, const std::string& path) {
  for (int i = 0; i < mapping.Count(); ++i) {
    const std::string key = mapping.KeyAt(i);
    const TSettingsNode value = mapping.ValueAt(i);
    Keys child_keys = keys;
    child_keys.push_back(key);
    const std::string child_path = path.empty() ? key : path + "." + key;
    const TSettingsNode in_default = LayerNode(default_.get(), child_keys);
    const TSettingsNode in_company = LayerNode(company_.get(), child_keys);
    if (value.IsScalar()) {
      const std::string text = value.ToString();
      // A nil node also reads as "", so the kind check keeps an empty text from matching a key
      // that the default lacks.
      if (in_default.IsScalar() && in_default.ToString() == text)
        continue;
      if (in_company.IsScalar() && in_company.ToString() == text)
        continue;
      Log("Saving user setting for " + Quoted(child_path) + ": " + Quoted(text));
      EnsureParent(user_->Root(), child_keys).SetValue(key, text);
    } else if (value.IsSequence()) {
      // The default is compared by text alone, while the company sequence must also agree in
      // scalar tags and anchors to count as equal.
      if (in_default.Equals(value) || in_company.StrictEquals(value))
        continue;
      Log("Saving user setting for array " + Quoted(child_path));
      CopyNodeInto(value, EnsureParent(user_->Root(), child_keys).AddOrSetSequence(key));
    } else if (value.IsMapping()) {
      DiffMapping(value, child_keys, child_path);
    }
  }
}

}  // namespace common
