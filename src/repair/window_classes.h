#pragma once

// The class names of the repair desk's windows and dialogs: their stored layouts and settings (S_BLOCKYAML,
// the Menu node, the dispatch) are keyed by these exact strings, so each is written once.
namespace repair::window_class {

inline constexpr char kTdlgCancelRepair[] = "TdlgCancelRepair";
inline constexpr char kTdlgIncRepair[] = "TdlgIncRepair";
inline constexpr char kTdlgReport[] = "TdlgReport";
inline constexpr char kTdlgSearchRepared[] = "TdlgSearchRepared";
inline constexpr char kTdlgSubmitRepair[] = "TdlgSubmitRepair";
inline constexpr char kTfrmRepair[] = "TfrmRepair";

}  // namespace repair::window_class
