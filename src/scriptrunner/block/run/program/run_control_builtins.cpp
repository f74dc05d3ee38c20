// Run control for block code: the kill timer, the feature switches and database keys.
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/text/ascii_case.h"
#include "fb/client.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {
namespace {

TRunControl* RunControlOf(BlockHost* host) {
  auto* block = dynamic_cast<TQVSBlock*>(host);
  return block != nullptr ? &block->GlobalVars().RunControl() : nullptr;
}

void SetKillTimer(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant minutes = PopArg(stack);
  result = Variant::Null();
  TRunControl* control = RunControlOf(host);
  if (control == nullptr) {
    return;
  }
  const double value = IsNullOrEmpty(minutes) ? 0 : minutes.ToDouble();
  if (value == 0) {
    control->KillTimer().Stop();
    return;
  }
  const double milliseconds = std::trunc(std::fabs(value * 60000));
  // The interval is kept in 32 bits of milliseconds: about 24 days at most.
  if (!(milliseconds <= std::numeric_limits<std::int32_t>::max())) {
    throw std::invalid_argument("The kill timer's interval is out of range: " + minutes.ToString() +
                                " minutes");
  }
  const auto interval = static_cast<std::int32_t>(milliseconds);
  control->KillTimer().Start(std::chrono::milliseconds(interval));
  result = Variant(interval);
}

void SwitchFeature(EvalStack& stack, BlockHost* host, bool on) {
  const Variant id = PopArg(stack);
  TRunControl* control = RunControlOf(host);
  try {
    if (control != nullptr) {
      control->SetFeature(id.ToInt32(), on);
    }
  } catch (const std::exception&) {
    // An id that is no number switches nothing.
  }
}

void EnableFeature(EvalStack& stack, BlockHost* host, Variant& result) {
  SwitchFeature(stack, host, true);
  result = Variant();
}

void DisableFeature(EvalStack& stack, BlockHost* host, Variant& result) {
  SwitchFeature(stack, host, false);
  result = Variant();
}

// A key written as a list of more than ten hexadecimal bytes ("0x1F, 0x2A, ..." or "$1F$2A...")
// stands for those bytes; any other text is the key itself.
std::string KeyBytes(const std::string& key_data) {
  std::string list = key_data;
  if (list.starts_with('0')) {
    for (std::size_t at = 0; (at = list.find("0x", at)) != std::string::npos;) {
      list.erase(at, 2);
    }
  } else if (list.starts_with('$')) {
    for (char& c : list) {
      c = c == '$' ? ',' : c;
    }
  }
  TQVSStringList items;
  items.SetCommaList(list);
  if (items.Count() <= 10) {
    return key_data;
  }
  std::string bytes;
  for (int i = 0; i < items.Count(); ++i) {
    const std::string item = base::Trim(items.Strings(i));
    if (item.empty()) {
      continue;
    }
    std::size_t used = 0;
    const unsigned long byte = std::stoul(item, &used, 16);
    if (used != item.size() || byte > 255) {
      throw std::invalid_argument("'" + item + "' is not a valid hexadecimal byte");
    }
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

void RegisterFbCryptKey(EvalStack& stack, BlockHost*, Variant& result) {
  const std::string library = PopArg(stack).ToString();
  const std::string key_data = PopArg(stack).ToString();
  const std::string name = PopArg(stack).ToString();
  // The keys belong to the client library, which hands them to any server that asks while a
  // connection is made.
  fb::Client::Load()->AddCryptKey({name, KeyBytes(key_data), library});
  result = Variant(std::int32_t{0});
}

const BuiltinEntry kRunControlBuiltins[] = {
    {"qvsc_SetKillTimer", 1, "\"IntervalInMinutes : double\"", SetKillTimer},
    {"qvsc_RegisterFBCryptKey", 3, "\"KeyName : string\", \"KeyData : string\", \"FBCryptDLLPath : string\"",
     RegisterFbCryptKey},
};

}  // namespace

void RegisterRunControlBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kRunControlBuiltins);
  // The feature switches are the only built-ins registered with the first flag off.
  functions.AddFunction("qvsc_EnableFeature", 1, 0, 0, "\"FeatureID : integer\"", EnableFeature);
  functions.AddFunction("qvsc_DisableFeature", 1, 0, 0, "\"FeatureID : integer\"", DisableFeature);
}

}  // namespace qvs
