// qvsc_CompareMetadata: the metadata comparer between two sides, each a connection of the block or
// a DDL script file, writing the script that makes the subscriber like the master.
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/files/replacing_file.h"
#include "base/text/ascii_case.h"
#include "dbcomparer/compare/comparer.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/extract/ib_db_extract.h"
#include "dbcomparer/extract/script_extract.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/callback_block.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {
namespace {

using dbc::TCmpObjType;
using dbc::TIBSQLServerVersionType;

// The name is trimmed and upper-cased before the table is searched, so " fb30 " gives
// st_Firebird_30. FB25 and FB2X share one code. A name that is not in the table raises no error
// and gives st_FireBird_15.
TIBSQLServerVersionType ServerVersionCode(const std::string& name) {
  using enum TIBSQLServerVersionType;
  static const std::pair<const char*, TIBSQLServerVersionType> kCodes[] = {
      {"IB4X", st_InterBase_4x}, {"IB5X", st_InterBase_5x}, {"IB6X", st_InterBase_6x},
      {"FB1X", st_FireBird_1x},  {"YA1X", st_Yaffil_1x},    {"FB15", st_FireBird_15},
      {"IB7X", st_InterBase_7x}, {"FB20", st_Firebird_20},  {"FB21", st_Firebird_21},
      {"FB25", st_Firebird_25},  {"FB2X", st_Firebird_25},  {"IB75", st_InterBase_75},
      {"FB30", st_Firebird_30},  {"FB40", st_Firebird_40}};
  const std::string upper = base::AsciiUpper(base::Trim(name));
  for (const auto& [code_name, code] : kCodes) {
    if (upper == code_name) {
      return code;
    }
  }
  return st_FireBird_15;
}

// The version of the server a database was made by, from its on-disk structure.
TIBSQLServerVersionType VersionOfDatabase(const fb::Attachment& database) {
  using enum TIBSQLServerVersionType;
  const fb::DatabaseInfo info = database.Info();
  // Only the major number decides: 13 and up is taken as Firebird 4, 12 as Firebird 3, and every
  // 11.x as 2.5. Whatever is left, 10 or lower, falls back to 1.5.
  if (info.ods_major >= 13) {
    return st_Firebird_40;
  }
  if (info.ods_major == 12) {
    return st_Firebird_30;
  }
  return info.ods_major == 11 ? st_Firebird_25 : st_FireBird_15;
}

// One side of the comparison: a connection of the block, or script files.
struct Side {
  // Borrowed from the block, not owned. Null marks a script side, and ReadSide chooses its way of
  // reading by this field alone.
  TQVSBlockConnection* connection = nullptr;
  std::string script;
};

// Text is tried as script file names first and as a connection handle second. The role only words
// the error messages.
Side ResolveSide(TQVSBlock& block, const Variant& value, const char* role) {
  if (value.IsString()) {
    const std::string text = value.ToString();
    if (!dbc::SplitScriptFileNames(text).empty()) {
      return {nullptr, text};
    }
    std::int64_t handle = 0;
    try {
      // Text that names no script may still be a handle written as a string, such as "12". If it
      // is no number either, the caller hears about a missing script file, not about a failed
      // conversion.
      handle = value.ToInt64();
    } catch (const std::exception&) {
      throw std::runtime_error(std::string("The ") + role + " script file does not exist: " + text);
    }
    // The handle is passed on as an integer variant, which is not a string, so this recursion goes
    // one level deep and ends in the connection lookup below.
    return ResolveSide(block, Variant(handle), role);
  }
  TQVSBlockConnection* connection = block.Connections().FindByHandle(value);
  // A side that is no database would make the script create or drop everything.
  if (connection == nullptr || !connection->Connected()) {
    throw std::runtime_error(std::string("Invalid ") + role + " connection.");
  }
  return {connection, {}};
}

// One row ties two spellings to the kinds they switch off: the bare word, such as OmitTables, and
// the key set to zero, Tables=0.
struct KindWord {
  const char* omit_word;
  const char* key;
  std::vector<TCmpObjType> kinds;
};

// Built once, on the first call. One row may clear several kinds: OmitGrants takes away coGrant
// and the role, user and object grants together.
const std::vector<KindWord>& KindWords() {
  using enum TCmpObjType;
  static const std::vector<KindWord> kWords = {
      {"OmitDomains", "Domains", {coDomain}},
      {"OmitTables", "Tables", {coTable}},
      {"OmitViews", "Views", {coView}},
      {"OmitTriggers", "Triggers", {coTrigger}},
      {"OmitProcedures", "Procedures", {coProcedure}},
      {"OmitGenerators", "Generators", {coGenerator}},
      {"OmitExceptions", "Exceptions", {coException}},
      {"OmitUDFs", "UDFs", {coUDF}},
      {"OmitRoles", "Roles", {coRole}},
      {"OmitIndices", "Indices", {coIndex}},
      {"OmitUserGrants", "UserGrants", {coUserGrant}},
      {"OmitRoleGrants", "RoleGrants", {coRoleGrant}},
      {"OmitObjectGrants", "ObjectGrants", {coObjGrant}},
      {"OmitGrants", "Grants", {coGrant, coRoleGrant, coUserGrant, coObjGrant}},
      {"OmitDescriptions", "Descriptions", {coDescription}},
      {"OmitPrimaryKeys", "PrimaryKeys", {coPrimaryKey}},
      {"OmitForeignKeys", "ForeignKeys", {coForeignKey}},
      {"OmitUniques", "Uniques", {coUnique}},
      {"OmitChecks", "Checks", {coCheck}},
      {"OmitPackages", "Packages", {coPackage}},
      {"OmitFunctions", "Functions", {coStoredFunction}},
  };
  return kWords;
}

// Starts from everything the version supports and only takes kinds away, so no option can add one.
// Tables=1 changes nothing, and Packages=1 does not bring packages into a Firebird 2.5 comparison.
dbc::TCmpObjSetType ObjectKinds(const TMyStringList& words, TIBSQLServerVersionType version) {
  using enum TCmpObjType;
  dbc::TCmpObjSetType set = 0;
  for (const TCmpObjType kind : {coDomain, coGenerator, coException, coTable, coView, coProcedure, coTrigger,
                                 coIndex, coRole, coGrant, coUDF, coRoleGrant, coUserGrant, coObjGrant,
                                 coPrimaryKey, coForeignKey, coUnique, coCheck, coDescription}) {
    set |= dbc::CmpObjBit(kind);
  }
  // Packages and stored functions join the set only from Firebird 3 on, so the version must be
  // settled before this function is called.
  if (dbc::IsFirebird3Up(version)) {
    set |= dbc::CmpObjBit(coPackage) | dbc::CmpObjBit(coStoredFunction);
  }
  for (const KindWord& word : KindWords()) {
    // Either spelling is enough. The value is compared as text with "0", so Tables=0 omits tables
    // while Tables=no does not.
    if (words.GetBoolValue(word.omit_word, false) || words.GetStrValue(word.key, "") == "0") {
      for (const TCmpObjType kind : word.kinds) {
        set &= ~dbc::CmpObjBit(kind);
      }
    }
  }
  // Keeps the rule that coGrant is present whenever one of the three particular grant kinds is.
  // With OmitRoleGrants alone, the user and object grants remain and coGrant stays with them.
  if (dbc::Contains(set, coRoleGrant) || dbc::Contains(set, coUserGrant) || dbc::Contains(set, coObjGrant)) {
    set |= dbc::CmpObjBit(coGrant);
  }
  return set;
}

// What one call decides from its option text.
struct CompareSettings {
  bool return_action_count = false;
  bool append_mode = false;
  bool filter_objects = false;
};

// Changes only what the text asks for and relies on the defaults set by the MetadataComparison
// constructor and on the version Configure has already chosen.
void ApplyOptionWords(const std::string& text, dbc::TDBComparer& comparer, CompareSettings& settings) {
  TMyStringList words;
  words.SetOptionsText(text);
  const auto on = [&words](std::string_view name) { return words.GetBoolValue(name, false); };
  // Must come before ObjectKinds, which reads the version. A ServerVersion given here overrides
  // the one taken from a database, so FB25 against a Firebird 3 database also drops packages and
  // stored functions from the set.
  if (const std::string version = words.GetStrValue("ServerVersion", ""); !base::Trim(version).empty()) {
    comparer.IBServerOptions.SQLServerVersion = ServerVersionCode(version);
  }
  comparer.CompareObjects = ObjectKinds(words, comparer.IBServerOptions.SQLServerVersion);
  dbc::TIBCompareOptions& options = comparer.IBServerOptions.IBCompareOptions;
  // The switches below work one way: a word moves its option away from the default, and a word
  // that is absent or false leaves the default alone.
  if (on("SafeDatatypeConversion")) {
    options.AllowDataTypeConversion = false;
  }
  if (on("IgnoreColumnPositions")) {
    options.UpdateFieldPosition = false;
  }
  if (on("IgnoreQVSObjects")) {
    options.IgnoreQVSObjects = true;
  }
  if (on("IgnoreCharsets") || on("IgnoreCharacterSets")) {
    options.FldCharsetCompare = false;
  }
  const std::string mode = base::AsciiUpper(base::Trim(words.GetStrValue("DescriptionMode", "")));
  // COMMENT or the word UseComment wins even over DescriptionMode=UPDATE. Any other mode text
  // keeps udDescribe from the constructor.
  if (mode == "COMMENT" || on("UseComment")) {
    options.UpdateDescriptionMode = dbc::TUpdateDescriptionType::udComment;
  } else if (mode == "UPDATE") {
    options.UpdateDescriptionMode = dbc::TUpdateDescriptionType::udSysTables;
  }
  if (on("AlterViews")) {
    options.AlterViews = true;
  }
  if (on("NoConnect") || on("OmitConnect")) {
    options.NoConnect = true;
  }
  settings.return_action_count =
      base::AsciiSameText(base::Trim(words.GetStrValue("Return", "")), "ActionCount");
  settings.append_mode = on("AppendMode");
  settings.filter_objects = on("FilterObjects");
}

// Offers an object to the callback block: its second input holds the answer and the object.
bool CallbackAccepts(TCallbackBlock& callback, const std::string& name, int type, int role) {
  TQVSBlock& block = callback.Block();
  // The same block runs once for each object offered, so it is reset before every use. If it
  // cannot be prepared, the object is accepted.
  block.Reset();
  if (!block.GetPrepared()) {
    return true;
  }
  const std::vector<TVar*> inputs = block.GetInputVars();
  // A block with fewer than two inputs has nowhere to receive the object or give an answer: it is
  // run, and the object is accepted.
  if (inputs.size() < 2) {
    block.Execute();
    return true;
  }
  inputs[0]->SetValue(Variant::Null());
  TVar& object = *inputs[1];
  // Old items are cleared so that the three added below describe this object only. The value
  // starts as true, so a block that never touches it accepts the object.
  object.ClearItems(false);
  object.SetValue(Variant(true));
  object.AddNamedItem("OBJECTNAME", Variant(name));
  object.AddNamedItem("OBJECTTYPE", Variant(static_cast<std::int32_t>(type)));
  object.AddNamedItem("DATABASE", Variant(static_cast<std::int32_t>(role)));
  block.Execute();
  // An error in the callback stops the whole comparison. Going on would mean treating an answer
  // that was never given as a yes or a no.
  if (block.EndedWithError()) {
    const TQVSBlockError* error = block.LastError();
    throw std::runtime_error(error != nullptr ? error->message : "The callback block failed");
  }
  // The answer comes back through the same input that carried the object: the block rejects it by
  // setting that variable to false.
  return inputs[1]->Value().ToBoolean();
}

std::string JoinedErrors(const std::vector<std::string>& errors) {
  std::string text;
  for (const std::string& error : errors) {
    // The separator depends on the text gathered so far, so there is no line break at the start or
    // the end.
    if (!text.empty()) {
      text += '\n';
    }
    text += base::Trim(error);
  }
  return text;
}

void WriteScript(const std::string& file_name, const std::vector<std::string>& lines, bool append) {
  std::string text;
  for (const std::string& line : lines) {
    // Every line, the last included, ends in CR LF, so a later append starts on a line of its own.
    text += line + "\r\n";
  }
  // Appending to a file that does not exist falls through to the whole-file write. Binary mode
  // keeps the CR LF pairs as built; text mode on Windows would turn each into CR CR LF.
  if (append && std::filesystem::exists(file_name)) {
    std::ofstream file(file_name, std::ios::binary | std::ios::app);
    file << text;
    // Flushed before the check, because a full disk may show only when the buffered text is really
    // written.
    file.flush();
    if (!file) {
      throw std::runtime_error("Cannot append to " + file_name);
    }
    return;
  }
  base::WriteFileWhole(file_name, text);
}

// The objects of one comparison and the side each structure is read from.
class MetadataComparison {
 public:
  MetadataComparison(TQVSBlock& block, const std::string& options_text, const std::string& callback_text)
      : block_(block) {
    comparer_.DatabaseType = dbc::TDatabaseType::dbInterBase;
    comparer_.SetDBStructureMaster(&master_);
    comparer_.SetDBStructureTarget(&target_);
    comparer_.SetSQLExec(&exec_);
    dbc::TIBCompareOptions& options = comparer_.IBServerOptions.IBCompareOptions;
    // Defaults for a call without options. They must be set before Run, since ApplyOptionWords
    // only changes the ones that are named.
    options.UpdateDescriptionMode = dbc::TUpdateDescriptionType::udDescribe;
    options.FldCharsetCompare = true;
    options.AllowDataTypeConversion = true;
    options.UpdateFieldPosition = true;
    options.IgnoreQVSObjects = false;
    options.AlterViews = false;
    options_text_ = options_text;
    // Errors are gathered rather than thrown from inside the extractors and the comparer.
    // FailOnErrors turns them into one exception after each stage.
    const auto error = [this](const std::string& text) { errors_.push_back(text); };
    comparer_.OnErrorMessage = error;
    for (dbc::TCustomExtract* extract : std::initializer_list<dbc::TCustomExtract*>{
             &master_db_, &target_db_, &master_script_, &target_script_}) {
      extract->OnErrorMessage = error;
    }
    // The databases belong to connections of the block, which goes on using them after the
    // comparison.
    master_db_.KeepConnected = true;
    target_db_.KeepConnected = true;
    // These numbers reach the filter callback as its DATABASE item: 1 for the master, 2 for the
    // subscriber.
    master_db_.DatabaseRole = 1;
    target_db_.DatabaseRole = 2;
    if (HasCallbackText(Variant(callback_text))) {
      callback_ = std::make_unique<TCallbackBlock>(block, callback_text);
    }
  }

  ~MetadataComparison() {
    // Lets go of the block's databases, which this object does not own, before its own members are
    // destroyed.
    master_connection_.SetDatabase(nullptr);
    target_connection_.SetDatabase(nullptr);
  }

  // Returns the number of actions.
  std::int64_t Run(const Variant& master_value, const Variant& target_value, const std::string& script_file) {
    // Both sides are resolved before either is read, so a wrong subscriber is reported without
    // first reading the master.
    const Side master = ResolveSide(block_, master_value, "master");
    const Side target = ResolveSide(block_, target_value, "subscriber");
    Configure(master, target);
    // The target is read first because its privilege name lists are handed to the master's
    // container before the master is read. Keep these three steps in this order.
    ReadSide(target, target_, target_db_, target_script_, target_connection_);
    master_.Container().Privileges.ShareNameLists(target_.Container().Privileges.NameLists());
    ReadSide(master, master_, master_db_, master_script_, master_connection_);
    // Checked once after both reads, so the message can carry the errors of both sides. Comparing
    // a side read in part would produce false differences.
    FailOnErrors("The metadata could not be read");
    comparer_.Compare();
    FailOnErrors("The metadata comparison failed");
    std::vector<std::string> lines;
    exec_.GetScript(lines, true);
    // Reached only when reading and comparing gave no errors, so a failed comparison leaves an
    // existing script file untouched.
    WriteScript(script_file, lines, settings_.append_mode);
    // Privilege statements are counted apart from the actions: 3 actions and 2 privilege
    // statements return 5.
    return static_cast<std::int64_t>(comparer_.Actions().size()) + comparer_.PrivilegeStatementCount();
  }

  bool ReturnActionCount() const { return settings_.return_action_count; }

 private:
  void Configure(const Side& master, const Side& target) {
    TIBSQLServerVersionType& version = comparer_.IBServerOptions.SQLServerVersion;
    // Without a version the comparer writes for the server that made the databases.
    version = TIBSQLServerVersionType::st_Firebird_30;
    // The subscriber comes first because the script is meant to run there; the master's version
    // counts only when the subscriber is a script. With two scripts, Firebird 3 stands.
    for (const Side* side : {&target, &master}) {
      if (side->connection != nullptr) {
        version = VersionOfDatabase(side->connection->Database());
        break;
      }
    }
    TMyStringList no_words;
    // Gives the full set for this version in case the option text is blank. Otherwise
    // ApplyOptionWords works it out again, perhaps for another version.
    comparer_.CompareObjects = ObjectKinds(no_words, version);
    if (!base::Trim(options_text_).empty()) {
      ApplyOptionWords(options_text_, comparer_, settings_);
    }
    // Copied only now, after the option words have had their say; an earlier copy would miss the
    // omitted kinds.
    master_db_.CompareObjects = comparer_.CompareObjects;
    target_db_.CompareObjects = comparer_.CompareObjects;
    if (callback_ != nullptr) {
      const auto log = [this](const std::string& line) { callback_->Run(Variant(line)); };
      comparer_.OnLogNextLine = log;
      master_db_.OnLogNextLine = log;
      target_db_.OnLogNextLine = log;
      if (settings_.filter_objects) {
        for (dbc::TIBDBExtract* extract : {&master_db_, &target_db_}) {
          // Copied into the lambda by value, so each extract reports its own role later on, when
          // the loop variable is gone.
          const int role = extract->DatabaseRole;
          extract->OnFilterObject = [this, role](const std::string& name, int type) {
            // The answer is turned round: the filter returns true for an object the callback
            // rejected.
            return !CallbackAccepts(*callback_, name, type, role);
          };
        }
      }
    }
    // A connection without a character set of its own reads the database in the database's own,
    // and the script says so through the database's character set.
    if (target.connection != nullptr) {
      const std::string charset = base::AsciiUpper(target.connection->Database().params().Charset());
      // An empty charset or NONE leaves ConnectionCharset as it was; "utf8" is stored as "UTF8".
      if (!charset.empty() && charset != "NONE") {
        comparer_.IBServerOptions.IBCompareOptions.ConnectionCharset = charset;
      }
    }
  }

  void ReadSide(const Side& side, dbc::TDBStructure& structure, dbc::TIBDBExtract& db_extract,
                dbc::TIBScriptExtract& script_extract, dbc::TDBCConnectionFb& connection) {
    structure.Clear();
    dbc::TIBServerOptions& options = structure.Container().ServerOptions;
    const dbc::TIBCompareOptions& wanted = comparer_.IBServerOptions.IBCompareOptions;
    // The structure has options of its own, so the settings that matter while reading are copied
    // over one by one. Another option needed at that stage must be added here as well.
    options.SQLServerVersion = comparer_.IBServerOptions.SQLServerVersion;
    options.IBCompareOptions.UpdateDescriptionMode = wanted.UpdateDescriptionMode;
    options.IBCompareOptions.AllowDataTypeConversion = wanted.AllowDataTypeConversion;
    options.IBCompareOptions.UpdateFieldPosition = wanted.UpdateFieldPosition;
    options.IBCompareOptions.IgnoreQVSObjects = wanted.IgnoreQVSObjects;
    if (side.connection != nullptr) {
      connection.SetDatabase(&side.connection->Database());
      db_extract.SetDBCConnection(&connection);
      db_extract.SetDBStructure(&structure);
      // The general message is added only when nothing more exact was reported. errors_ is shared
      // by both sides, so an earlier error from the other side also holds it back, but
      // FailOnErrors throws either way.
      if (!db_extract.ExtractDatabase() && errors_.empty()) {
        errors_.push_back("The database " + side.connection->Database().database() + " could not be read");
      }
      return;
    }
    script_extract.SetScriptFileName(side.script);
    script_extract.SetDBStructure(&structure);
    if (!script_extract.ExtractDatabase() && errors_.empty()) {
      errors_.push_back("The script " + side.script + " could not be read");
    }
  }

  // A side read in part would make the script drop what could not be read: nothing is written.
  void FailOnErrors(const std::string& heading) {
    if (!errors_.empty()) {
      throw std::runtime_error(heading + ":\n" + JoinedErrors(errors_));
    }
  }

  // Must outlive this object: the connections of both sides are looked up in it and the callback
  // block is built on it.
  TQVSBlock& block_;
  std::string options_text_;
  CompareSettings settings_;
  dbc::TDBStructure master_;
  dbc::TDBStructure target_;
  dbc::TDBComparer comparer_;
  dbc::TIBSQLExec exec_;
  dbc::TIBDBExtract master_db_;
  dbc::TIBDBExtract target_db_;
  dbc::TIBScriptExtract master_script_;
  dbc::TIBScriptExtract target_script_;
  dbc::TDBCConnectionFb master_connection_;
  dbc::TDBCConnectionFb target_connection_;
  // Null when the call gave no callback text; Configure then installs neither logging nor the
  // object filter.
  std::unique_ptr<TCallbackBlock> callback_;
  std::vector<std::string> errors_;
};

void CompareMetadataBuiltin(EvalStack& stack, BlockHost* host, Variant& result) {
  // Arguments come off the stack last first, so these five pops run against the declared parameter
  // order. Changing the parameters means changing the pops and the table entry below together.
  const Variant callback = PopArg(stack);
  const std::string options = PopArg(stack).ToString();
  const std::string script_file = PopArg(stack).ToString();
  const Variant subscriber = PopArg(stack);
  const Variant master = PopArg(stack);
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Metadata comparison needs a running block");
  }
  const std::string callback_text = callback.IsNull() ? std::string() : callback.ToString();
  MetadataComparison comparison(*block, options, callback_text);
  const std::int64_t actions = comparison.Run(master, subscriber, script_file);
  // Success gives Null unless the options hold Return=ActionCount. Failures leave as exceptions
  // and never as a result value.
  result = comparison.ReturnActionCount() ? Variant::LargeInt(actions) : Variant::Null();
}

// Each entry holds the script name, the argument count, the parameter list as text and the
// handler. The count has to match the number of pops in the handler.
const BuiltinEntry kCompareMetadataBuiltins[] = {
    {"qvsc_CompareMetadata", 5,
     "\"MasterDB : variant\", \"SubscriberDB : variant\", \"ScriptFile : string\", \"Options : string\", "
     "\"CallbackBlock : string\"",
     CompareMetadataBuiltin},
};

}  // namespace

// The only function here visible outside the unnamed namespace; the builtin can be called from a
// block only once this has run on its function table.
void RegisterCompareMetadataBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kCompareMetadataBuiltins);
}

}  // namespace qvs
