#pragma once

// The class names of the bar's windows and dialogs: their stored layouts and settings (S_BLOCKYAML,
// the Menu node, the dispatch) are keyed by these exact strings, so each is written once.
namespace bar::window_class {

inline constexpr char kTdlgBarDailyReport[] = "TdlgBarDailyReport";
inline constexpr char kTdlgCalc[] = "TdlgCalc";
inline constexpr char kTdlgCloseOrder[] = "TdlgCloseOrder";
inline constexpr char kTdlgContainers[] = "TdlgContainers";
inline constexpr char kTdlgMakeDiscount[] = "TdlgMakeDiscount";
inline constexpr char kTdlgSelTovarTouch[] = "TdlgSelTovarTouch";
inline constexpr char kTfrmBar[] = "TfrmBar";
inline constexpr char kTfrmInventory[] = "TfrmInventory";
inline constexpr char kTfrmTouchBar[] = "TfrmTouchBar";

}  // namespace bar::window_class
