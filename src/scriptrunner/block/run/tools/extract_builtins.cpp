// qvsc_ExtractMetadata and qvsc_GetObjectScript: the metadata extractor run on a connection of the
// block, its settings given as option words.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/callback_block.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/syntax/keywords.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/toolbox/option_lists.h"
#include "scriptrunner/toolbox/reserved_word_list.h"

namespace qvs {
namespace {

using enum TExtractObject;

// A null host ends in the same error, since the cast then gives null too.
TQVSBlock& BlockOf(BlockHost* host) {
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Metadata extraction needs a running block");
  }
  return *block;
}

// Both an unknown handle and a closed connection are refused here, before the extractor is given a
// database.
fb::Attachment& DatabaseOf(TQVSBlock& block, const Variant& handle) {
  TQVSBlockConnection* connection = block.Connections().FindByHandle(handle);
  if (connection == nullptr || !connection->Connected()) {
    throw std::runtime_error("Invalid connection.");
  }
  return connection->Database();
}

// The option switches an extraction call reads, removed from the list as they are read.
class ExtractOptionWords {
 public:
  explicit ExtractOptionWords(const std::string& text) { list_.SetOptionsText(text); }

  // True for a bare word or a value of 1, TRUE or nothing; absent: false.
  bool Get(std::string_view name, std::string& value) { return GetBooleanOption(list_, name, value); }
  // For switches whose text does not matter.
  bool Get(std::string_view name) {
    std::string value;
    return Get(name, value);
  }
  // Only looks, without taking the word out of the list. Ask it before Get when the difference
  // between absent and false matters, as Keep does.
  bool Present(std::string_view name) const { return FindOption(list_, name) >= 0; }
  // "set": on when the word is true, off otherwise.
  void Set(TpFIBExtract& extract, std::string_view name, TExtractOption option) {
    // An absent word switches the option off, even one that was on by default. Use Keep where the
    // default has to survive.
    extract.Options.Set(option, Get(name));
  }
  void SetEx(TpFIBExtract& extract, std::string_view name, TExtractOptionEx option) {
    extract.OptionsEx.Set(option, Get(name));
  }
  // "keep": on when true, off when given false, unchanged when absent.
  void Keep(TpFIBExtract& extract, std::string_view name, TExtractOption option) {
    if (Present(name)) {
      extract.Options.Set(option, Get(name));
    }
  }
  // Returns the word's text and ignores its truth. Callers take an empty result to mean that
  // nothing was given.
  std::string Value(std::string_view name) {
    std::string value;
    Get(name, value);
    return value;
  }

 private:
  TMyStringList list_;
};

// The value read as a list of names: empty selects every object of the kind (except table data),
// ALL every object, NONE none.
void SetExtractObjectList(TpFIBExtract& extract, TExtractObject kind, const std::string& value) {
  TMyStringList items;
  items.SetCommaList(value);
  // An absent word arrives here as empty text too. Leaving out Tables therefore selects all
  // tables, while leaving out DataTables selects no data: rows are extracted only on request.
  if (items.Count() == 0) {
    extract.SetExtractAll(kind, kind != eoData);
    return;
  }
  // Items are handled from left to right, and ALL or NONE ends the reading. "A,NONE" drops A
  // again, whereas "A,ALL" sets the switch for all and keeps A in the list of names.
  for (int i = 0; i < items.Count(); ++i) {
    // The trimmed, upper-cased copy serves only to recognise ALL and NONE; a name is added as the
    // list holds it.
    const std::string word = base::AsciiUpper(base::Trim(items[i]));
    if (word == "ALL") {
      extract.SetExtractAll(kind, true);
      return;
    }
    if (word == "NONE") {
      extract.SetExtractAll(kind, false);
      extract.ClearObjectNames(kind);
      return;
    }
    extract.AddObjectName(kind, items[i]);
  }
}

// Builds the list in order of precedence: the general reserved words, those of the server version,
// the caller's additions, and last the removals. A word both added and removed is therefore absent
// in the end.
void FillKeyWords(TpFIBExtract& extract, ServerCode server_code, const std::vector<std::string>& added,
                  const std::vector<std::string>& removed) {
  KeywordList words;
  for (const std::string& word : FillReservedWords()) {
    words.Add(word, 0);
  }
  FillKeywordList(server_code, 3, words);
  for (const std::string& word : added) {
    words.Add(base::AsciiUpper(word), 0);
  }
  for (const std::string& word : removed) {
    words.Remove(word);
  }
  // The extractor's list is replaced, not extended, so nothing from an earlier list remains.
  extract.KeyWords.clear();
  for (const auto& [word, code] : words.Entries()) {
    extract.KeyWords.push_back(word);
  }
}

// Keeps the order of the items; blank text gives an empty list.
std::vector<std::string> CommaItems(const std::string& text) {
  TMyStringList items;
  items.SetCommaList(text);
  std::vector<std::string> result;
  for (int i = 0; i < items.Count(); ++i) {
    result.push_back(items[i]);
  }
  return result;
}

// The stage texts of the progress callback, by kind.
const char* StageText(TExtractObject kind) {
  // The texts end where a name is to follow, since ConnectProgress appends the object's name. A
  // null result means that the kind has no text of its own.
  switch (kind) {
    case eoDomain:
      return "Extracting domain: ";
    case eoTable:
      return "Extracting tables: ";
    case eoView:
      return "Extracting views: ";
    case eoProcedure:
      return "Extracting procedures: ";
    case eoTrigger:
      return "Extracting triggers: ";
    case eoGenerator:
      return "Extracting generators: ";
    case eoException:
      return "Extracting exceptions: ";
    case eoUDF:
      return "Extracting UDFs: ";
    case eoRole:
      return "Extracting roles: ";
    case eoData:
      return "Extracting data from ";
    case eoPrimaryKey:
      return "Extracting primary keys: ";
    case eoForeignKey:
      return "Extracting foreign keys: ";
    case eoCheck:
      return "Extracting checks: ";
    case eoIndex:
      return "Extracting indices: ";
    case eoPrivileges:
      return "Extracting privileges";
    default:
      return nullptr;
  }
}

// Two events work together. The one for a kind of object stores its text in log, and the one for
// each object runs the callback with that text and the name: "Extracting tables: " and CUSTOMER
// give "Extracting tables: CUSTOMER". The handlers hold callback and log by reference, so both
// must live until the extraction is over.
void ConnectProgress(TpFIBExtract& extract, TCallbackBlock& callback, std::string& log) {
  extract.OnBeforeExtractObjects = [&log](TExtractObject kind, const std::string&) {
    // For a kind without a text, log keeps what it had.
    if (const char* text = StageText(kind)) {
      log = text;
    }
  };
  const auto report = [&callback, &log](TExtractObject, const std::string& name) {
    callback.Run(Variant(log + name));
  };
  extract.OnBeforeExtractMetaObject = report;
  extract.OnBeforeExtractData = report;
}

// Turns the option words into settings of the extractor. What the extractor does not take
// directly, the server version and the keywords to add or remove, goes back through the last three
// parameters for FillKeyWords. Several steps rely on earlier ones, so keep their order.
void ApplyExtractOptions(TpFIBExtract& extract, ExtractOptionWords& words, const std::string& script_file,
                         TQVSBlock& block, ServerCode& server_code, std::vector<std::string>& added,
                         std::vector<std::string>& removed) {
  using enum TExtractOption;
  using enum TExtractOptionEx;
  // The script file argument becomes the output folder, and the single file name is emptied. This
  // comes first because the comment setting below depends on VCSFiles.
  if (words.Get("VCSFiles")) {
    extract.VCSFiles = true;
    extract.SetFileName({});
    extract.SetOutputFolder(script_file);
  }
  // Both spellings are accepted, and SupressComments decides when it is present, even with a false
  // value: "SupressComments=0;SuppressComments" keeps the comments.
  const bool no_comments =
      words.Present("SupressComments") ? words.Get("SupressComments") : words.Get("SuppressComments");
  // With neither word comments are on, except with VCSFiles, which turns them off in every case.
  extract.Options.Set(eopIncludeComments, !no_comments && !extract.VCSFiles);
  words.Set(extract, "IncludeCharset", eopAlwaysIncludeCharacterSet);
  words.SetEx(extract, "IncludeCollate", eoxIncludeCollate);
  words.Set(extract, "SeparateComputedBy", eopCreateComputedFieldsSeparately);
  words.Set(extract, "SetGenerators", eopSetGenerators);
  // A header is either CREATE DATABASE or CONNECT, so switching one on switches the other off.
  // GenerateConnect is read second and wins when both are true. A false value clears only its own
  // option, and an absent word changes nothing.
  if (words.Present("GenerateCreate")) {
    const bool on = words.Get("GenerateCreate");
    extract.Options.Set(eopCreateDatabase, on);
    if (on) {
      extract.Options.Set(eopConnectDatabase, false);
    }
  }
  if (words.Present("GenerateConnect")) {
    const bool on = words.Get("GenerateConnect");
    extract.Options.Set(eopConnectDatabase, on);
    if (on) {
      extract.Options.Set(eopCreateDatabase, false);
    }
  }
  words.Set(extract, "IncludePassword", eopIncludePassword);
  words.Set(extract, "ExtractDescriptions", eopExtractDescriptions);
  // Indices, references and checks keep the extractor's own setting when their words are absent,
  // unlike the switches around them.
  words.Keep(extract, "ExtractIndices", eopExtractIndices);
  words.Keep(extract, "ExtractReferences", eopExtractReferences);
  words.Keep(extract, "ExtractChecks", eopExtractChecks);
  words.Set(extract, "DescriptionsAsUpdate", eopDescAsUpdate);
  words.Set(extract, "UseComment", eopUseComment);
  words.Set(extract, "ExtractPrivileges", eopExtractPrivileges);
  words.Set(extract, "OnlySelectedPrivileges", eopCheckPrivilegesObjects);
  words.SetEx(extract, "ExtractDDLPrivileges", eoxExtractDDLPrivileges);
  words.Set(extract, "UseReinsert", eopUseReinsert);
  words.SetEx(extract, "UseUpdateOrInsert", eoxUseUpdateOrInsert);
  words.Set(extract, "TrimStrings", eopTrimTrailings);
  words.Set(extract, "DontUseSetTerm", eopDontUseSetTerm);
  words.Set(extract, "UseSEQUENCE", eopUseSequenceSyntax);
  // Read into a variable first, so that both spellings are taken from the list; either of them
  // turns quoting on.
  const bool quote_all = words.Get("AlwaysQuoteIdents");
  extract.OptionsEx.Set(eoxAlwaysQuoteIdentifiers, words.Get("AlwaysQuoteIdentifiers") || quote_all);
  words.SetEx(extract, "OctetsAsHex", eoxOctetsAsHex);
  words.SetEx(extract, "BlobsAsHex", eoxBlobsAsHex);
  words.SetEx(extract, "UseRecreate", eoxUseRecreate);
  extract.ExtractBlobs = words.Get("ExtractBLOBs");
  extract.ExcludeQVSObjects = words.Get("ExcludeQVS");
  extract.ExcludeTMPObjects = words.Get("ExcludeTMP");
  extract.DecodeDomains = words.Get("DecodeDomains");
  words.SetEx(extract, "DelayedTriggerActivation", eoxDelayedTriggerActivation);
  words.SetEx(extract, "ExplicitDDLCommit", eoxExplicitDDLCommit);
  if (const std::string value = words.Value("CommitAfter"); !value.empty()) {
    // Text that does not start with a number reads as 0, and like any count below 1 it leaves the
    // extractor's own value in place.
    if (const int count = std::atoi(value.c_str()); count > 0) {
      extract.CommitAfter = count;
    }
  }
  // An absent word gives empty text, which reads as 0, so the extractor's own limit stays.
  if (const int size = std::atoi(words.Value("MaxFileSize").c_str()); size > 0) {
    extract.MaxFileSize = size;
  }
  extract.SeparateFiles = words.Get("SeparateFiles");
  // Here too the script file argument names a folder. ExtractMetadata creates it later for both
  // modes.
  if (extract.SeparateFiles) {
    extract.SetOutputFolder(script_file);
  }
  if (const std::string format = words.Value("DateFormat"); !format.empty()) {
    extract.SetDateFormat(format);
  }
  // The first of three sources that is not empty decides: DateTimeFormat, then TimeStampFormat,
  // then the date format with a time added. "DateFormat=dd.mm.yyyy" alone gives "dd.mm.yyyy
  // hh:mm:ss". DateFormat has to be applied before this, as the last source reads it back from the
  // extractor.
  std::string date_time = words.Value("DateTimeFormat");
  if (date_time.empty()) {
    date_time = words.Value("TimeStampFormat");
  }
  if (date_time.empty() && !extract.DateFormat().empty()) {
    date_time = extract.DateFormat() + " hh:mm:ss";
  }
  extract.SetDateTimeFormat(date_time);
  extract.AlterProceduresOnly = words.Get("AlterProceduresOnly");
  extract.AlterTriggersOnly = words.Get("AlterTriggersOnly");
  extract.DDLOnly = words.Get("DDLOnly");
  extract.UseCreateOrAlter = words.Get("UseCreateOrAlter");
  // CommitBlocks is read only together with UseBlocks; without that, the commit option is left as
  // it was.
  if (words.Get("UseBlocks")) {
    extract.OptionsEx.Set(eoxUseBlocks);
    words.SetEx(extract, "CommitBlocks", eoxCommitBlocks);
  } else {
    extract.OptionsEx.Set(eoxUseBlocks, false);
  }
  static const std::pair<const char*, TExtractObject> kLists[] = {
      {"Domains", eoDomain},   {"Tables", eoTable},         {"Views", eoView},
      {"Triggers", eoTrigger}, {"Procedures", eoProcedure}, {"Functions", eoFunction},
      {"Packages", eoPackage}, {"Generators", eoGenerator}, {"Exceptions", eoException},
      {"UDFs", eoUDF},         {"Roles", eoRole},           {"Collations", eoCollation},
      {"DataTables", eoData}};
  // Each kind is set even when its word is absent, and absent means all. "Tables=A" therefore
  // limits the tables but still extracts every view, trigger and so on; "Views=NONE" is needed to
  // leave views out.
  for (const auto& [word, kind] : kLists) {
    SetExtractObjectList(extract, kind, words.Value(word));
  }
  added = CommaItems(words.Value("AddKeyword"));
  removed = CommaItems(words.Value("RemoveKeyword"));
  // WhereVar names a variable of the block, and each item of it that is not NULL becomes one
  // clause. The old clauses are cleared first, so a name that matches no variable leaves none at
  // all.
  if (const std::string name = words.Value("WhereVar"); !name.empty()) {
    extract.WhereClauses.clear();
    const TVar* var = block.Context() != nullptr ? block.Context()->vars.FindVar(name, false, 3) : nullptr;
    for (int i = 0; var != nullptr && i < var->GetItemCount(); ++i) {
      if (const Variant item = var->GetItemByIndex(i); !item.IsNull()) {
        extract.WhereClauses.push_back(item.ToString());
      }
    }
  }
  // An unknown name throws here, before anything is extracted. Without the word the caller's kNone
  // stays.
  if (const std::string name = words.Value("ServerVersion"); !name.empty()) {
    server_code = ServerVersionFromName(name, true);
  }
}

// Pops the arguments in the reverse of the declared order. The script goes to the file or folder,
// and the result is always NULL.
void ExtractMetadata(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string callback_text = PopArg(stack).ToString();
  const std::string options = PopArg(stack).ToString();
  const std::string script_file = PopArg(stack).ToString();
  const Variant handle = PopArg(stack);
  TQVSBlock& block = BlockOf(host);
  TpFIBExtract extract;
  extract.SetDatabase(&DatabaseOf(block, handle));
  extract.SetFileName(script_file);
  // Defaults for a call without option words. Given any words, ApplyExtractOptions decides afresh
  // about comments, while the domain default option stays on.
  extract.Options.Set(TExtractOption::eopIncludeComments).Set(TExtractOption::eopUseDomainDefault);
  std::unique_ptr<TCallbackBlock> callback;
  std::string log;
  // The callback and log are locals here because the handlers refer to them while Extract runs.
  if (HasCallbackText(Variant(callback_text))) {
    callback = std::make_unique<TCallbackBlock>(block, callback_text);
    ConnectProgress(extract, *callback, log);
  }
  ServerCode server_code = ServerCode::kNone;
  std::vector<std::string> added;
  std::vector<std::string> removed;
  // Blank text skips the words altogether, including the object lists, so the extractor's own
  // selection applies.
  if (!base::Trim(options).empty()) {
    ExtractOptionWords words(options);
    ApplyExtractOptions(extract, words, script_file, block, server_code, added, removed);
  }
  // Has to follow the options, which decide whether the argument is a folder. A folder that
  // already exists is accepted; the second test refuses a path that exists as something else.
  if (extract.VCSFiles || extract.SeparateFiles) {
    std::error_code error;
    std::filesystem::create_directories(script_file, error);
    if (error || !std::filesystem::is_directory(script_file)) {
      throw std::runtime_error("Cannot create directory \"" + script_file + "\"");
    }
  }
  // Runs even without options, since the extractor needs the general reserved words in any case.
  // It comes after the options because they supply the server version and both word lists.
  FillKeyWords(extract, server_code, added, removed);
  extract.Extract();
  result = Variant::Null();
}

// Comments stay as they are unless a SupressComments (or SuppressComments) word says otherwise.
void ReadCommentWords(ExtractOptionWords& words, TpFIBExtract& extract) {
  // Differs from ApplyExtractOptions, where absent words turn comments on: here an absent pair
  // leaves the option as the caller set it. SupressComments again decides when both are present.
  if (words.Present("SupressComments") || words.Present("SuppressComments")) {
    const bool suppress =
        words.Present("SupressComments") ? words.Get("SupressComments") : words.Get("SuppressComments");
    extract.Options.Set(TExtractOption::eopIncludeComments, !suppress);
  }
}

// A CREATE DATABASE or CONNECT header (CONNECT when both are asked for) brings the header back.
void ReadHeaderWords(ExtractOptionWords& words, TpFIBExtract& extract) {
  using enum TExtractOption;
  // Only a true word acts; a false one is like an absent one. With both true, CONNECT is set last
  // and clears CREATE DATABASE.
  if (words.Get("GenerateCreate")) {
    extract.Options.Set(eopCreateDatabase).Set(eopConnectDatabase, false);
  }
  if (words.Get("GenerateConnect")) {
    extract.Options.Set(eopConnectDatabase).Set(eopCreateDatabase, false);
  }
  // The callers set DDLOnly before this call, so it is lifted here once a header is wanted.
  if (extract.Options.Has(eopCreateDatabase) || extract.Options.Has(eopConnectDatabase)) {
    extract.DDLOnly = false;
  }
}

// The script as one text, lines joined by line breaks, without the empty lines at its end.
std::string ScriptText(TpFIBExtract& extract) {
  std::vector<std::string> lines;
  extract.ExtractToStrings(lines);
  while (!lines.empty() && base::Trim(lines.back()).empty()) {
    lines.pop_back();
  }
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += (i > 0 ? "\r\n" : "") + lines[i];
  }
  return text;
}

// The object kinds of the block constants dbo...
std::optional<TExtractObject> KindOfObjectType(int type) {
  // A type outside this list gives no value, and GetObjectScript then adds no name.
  switch (type) {
    case 1:
      return eoDomain;
    case 2:
      return eoTable;
    case 3:
      return eoProcedure;
    case 4:
      return eoGenerator;
    case 5:
      return eoTrigger;
    case 6:
      return eoView;
    case 7:
      return eoFunction;
    case 8:
      return eoException;
    case 9:
      return eoRole;
    // Both package types lead to the same kind; GetObjectScript tells them apart through
    // PackagePart.
    case 13:
    case 17:
      return eoPackage;
    case 19:
      return eoUDF;
    default:
      return std::nullopt;
  }
}

// Returns the script of one object as text and writes no file. The options text chooses between
// two separate sets of settings: with words, the switches decide; without, a fixed set is used
// that asks for the bare source of the object.
void GetObjectScript(EvalStack& stack, BlockHost* host, Variant& result) {
  using enum TExtractOption;
  const std::string options = PopArg(stack).ToString();
  const int object_type = PopArg(stack).ToInt32();
  const std::string object_name = PopArg(stack).ToString();
  const Variant handle = PopArg(stack);
  TQVSBlock& block = BlockOf(host);
  TpFIBExtract extract;
  extract.SetDatabase(&DatabaseOf(block, handle));
  // Clears the extractor's default options, so that only those set in this function are in force.
  extract.Options = TExtractOptions{};
  extract.Options.Set(eopSingleObject).Set(eopUseDomainDefault);
  extract.DDLOnly = true;
  if (!base::Trim(options).empty()) {
    ExtractOptionWords words(options);
    ReadCommentWords(words, extract);
    words.Set(extract, "IncludeCharset", eopAlwaysIncludeCharacterSet);
    words.Set(extract, "SeparateComputedBy", eopCreateComputedFieldsSeparately);
    words.Set(extract, "SetGenerators", eopSetGenerators);
    ReadHeaderWords(words, extract);
    words.Set(extract, "IncludePassword", eopIncludePassword);
    words.Set(extract, "ExtractDescriptions", eopExtractDescriptions);
    static const std::pair<const char*, TExtractOption> kSwitches[] = {
        {"ExtractPrimaryKeys", eopExtractPrimaryKeys},
        {"ExtractIndices", eopExtractIndices},
        {"ExtractReferences", eopExtractReferences},
        {"ExtractChecks", eopExtractChecks},
        {"DescriptionsAsUpdate", eopDescAsUpdate},
        {"UseComment", eopUseComment},
        {"ExtractPrivileges", eopExtractPrivileges},
        {"OnlySelectedPrivileges", eopCheckPrivilegesObjects},
        {"UseReinsert", eopUseReinsert},
        {"TrimStrings", eopTrimTrailings},
        {"DontUseSetTerm", eopDontUseSetTerm},
        {"UseSEQUENCE", eopUseSequenceSyntax}};
    // Every switch is set, so an absent word means off. This also goes for ExtractIndices,
    // ExtractReferences and ExtractChecks, which ApplyExtractOptions would leave at their
    // defaults.
    for (const auto& [word, option] : kSwitches) {
      words.Set(extract, word, option);
    }
    words.SetEx(extract, "UseUpdateOrInsert", TExtractOptionEx::eoxUseUpdateOrInsert);
    extract.ExtractBlobs = words.Get("ExtractBLOBs");
    extract.ExcludeQVSObjects = words.Get("ExcludeQVS");
    extract.ExcludeTMPObjects = words.Get("ExcludeTMP");
    extract.DecodeDomains = words.Get("DecodeDomains");
    // There is no separate word for the timestamp format in this call, so it is derived from the
    // date format: "yyyy-mm-dd" gives "yyyy-mm-dd hh:mm:ss". Without DateFormat both keep the
    // extractor's own values.
    if (const std::string format = words.Value("DateFormat"); !format.empty()) {
      extract.SetDateFormat(format);
      extract.SetDateTimeFormat(format + " hh:mm:ss");
    }
    extract.AlterProceduresOnly = words.Get("AlterProceduresOnly");
    extract.AlterTriggersOnly = words.Get("AlterTriggersOnly");
    extract.UseCreateOrAlter = words.Get("UseCreateOrAlter");
  } else {
    // Applies only to blank option text. A single option word leads to the other branch, and none
    // of these settings is made.
    extract.Options.Set(eopCreateProcsOnly).Set(eopDontUseSetTerm);
    extract.OptionsEx.Set(TExtractOptionEx::eoxCreateFunctionsOnly);
    extract.AlterProceduresOnly = true;
    if (object_type == 13) {
      extract.PackagePart = 21;
    } else if (object_type == 17) {
      extract.PackagePart = 22;
    }
  }
  // The name is added without trimming or a change of case. An unknown type raises no error here;
  // the extraction then runs without a name.
  if (const std::optional<TExtractObject> kind = KindOfObjectType(object_type)) {
    extract.AddObjectName(*kind, object_name);
  }
  // No version can be given in this call, so the keywords are those for kNone, with none added or
  // removed.
  FillKeyWords(extract, ServerCode::kNone, {}, {});
  result = Variant(ScriptText(extract));
}

// Builds one script for all the listed views and returns it as text. It shares the comment and
// header words with GetObjectScript but starts from a fuller set of options.
void GetViewRecreateScript(EvalStack& stack, BlockHost* host, Variant& result) {
  using enum TExtractOption;
  // Kept as a variant because it may be NULL; it is converted to text only after HasCallbackText
  // has accepted it.
  const Variant progress_text = PopArg(stack);
  const std::string options = PopArg(stack).ToString();
  const std::string view_names = PopArg(stack).ToString();
  const Variant handle = PopArg(stack);
  TQVSBlock& block = BlockOf(host);
  TpFIBExtract extract;
  extract.SetDatabase(&DatabaseOf(block, handle));
  extract.Options = TExtractOptions{};
  // Descriptions and privileges are on from the start, and the words read below include none that
  // would switch them off.
  for (const TExtractOption option : {eopExtractDescriptions, eopSingleObject, eopExtractPrivileges,
                                      eopCheckPrivilegesObjects, eopUseDomainDefault, eopRecreateScript}) {
    extract.Options.Set(option);
  }
  extract.DDLOnly = true;
  std::unique_ptr<TCallbackBlock> progress;
  if (HasCallbackText(progress_text)) {
    progress = std::make_unique<TCallbackBlock>(block, progress_text.ToString());
    // The first input gets the text, and as its second item the stage number.
    extract.OnProgress = [&progress](int stage, const std::string& text) {
      // The block is driven directly here, not through Run as in ConnectProgress, because its
      // input needs two items and Run is given a single value. An input is optional, and a block
      // without one is still executed.
      TQVSBlock& callback = progress->Block();
      callback.Reset();
      if (const std::vector<TVar*> inputs = callback.GetInputVars(); !inputs.empty()) {
        inputs.front()->SetValue(Variant(text));
        inputs.front()->SetItem(1, Variant(static_cast<std::int32_t>(stage)));
      }
      callback.Execute();
    };
  }
  TMyStringList names;
  std::string separated = view_names;
  // View names may be parted by commas or semicolons, and blank entries are skipped: "V1, V2;"
  // adds V1 and V2.
  std::replace(separated.begin(), separated.end(), ',', ';');
  names.SetOptionsText(separated);
  for (int i = 0; i < names.Count(); ++i) {
    if (const std::string name = base::Trim(names[i]); !name.empty()) {
      extract.AddObjectName(eoView, name);
    }
  }
  if (!base::Trim(options).empty()) {
    ExtractOptionWords words(options);
    ReadCommentWords(words, extract);
    ReadHeaderWords(words, extract);
    words.Set(extract, "IncludePassword", eopIncludePassword);
    words.Set(extract, "DescriptionsAsUpdate", eopDescAsUpdate);
    words.Set(extract, "UseComment", eopUseComment);
    words.Set(extract, "DontUseSetTerm", eopDontUseSetTerm);
    extract.UseCreateOrAlter = words.Get("UseCreateOrAlter");
  }
  // Comes after the option words and before ScriptText, which starts the extraction.
  FillKeyWords(extract, ServerCode::kNone, {}, {});
  result = Variant(ScriptText(extract));
}

// Each count of 4 must match the pops of its function, which take the arguments from the last
// declared to the first.
const BuiltinEntry kExtractBuiltins[] = {
    {"qvsc_ExtractMetadata", 4,
     "\"Database : variant\", \"ScriptFile : string\", \"Options : string\", \"CallbackBlock : string\"",
     ExtractMetadata},
    {"qvsc_GetObjectScript", 4,
     "\"Database : variant\", \"ObjectName : string\", \"ObjectType : integer\", \"Options : string\"",
     GetObjectScript},
    {"qvsc_GetViewRecreateScript", 4,
     "\"Database : variant\", \"ViewName : string\", \"Options : string\", \"ProgressBlock : string\"",
     GetViewRecreateScript},
};

}  // namespace

// The name is compared in upper case but not trimmed, so "fb30" is found and " FB30" is not. With
// raise_if_unknown false an unknown name gives kNone, which a caller cannot tell from no version
// at all.
ServerCode ServerVersionFromName(const std::string& name, bool raise_if_unknown) {
  using enum ServerCode;
  // IB71 extracts as IB70.
  static const std::map<std::string, ServerCode> kCodes = {
      {"IB5X", kIB5X}, {"IB61", kIB61},     {"IB65", kIB65}, {"IB70", kIB70}, {"IB71", kIB70},
      {"IB75", kIB75}, {"IB2007", kIB2007}, {"FB10", kFB10}, {"FB15", kFB15}, {"FB20", kFB20},
      {"FB21", kFB21}, {"FB25", kFB25},     {"FB30", kFB30}, {"FB40", kFB40}, {"YA10", kYA10}};
  const std::string upper = base::AsciiUpper(name);
  if (const auto found = kCodes.find(upper); found != kCodes.end()) {
    return found->second;
  }
  if (!raise_if_unknown) {
    return kNone;
  }
  throw std::runtime_error(
      "Unknown server version: " + upper +
      ". Known versions are: IB5X, IB61, IB65, IB70, IB71, IB75, IB2007, FB10, FB15, FB20, "
      "FB21, FB25, FB30, YA10.");
}

void RegisterExtractBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kExtractBuiltins);
}

}  // namespace qvs
