#pragma once

#include <QDialog>
#include <QRectF>
#include <functional>
#include <optional>

#include "report/prepared.h"

class QLabel;
class QLineEdit;
class QScrollArea;

namespace report {

class PagesCanvas;

// The preview of a prepared report: pages one under the other, zoom, page navigation, text search,
// and print and export through the owner's handlers.
class PreviewWindow : public QDialog {
  Q_OBJECT

 public:
  PreviewWindow(PreparedReport report, const QString& title, QWidget* parent = nullptr);
  ~PreviewWindow() override;

  void SetPrintHandler(std::function<void(const PreparedReport&)> handler) { print_ = std::move(handler); }
  void SetExportHandler(std::function<void(const PreparedReport&)> handler) { export_ = std::move(handler); }

  const PreparedReport& Report() const { return report_; }
  int PageCount() const { return static_cast<int>(report_.pages.size()); }
  // 0-based page at the top of the view.
  int CurrentPage() const;
  void GoToPage(int index);
  double Zoom() const;
  void SetZoom(double zoom);
  void FitWidth();
  // Finds the next text line holding `text` (case-insensitive) after the last match, wrapping
  // around; shows and marks it. False when no line holds it.
  bool FindNext(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildToolBar();
  void UpdatePageLabel();

  PreparedReport report_;
  PagesCanvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* page_label_ = nullptr;
  QLineEdit* find_edit_ = nullptr;
  std::function<void(const PreparedReport&)> print_;
  std::function<void(const PreparedReport&)> export_;
  // Position of the last match: page and item index.
  std::optional<std::pair<std::size_t, std::size_t>> last_match_;
};

}  // namespace report
