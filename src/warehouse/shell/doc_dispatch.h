#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace warehouse {

// What the dispatch sets on the window it opened.
enum class TDispatchSets {
  kNothing,
  kDocumentID,     // the document window is positioned on the document
  kAccountPeriod,  // the account entries report: period and account
};

// One document type of the dispatch: the window class that opens it and that window's caption.
struct TDocWindow {
  int doc_type;
  std::string_view class_name;  // empty: nothing is opened (type 22)
  std::string_view caption;
  TDispatchSets sets;
};

inline constexpr int kFirstDispatchType = 1;
inline constexpr int kLastDispatchType = 70;

// The window of a document type; nothing outside 1..70.
std::optional<TDocWindow> DocWindowOf(int doc_type);
// Every type of the dispatch, in type order.
std::span<const TDocWindow> DocWindows();

}  // namespace warehouse
