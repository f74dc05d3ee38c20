#pragma once

// The class names of the cash desk's windows and dialogs: their stored layouts and settings (S_BLOCKYAML,
// the Menu node, the dispatch) are keyed by these exact strings, so each is written once.
namespace cashdesk::window_class {

inline constexpr char kTdlgAddTimeBonus[] = "TdlgAddTimeBonus";
inline constexpr char kTdlgBirthdays[] = "TdlgBirthdays";
inline constexpr char kTdlgBonusCalcs[] = "TdlgBonusCalcs";
inline constexpr char kTdlgCashReport[] = "TdlgCashReport";
inline constexpr char kTdlgChecksHistory[] = "TdlgChecksHistory";
inline constexpr char kTdlgCorrectBarcode[] = "TdlgCorrectBarcode";
inline constexpr char kTdlgECRCash[] = "TdlgECRCash";
inline constexpr char kTdlgShowCheck[] = "TdlgShowCheck";
inline constexpr char kTfrmCashdesk[] = "TfrmCashdesk";
inline constexpr char kTfrmTimeAcc[] = "TfrmTimeAcc";
inline constexpr char kTfrmVetService[] = "TfrmVetService";

}  // namespace cashdesk::window_class
