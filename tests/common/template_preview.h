#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>
#include <utility>
#include <variant>

#include "common/ui/reports/report_choice_dialog.h"
#include "fb/value.h"
#include "report/ui/preview_window.h"

namespace common {

// A preview as staff make it: the template picked by name from the choice the program offers, and
// the text of the pages it prints. The object outlives the program's use of both answers.
class TemplatePreview {
 public:
  explicit TemplatePreview(std::string chosen) : chosen_(std::move(chosen)) {}

  // The modal runner that answers the template choice, noting every template offered.
  std::function<bool(QDialog&)> Chooser() {
    return [this](QDialog& dialog) {
      auto* choice = dynamic_cast<TdlgSelReport*>(&dialog);
      if (choice == nullptr) {
        return false;
      }
      auto& list = choice->fdsReportList();
      for (list.First(); !list.Eof(); list.Next()) {
        offered << QString::fromStdString(list.FieldByName("R_NAME").AsString());
      }
      return list.Locate("R_NAME", fb::Value(chosen_));
    };
  }
  // The preview shower that keeps the printed text, a line a text item.
  std::function<void(report::PreviewWindow&)> Shower() {
    return [this](report::PreviewWindow& preview) {
      for (const report::PreparedPage& page : preview.Report().pages) {
        for (const auto& item : page.items) {
          if (const auto* line = std::get_if<report::TextItem>(&item)) {
            printed += line->text + "\n";
          }
        }
      }
    };
  }

  QStringList offered;
  std::string printed;

 private:
  std::string chosen_;
};

}  // namespace common
