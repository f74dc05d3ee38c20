/*
 * Registers the block language's named integer constants from two compile-time tables in one pass:
 * the rows of the JSON table go in under an "@Json." prefix, then those of the general table under
 * their bare names. The tables only pair a name with a number, so the meaning of a number rests
 * with the built-in that receives or returns it. Numbers repeat from group to group, as fmOpenRead
 * and soFromBeginning are both 0, so a value can't be traced back to its name.
 */
#include "scriptrunner/block/run/builtin_constants.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qvs {
namespace {

// One row of either table. It holds only a view and an integer, so both arrays can be constexpr
// and no strings are built until registration. The numbers are written out rather than taken from
// a row's position, so adding or moving a row doesn't shift the others: svFB30 is 15 yet stands
// before svIB2009, which is 14. Related groups don't share numbers either, as dboView is 6 while
// cciView is 3.
struct NamedConstant {
  // Views a string literal, which lives as long as the program, so the view can't dangle. It holds
  // the name without the "__" or "@Json." that block code puts before it.
  std::string_view name;
  // Signed, because cciSeparator is -1. The registry roots lie above the signed range and need
  // their casts, since a braced initializer rejects the narrowing: 0x80000001u is stored as
  // -2147483647. Flag groups use separate bits so that values can be added: gfRecursiveSearch,
  // gfFullName and gfSort give 1 + 2 + 8 = 11, and faAnyFile, 63, is the sum of the six attributes
  // before it.
  std::int32_t value;
};

// Modes, flags, type codes and answers the built-ins take and give; block code writes them as
// "__" + name.
constexpr NamedConstant kConstants[] = {
    // file modes
    {"fmCreate", 65535},
    {"fmOpenRead", 0},
    {"fmOpenWrite", 1},
    {"fmOpenReadWrite", 2},
    {"fmShareCompat", 0},
    {"fmShareExclusive", 16},
    {"fmShareDenyWrite", 32},
    {"fmShareDenyRead", 48},
    {"fmShareDenyNone", 64},
    // file search flags
    {"gfRecursiveSearch", 1},
    {"gfFullName", 2},
    {"gfAppend", 4},
    {"gfSort", 8},
    {"gfDirectories", 16},
    {"gfUTF8", 32},
    // file attributes
    {"faReadOnly", 1},
    {"faHidden", 2},
    {"faSysFile", 4},
    {"faVolumeID", 8},
    {"faDirectory", 16},
    {"faArchive", 32},
    {"faAnyFile", 63},
    // model script options
    {"msoDontQuoteIdents", 1},
    {"msoIncludeDescriptions", 2},
    // seek origins
    {"soFromBeginning", 0},
    {"soFromCurrent", 1},
    {"soFromEnd", 2},
    // CSV options
    {"csvEmptyStringAsNull", 1},
    // save modes
    {"stfOverwrite", 0},
    {"stfAppend", 1},
    // replace flags
    {"rfReplaceAll", 1},
    {"rfIgnoreCase", 2},
    {"rfRegExp", 3},
    // registry roots
    {"HKEY_CLASSES_ROOT", static_cast<std::int32_t>(0x80000000u)},
    {"HKEY_CURRENT_USER", static_cast<std::int32_t>(0x80000001u)},
    {"HKEY_LOCAL_MACHINE", static_cast<std::int32_t>(0x80000002u)},
    {"HKEY_USERS", static_cast<std::int32_t>(0x80000003u)},
    {"HKEY_CURRENT_CONFIG", static_cast<std::int32_t>(0x80000005u)},
    // HTTP session states
    {"httpReady", 0},
    {"httpNotConnected", 1},
    {"httpConnected", 2},
    {"httpDnsLookup", 3},
    {"httpDnsLookupDone", 4},
    {"httpWaitingHeader", 5},
    {"httpWaitingBody", 6},
    {"httpAborting", 7},
    // POP3 session states
    {"pop3Ready", 0},
    {"pop3DnsLookup", 1},
    {"pop3Connecting", 2},
    {"pop3Connected", 3},
    {"pop3InternalReady", 4},
    {"pop3WaitingBanner", 5},
    {"pop3WaitingResponse", 6},
    {"pop3Abort", 7},
    // cast types
    {"typeInteger", 1},
    {"typeDouble", 2},
    {"typeString", 3},
    {"typeTimestamp", 4},
    {"typeDate", 5},
    {"typeTime", 6},
    {"typeInt64", 7},
    // dataset export types
    {"etXLS", 0},
    {"etTXT", 1},
    {"etCSV", 2},
    {"etDIF", 3},
    {"etSYLK", 4},
    {"etHTML", 5},
    {"etXML", 6},
    {"etDBF", 7},
    {"etXMLSpreadSheet", 8},
    {"etJSON", 9},
    {"etXLSX", 10},
    // report export types
    {"erPDF", 0},
    {"erTXT", 1},
    {"erCSV", 2},
    {"erHTML", 3},
    {"erXLS", 4},
    {"erXML_XLS", 5},
    {"erRTF", 6},
    {"erBMP", 7},
    {"erJPEG", 8},
    {"erTIFF", 9},
    {"erGIF", 10},
    // dialog results
    {"mrNone", 0},
    {"mrOk", 1},
    {"mrCancel", 2},
    {"mrAbort", 3},
    {"mrRetry", 4},
    {"mrIgnore", 5},
    {"mrYes", 6},
    {"mrNo", 7},
    {"mrAll", 8},
    {"mrNoToAll", 9},
    {"mrYesToAll", 10},
    // dialog types
    {"mtWarning", 0},
    {"mtError", 1},
    {"mtInformation", 2},
    {"mtConfirmation", 3},
    {"mtCustom", 4},
    // dialog buttons (bits)
    {"mbYes", 1},
    {"mbNo", 2},
    {"mbOK", 4},
    {"mbCancel", 8},
    {"mbAbort", 16},
    {"mbRetry", 32},
    {"mbIgnore", 64},
    {"mbAll", 128},
    {"mbNoToAll", 256},
    {"mbYesToAll", 512},
    {"mbHelp", 1024},
    // connection types
    {"ctODBC", 0},
    {"ctInterBase", 1},
    {"ctFirebird", 2},
    // locate options (bits)
    {"loCaseSensitive", 1},
    {"loPartialKey", 2},
    // server versions
    {"svUnknown", 0},
    {"svIB5x", 1},
    {"svIB61", 2},
    {"svIB65", 3},
    {"svFB10", 4},
    {"svFB15", 5},
    {"svYA10", 6},
    {"svIB70", 7},
    {"svIB71", 8},
    {"svFB20", 9},
    {"svIB75", 10},
    {"svIB2007", 11},
    {"svFB21", 12},
    {"svFB25", 13},
    {"svFB30", 15},
    {"svIB2009", 14},
    {"svFB40", 16},
    // database object kinds
    {"dboUnknown", 0},
    {"dboDomain", 1},
    {"dboTable", 2},
    {"dboProcedure", 3},
    {"dboGenerator", 4},
    {"dboTrigger", 5},
    {"dboView", 6},
    {"dboFunction", 7},
    {"dboException", 8},
    {"dboRole", 9},
    {"dboIndex", 10},
    {"dboField", 11},
    {"dboDatabase", 12},
    {"dboPackage", 13},
    {"dboSQLQuery", 14},
    {"dboSQLScript", 15},
    {"dboPackageBody", 17},
    {"dboUDF", 19},
    {"dboCollation", 20},
    // completion item kinds
    {"cciSeparator", -1},
    {"cciDomain", 1},
    {"cciTable", 2},
    {"cciProcedure", 4},
    {"cciGenerator", 6},
    {"cciTrigger", 5},
    {"cciView", 3},
    {"cciFunction", 100},
    {"cciException", 7},
    {"cciRole", 21},
    {"cciIndex", 10},
    {"cciField", 9},
    {"cciPackage", 101},
    {"cciUDF", 8},
    {"cciSQLKeyword", 200},
    {"cciTableField", 201},
    {"cciViewField", 202},
    {"cciPSQLParam", 203},
    {"cciPSQLParamIn", 205},
    {"cciPSQLParamOut", 206},
    {"cciPSQLVariable", 207},
    {"cciUserKeyword", 208},
    {"cciBlockFunction", 209},
    {"cciBlockConstant", 210},
    {"cciPSQLCursor", 211},
    // archive types
    {"atZip", 1},
    {"atGZip", 2},
    {"atBZip", 3},
    {"atTar", 4},
    {"atLha", 5},
    {"atCab", 6},
    {"atBlackHole", 7},
    {"atJar", 8},
    // import types
    {"impText", 1},
    {"impClipboard", 2},
    {"impExcel", 3},
    {"impLotus123", 4},
    {"impQuattroPro", 5},
    {"impOpenOffice", 6},
    {"impParadox", 7},
    {"impDBase", 8},
    {"impAccess", 9},
    {"impAdvantage", 11},
    {"impDBISAM", 12},
    {"impClarion", 13},
    {"impHTML", 14},
    {"impXML", 15},
    {"impWAB", 16},
    {"impVCalendar", 17},
    // string encodings
    {"seANSI", 0},
    {"seUTF8", 1},
    // file encodings
    {"feAUTO", 0},
    {"feANSI", 1},
    {"feUTF8", 2},
    {"feUTF8_BOM", 3},
    {"feUTF16", 4},
    {"feUTF16_BOM", 5},
    // trigger targets
    {"trgtRelation", 0},
    {"trgtDatabase", 1},
    {"trgtMetadata", 2},
    // FTP data directions
    {"ftpGetData", 1},
    {"ftpPutData", 2},
    // JSON (plain names)
    {"jsonIgnoreCase", 8},
    {"jsonSearchByName", 1},
    {"jsonSearchByIndex", 2},
    {"jsonIgnoreCase", 8},
    {"jsonObject", 1},
    {"jsonArray", 2},
    {"jsonElement", 3},
    // comparison sides
    {"dbcMasterDB", 1},
    {"dbcTargetDB", 2},
};

// The JSON built-ins' constants, also reachable as "@Json." + name.
constexpr NamedConstant kJsonConstants[] = {
    {"SEARCH_IGNORE_CASE", 8}, {"SEARCH_BY_NAME", 1}, {"SEARCH_BY_INDEX", 2},
    {"TYPE_OBJECT", 1},        {"TYPE_ARRAY", 2},     {"TYPE_ELEMENT", 3},
};

}  // namespace

void RegisterBlockConstants(TQVSBlockConstants& constants) {
  // These numbers also stand in the general table under plain names, for example TYPE_ARRAY and
  // jsonArray, both 2. The two tables aren't linked, so a changed value has to be changed in both.
  for (const NamedConstant& constant : kJsonConstants) {
    // The view is turned into a string first so that it can be joined to the prefix; TYPE_ARRAY is
    // added as "@Json.TYPE_ARRAY" with the value 2.
    constants.Add("@Json." + std::string(constant.name), Variant(constant.value));
  }
  // Names go in exactly as the table spells them, without the "__" of block code: the entry is
  // "fmCreate", not "__fmCreate".
  for (const NamedConstant& constant : kConstants) {
    constants.Add(constant.name, Variant(constant.value));
  }
}

}  // namespace qvs
