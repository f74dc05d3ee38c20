/*
 * Holds the class-name strings shared by the code that builds windows and the code that looks up
 * their settings, as plain constants with no logic.
 */
#pragma once

// The class names of the shared windows and dialogs: their stored layouts and settings (S_BLOCKYAML,
// the Menu node, the dispatch) are keyed by these exact strings, so each is written once.
namespace common::window_class {

// Each constant is named k plus its exact string, and the list is kept in alphabetical order.
// Being char arrays, they must be compared as text, through std::string or std::string_view: ==
// between two arrays compares addresses.
inline constexpr char kTdlgAddCAgent[] = "TdlgAddCAgent";
inline constexpr char kTdlgAddGroup[] = "TdlgAddGroup";
inline constexpr char kTdlgAddTag[] = "TdlgAddTag";
inline constexpr char kTdlgAddTovar[] = "TdlgAddTovar";
inline constexpr char kTdlgCodesList[] = "TdlgCodesList";
inline constexpr char kTdlgCorPeriod[] = "TdlgCorPeriod";
inline constexpr char kTdlgCorrectClosedDoc[] = "TdlgCorrectClosedDoc";
inline constexpr char kTdlgDocHistory[] = "TdlgDocHistory";
inline constexpr char kTdlgDocsList[] = "TdlgDocsList";
inline constexpr char kTdlgFirstStart[] = "TdlgFirstStart";
inline constexpr char kTdlgGroupList[] = "TdlgGroupList";
inline constexpr char kTdlgGuaranty[] = "TdlgGuaranty";
inline constexpr char kTdlgImportSettings[] = "TdlgImportSettings";
// Changing the text of a constant changes the key: a layout stored under the old string would no
// longer be found, and the window would open with its built-in one.
inline constexpr char kTdlgLogin[] = "TdlgLogin";
inline constexpr char kTdlgMagentoOptions[] = "TdlgMagentoOptions";
// TfrmParentBase::ColumnChooser finds this dialog by its C++ type, not by this string.
inline constexpr char kTdlgMngColumns[] = "TdlgMngColumns";
inline constexpr char kTdlgPassCash[] = "TdlgPassCash";
inline constexpr char kTdlgPayment[] = "TdlgPayment";
inline constexpr char kTdlgRestSerial[] = "TdlgRestSerial";
inline constexpr char kTdlgSelAccount[] = "TdlgSelAccount";
inline constexpr char kTdlgSelCAgent[] = "TdlgSelCAgent";
inline constexpr char kTdlgSelConvert[] = "TdlgSelConvert";
inline constexpr char kTdlgSelOneGroup[] = "TdlgSelOneGroup";
inline constexpr char kTdlgSelOptions[] = "TdlgSelOptions";
inline constexpr char kTdlgSelReport[] = "TdlgSelReport";
inline constexpr char kTdlgSelTag[] = "TdlgSelTag";
inline constexpr char kTdlgSelTovar[] = "TdlgSelTovar";
inline constexpr char kTdlgSendMail[] = "TdlgSendMail";
inline constexpr char kTdlgTagValues[] = "TdlgTagValues";
inline constexpr char kTdlgTakeMoney[] = "TdlgTakeMoney";
inline constexpr char kTdlgTovarHistory[] = "TdlgTovarHistory";
inline constexpr char kTdlgTovarSelection[] = "TdlgTovarSelection";
inline constexpr char kTdlgValuesList[] = "TdlgValuesList";
inline constexpr char kTfrmDIMove[] = "TfrmDIMove";
inline constexpr char kTfrmDIOff[] = "TfrmDIOff";
inline constexpr char kTfrmDIOrders[] = "TfrmDIOrders";
inline constexpr char kTfrmDIPrices[] = "TfrmDIPrices";
// This name is also the beginning of the next one, so a lookup has to match the whole string; a
// prefix test would take TfrmDIReturnG for TfrmDIReturn. The same holds for the TfrmDOReturn pair.
inline constexpr char kTfrmDIReturn[] = "TfrmDIReturn";
inline constexpr char kTfrmDIReturnG[] = "TfrmDIReturnG";
inline constexpr char kTfrmDIRevision[] = "TfrmDIRevision";
inline constexpr char kTfrmDOBill[] = "TfrmDOBill";
inline constexpr char kTfrmDOCheck[] = "TfrmDOCheck";
inline constexpr char kTfrmDODelivery[] = "TfrmDODelivery";
inline constexpr char kTfrmDOOrders[] = "TfrmDOOrders";
inline constexpr char kTfrmDOReturn[] = "TfrmDOReturn";
inline constexpr char kTfrmDOReturnG[] = "TfrmDOReturnG";

}  // namespace common::window_class
