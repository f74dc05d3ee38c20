// Registry and ini-file built-ins. The registry stands in as a store of our own (registry.ini in
// the user's configuration folder); ini files are held in memory until written back.
#include <map>

#include "base/settings/ini_file.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/builtins/builtin_handles.h"
#include "scriptrunner/builtins/registry_store.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// The state behind one registry handle. open_key is kept without the root's name and is empty
// while no key is open, so code that calls the store has to put the root in front: CurrentKey does
// so itself, while the result of Resolve still needs it.
class TRegistryObject : public TBuiltinObject {
 public:
  TRegistryObject(std::string root_name) : root(std::move(root_name)), store(TRegistryStore::DefaultFile()) {}
  // The open key's full path, or the root when none is open.
  std::string CurrentKey() const { return open_key.empty() ? root : root + "\\" + open_key; }
  // A path relative to the open key, or from the root when it starts with "\".
  std::string Resolve(const std::string& key) const {
    // With "Software\App" open, "Sub" becomes "Software\App\Sub", while "\Other" becomes "Other"
    // whatever is open.
    if (!key.empty() && key.front() == '\\') {
      return key.substr(1);
    }
    return open_key.empty() ? key : open_key + "\\" + key;
  }

  std::string root;
  std::string open_key;
  TRegistryStore store;
};

class TIniObject : public TBuiltinObject {
 public:
  // The name is kept beside the file because SetIniText builds a second IniFile from it.
  explicit TIniObject(const std::string& name) : file(name), path(name) {}
  base::IniFile file;
  std::string path;
};

// Takes the handle off the stack even when there is no host, so the stack is left the same either
// way. The handle is the first argument of a built-in and so the last to be popped: callers must
// pop their other arguments before this call. The pointer is borrowed from the handle table, and
// nullptr means that there is no object to work on.
template <typename T>
T* PopObject(EvalStack& stack, BlockHost* host) {
  const Variant handle = PopArg(stack);
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  return handles != nullptr ? handles->Find<T>(handle) : nullptr;
}

template <typename T>
void FreeObject(EvalStack& stack, BlockHost* host) {
  const Variant handle = PopArg(stack);
  // Free is reached only after Find has given an object of type T for the handle; otherwise the
  // call does nothing and raises no error of its own.
  if (TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
      handles != nullptr && handles->Find<T>(handle) != nullptr) {
    handles->Free(handle);
  }
}

// Hands the object over to the host's handle table and gives the script its handle. Without a
// table the object is destroyed with the unique_ptr and the script gets NULL.
Variant RegisterObject(BlockHost* host, std::unique_ptr<TBuiltinObject> object) {
  TBuiltinHandles* handles = host != nullptr ? host->BuiltinHandles() : nullptr;
  return handles != nullptr ? Variant(handles->Register(std::move(object))) : Variant::Null();
}

// The script passes the root as a signed number, so the predefined roots arrive negative:
// -2147483647 is 0x80000001 once cast and gives "HKEY_CURRENT_USER". A number outside the table
// still gets a name of its own, such as "HKEY_5" for 5, and so its own branch of the store.
std::string RootKeyName(std::int32_t root) {
  static const std::map<std::uint32_t, std::string> kRoots = {
      {0x80000000u, "HKEY_CLASSES_ROOT"},     {0x80000001u, "HKEY_CURRENT_USER"},
      {0x80000002u, "HKEY_LOCAL_MACHINE"},    {0x80000003u, "HKEY_USERS"},
      {0x80000004u, "HKEY_PERFORMANCE_DATA"}, {0x80000005u, "HKEY_CURRENT_CONFIG"},
      {0x80000006u, "HKEY_DYN_DATA"}};
  const auto it = kRoots.find(static_cast<std::uint32_t>(root));
  return it != kRoots.end() ? it->second : "HKEY_" + std::to_string(static_cast<std::uint32_t>(root));
}

// Arguments come off the stack last first, so the mask has to be popped before the root even
// though its value is not used.
void RegOpen(EvalStack& stack, BlockHost* host, Variant& result) {
  IntArg(PopArg(stack));  // the access mask: the store always grants full access
  const std::int32_t root = IntArg(PopArg(stack));
  result = RegisterObject(host, std::make_unique<TRegistryObject>(RootKeyName(root)));
}

void RegClose(EvalStack& stack, BlockHost* host, Variant& result) {
  FreeObject<TRegistryObject>(stack, host);
  result = Variant(0);
}

// Opens a key relative to the one already open, so repeated calls descend: "Software" and then
// "App" end at "Software\App". A leading "\" starts again from the root. The result is false for
// an unresolved handle, and for a missing key that the script did not ask to create.
void RegOpenKey(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant can_create = PopArg(stack);
  const std::string key = PopArg(stack).ToString();
  TRegistryObject* registry = PopObject<TRegistryObject>(stack, host);
  result = Variant(false);
  if (registry == nullptr) {
    return;
  }
  const std::string path = registry->Resolve(key);
  const std::string full = registry->root + "\\" + path;
  if (!registry->store.KeyExists(full)) {
    // The NULL test comes first, so a NULL or empty flag counts as false without being converted.
    if (IsNullOrEmpty(can_create) || !can_create.ToBoolean()) {
      return;
    }
    registry->store.CreateKey(full);
  }
  // Set only once the key is known to exist, so a failed open leaves the earlier key open. The
  // path goes in without the root, as CurrentKey adds it.
  registry->open_key = path;
  result = Variant(true);
}

// The handle stays registered; later relative paths and values count from the root again.
void RegCloseKey(EvalStack& stack, BlockHost* host, Variant& result) {
  if (TRegistryObject* registry = PopObject<TRegistryObject>(stack, host)) {
    registry->open_key.clear();
  }
  result = Variant(0);
}

// Does not open the new key: values written next still go to the key that was open before.
void RegCreateKey(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string key = PopArg(stack).ToString();
  TRegistryObject* registry = PopObject<TRegistryObject>(stack, host);
  if (registry != nullptr) {
    registry->store.CreateKey(registry->root + "\\" + registry->Resolve(key));
  }
  result = Variant(registry != nullptr);
}

// The key is taken relative to the open one, as in RegOpenKey. False covers both an unresolved
// handle and a key the store does not have.
void RegDeleteKey(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string key = PopArg(stack).ToString();
  TRegistryObject* registry = PopObject<TRegistryObject>(stack, host);
  result = Variant(registry != nullptr &&
                   registry->store.DeleteKey(registry->root + "\\" + registry->Resolve(key)));
}

using ValueMaker = RegistryValue (*)(const Variant&);

RegistryValue StringValue(const Variant& value) {
  return {RegistryValue::Type::kString, value.ToString(), 0, 0};
}
RegistryValue DwordValue(const Variant& value) {
  return {RegistryValue::Type::kDword, {}, IntArg(value), 0};
}
// Stored as the number 1 or 0, the same type an integer gets, so RegRead can read it either way.
// NULL and empty values become 0.
RegistryValue BoolValue(const Variant& value) {
  return {RegistryValue::Type::kDword, {}, (!IsNullOrEmpty(value) && value.ToBoolean()) ? 1 : 0, 0};
}
RegistryValue DoubleValue(const Variant& value) {
  return {RegistryValue::Type::kDouble, {}, 0, value.ToDouble()};
}
// Dates share the double type with floats; the stored data does not tell the two apart.
RegistryValue DateValue(const Variant& value) {
  return {RegistryValue::Type::kDouble, {}, 0, value.ToDateTime()};
}

// The converter is a template argument, so each instance is a plain function that fits the table
// below. With no key open the value goes to the root itself. A value that cannot be converted
// raises its error before the store is called, so nothing is written.
template <ValueMaker make>
void RegWrite(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant value = PopArg(stack);
  const std::string name = PopArg(stack).ToString();
  TRegistryObject* registry = PopObject<TRegistryObject>(stack, host);
  result = Variant(false);
  if (registry != nullptr) {
    registry->store.WriteValue(registry->CurrentKey(), name, make(value));
    result = Variant(true);
  }
}

// The value of that name in the open key, of the type asked for; the store's errors otherwise.
RegistryValue ReadTyped(TRegistryObject& registry, const std::string& name, RegistryValue::Type type) {
  const std::optional<RegistryValue> value = registry.store.ReadValue(registry.CurrentKey(), name);
  if (!value) {
    throw std::runtime_error("Failed to get data for '" + name + "'");
  }
  if (value->type != type) {
    throw std::runtime_error("Invalid data type for '" + name + "'");
  }
  return *value;
}

enum class ReadAs { kString, kInteger, kBool, kFloat, kDate };

// The kind asked for decides which stored type is accepted: integers and Booleans need a 32-bit
// number, floats and dates a double. A number is not converted to text or the other way round; a
// mismatch raises an error.
template <ReadAs kind>
void RegRead(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string name = PopArg(stack).ToString();
  TRegistryObject* registry = PopObject<TRegistryObject>(stack, host);
  if (registry == nullptr) {
    result = kind == ReadAs::kString ? Variant("") : Variant::Null();
    return;
  }
  switch (kind) {
    case ReadAs::kString: {
      // Does not go through ReadTyped because a missing string reads as empty text, while a
      // missing value of the other kinds is an error.
      const std::optional<RegistryValue> value = registry->store.ReadValue(registry->CurrentKey(), name);
      if (value && value->type != RegistryValue::Type::kString) {
        throw std::runtime_error("Invalid data type for '" + name + "'");
      }
      result = Variant(value ? value->text : std::string());
      return;
    }
    case ReadAs::kInteger:
      result = Variant(ReadTyped(*registry, name, RegistryValue::Type::kDword).number);
      return;
    case ReadAs::kBool:
      // Any number but 0 is true, so a value written as the integer 5 reads as true.
      result = Variant(ReadTyped(*registry, name, RegistryValue::Type::kDword).number != 0);
      return;
    case ReadAs::kFloat:
      result = Variant(ReadTyped(*registry, name, RegistryValue::Type::kDouble).real);
      return;
    case ReadAs::kDate:
      // The same double that kFloat returns, marked as a date for the script.
      result = Variant::Date(ReadTyped(*registry, name, RegistryValue::Type::kDouble).real);
      return;
  }
}

void IniOpen(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string name = EnsureUTF8(PopArg(stack).ToString());
  result = RegisterObject(host, std::make_unique<TIniObject>(name));
}

void IniClose(EvalStack& stack, BlockHost* host, Variant& result) {
  FreeObject<TIniObject>(stack, host);
  result = Variant::Null();
}

// The script's default is used only by the file's own lookup. Without an object the result is
// empty text, not the default.
void IniReadString(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string fallback = PopArg(stack).ToString();
  const std::string ident = PopArg(stack).ToString();
  const std::string section = PopArg(stack).ToString();
  TIniObject* ini = PopObject<TIniObject>(stack, host);
  result = ini != nullptr ? Variant(ini->file.ReadString(section, ident, fallback)) : Variant("");
}

// Changes the object in memory; IniUpdateFile is the step that writes it out. The result is NULL
// whether or not the handle was found, so the script cannot tell from it that nothing was written.
void IniWriteString(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string value = PopArg(stack).ToString();
  const std::string ident = PopArg(stack).ToString();
  const std::string section = PopArg(stack).ToString();
  if (TIniObject* ini = PopObject<TIniObject>(stack, host)) {
    ini->file.WriteString(section, ident, value);
  }
  result = Variant::Null();
}

void IniEraseSection(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string section = PopArg(stack).ToString();
  if (TIniObject* ini = PopObject<TIniObject>(stack, host)) {
    ini->file.EraseSection(section);
  }
  result = Variant::Null();
}

// Replaces the contents, keeping the file the object writes to.
void SetIniText(TIniObject& ini, std::string_view text) {
  // Built from the path so that a later UpdateFile still has its target; the IniFile parsed from
  // the text is not given one. Sections this new object already holds are erased first, so they
  // cannot mix with the new contents.
  base::IniFile replaced(ini.path);
  for (const std::string& section : replaced.ReadSections()) {
    replaced.EraseSection(section);
  }
  const base::IniFile source = base::IniFile::FromText(text);
  for (const std::string& section : source.ReadSections()) {
    for (const std::string& key : source.ReadSection(section)) {
      replaced.WriteString(section, key, source.ReadString(section, key, ""));
    }
  }
  // Replaced last: an error while parsing or copying leaves the object's old contents in place.
  ini.file = std::move(replaced);
}

void IniClear(EvalStack& stack, BlockHost* host, Variant& result) {
  if (TIniObject* ini = PopObject<TIniObject>(stack, host)) {
    SetIniText(*ini, "");
  }
  result = Variant::Null();
}

void IniUpdateFile(EvalStack& stack, BlockHost* host, Variant& result) {
  if (TIniObject* ini = PopObject<TIniObject>(stack, host)) {
    ini->file.UpdateFile();
  }
  result = Variant::Null();
}

// Lists the sections in the order the file object gives them, each as a bracketed header followed
// by its lines, with CRLF after every line including the last. IniSetStrings takes such a text
// back.
void IniGetStrings(EvalStack& stack, BlockHost* host, Variant& result) {
  TIniObject* ini = PopObject<TIniObject>(stack, host);
  if (ini == nullptr) {
    result = Variant("");
    return;
  }
  std::string text;
  for (const std::string& section : ini->file.ReadSections()) {
    text += "[" + section + "]\r\n";
    for (const std::string& line : ini->file.ReadSectionValues(section)) {
      text += line + "\r\n";
    }
  }
  result = Variant(text);
}

void IniSetStrings(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string text = PopArg(stack).ToString();
  if (TIniObject* ini = PopObject<TIniObject>(stack, host)) {
    SetIniText(*ini, text);
  }
  result = Variant::Null();
}

constexpr std::string_view kRegName = "\"Registry : variant\", \"Key: String\"";

// The number in each entry must equal the count of arguments its function pops: RegWrite pops a
// value, a name and a handle, hence 3. Date, time and timestamp names share one function for
// writing and one for reading, so a time is read back with whatever day part was stored.
const BuiltinEntry kSettingsBuiltins[] = {
    {"qvsc_reg_Open", 2, "\"RootKey : HKEY\", \"Access : LongWord\"", RegOpen},
    {"qvsc_reg_Close", 1, "\"Registry : variant\"", RegClose},
    {"qvsc_reg_OpenKey", 3, "\"Registry : variant\", \"Key: String\", \"CanCreate: Boolean\"", RegOpenKey},
    {"qvsc_reg_CloseKey", 1, "\"Registry : variant\"", RegCloseKey},
    {"qvsc_reg_CreateKey", 2, kRegName, RegCreateKey},
    {"qvsc_reg_DeleteKey", 2, kRegName, RegDeleteKey},
    {"qvsc_reg_WriteString", 3, "\"Registry : variant\", \"Name: String\", \"Value: string\"",
     RegWrite<StringValue>},
    {"qvsc_reg_WriteBool", 3, "\"Registry : variant\", \"Name: String\", \"Value: boolean\"",
     RegWrite<BoolValue>},
    {"qvsc_reg_WriteDate", 3, "\"Registry : variant\", \"Name: String\", \"Value: date\"",
     RegWrite<DateValue>},
    {"qvsc_reg_WriteDateTime", 3, "\"Registry : variant\", \"Name: String\", \"Value: timestamp\"",
     RegWrite<DateValue>},
    {"qvsc_reg_WriteTime", 3, "\"Registry : variant\", \"Name: String\", \"Value: time\"",
     RegWrite<DateValue>},
    {"qvsc_reg_WriteInteger", 3, "\"Registry : variant\", \"Name: String\", \"Value: integer\"",
     RegWrite<DwordValue>},
    {"qvsc_reg_WriteFloat", 3, "\"Registry : variant\", \"Name: String\", \"Value: double precision\"",
     RegWrite<DoubleValue>},
    {"qvsc_reg_ReadString", 2, kRegName, RegRead<ReadAs::kString>},
    {"qvsc_reg_ReadBool", 2, kRegName, RegRead<ReadAs::kBool>},
    {"qvsc_reg_ReadDate", 2, kRegName, RegRead<ReadAs::kDate>},
    {"qvsc_reg_ReadDateTime", 2, kRegName, RegRead<ReadAs::kDate>},
    {"qvsc_reg_ReadTime", 2, kRegName, RegRead<ReadAs::kDate>},
    {"qvsc_reg_ReadInteger", 2, kRegName, RegRead<ReadAs::kInteger>},
    {"qvsc_reg_ReadFloat", 2, kRegName, RegRead<ReadAs::kFloat>},
    {"qvsc_ini_Open", 1, "\"FileName : string\"", IniOpen},
    {"qvsc_ini_Close", 1, "\"IniFile : variant\"", IniClose},
    {"qvsc_ini_ReadString", 4,
     "\"IniFile : variant\", \"Section : string\", \"Ident : string\", \"Default : string\"", IniReadString},
    {"qvsc_ini_WriteString", 4,
     "\"IniFile : variant\", \"Section : string\", \"Ident : string\", \"Value : string\"", IniWriteString},
    {"qvsc_ini_EraseSection", 2, "\"IniFile : variant\", \"Section : string\"", IniEraseSection},
    {"qvsc_ini_Clear", 1, "\"IniFile : variant\"", IniClear},
    {"qvsc_ini_UpdateFile", 1, "\"IniFile : variant\"", IniUpdateFile},
    {"qvsc_ini_GetStrings", 1, "\"IniFile : variant\"", IniGetStrings},
    {"qvsc_ini_SetStrings", 2, "\"IniFile : variant\", \"Value : string\"", IniSetStrings},
};

}  // namespace

// The one name here visible outside the unnamed namespace; the functions above are reached through
// the table it registers.
void RegisterSettingsBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kSettingsBuiltins);
}

}  // namespace qvs
