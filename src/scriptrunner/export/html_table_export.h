#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/text/string_list.h"
#include "scriptrunner/export/export_base.h"
#include "scriptrunner/export/html_template.h"

namespace qvs {

class ExportFile;

enum class TUsingCSS { usInternal, usExternal };

struct TTableOptions {
  int border = 1;
  int cell_padding = 4;
  int cell_spacing = 1;
};

// The exported columns as an HTML page with one table, coloured by a style sheet from one of the
// colour templates; with `max_records` above 0 split into numbered pages.
class TVHTMLExport : public TVExport {
 public:
  TVHTMLExport();

  TUsingCSS using_css = TUsingCSS::usInternal;
  std::string css_file_name;  // empty: the page's name with ".css"
  TTableOptions table_options;
  THTMLColors colors;
  base::StringList columns_align;  // "display name=L|R|C" lines
  int max_records = 0;             // rows per page; 0: one page
  // Declared in a META line when not empty; a charset other than UTF-8 is also what the page's
  // bytes are converted to.
  std::string charset;

  THTMLTemplate html_template() const { return template_; }
  // Copies the template's colours and font unless it is already the current one.
  void SetHTMLTemplate(THTMLTemplate value);

  // Data, captions and the title with & < > " as entities, so that no value can change the page.
  static std::string EncodeText(std::string_view text);

  bool Execute() override;

 private:
  class Page;

  std::string CellText(const data::Field& field) const;
  std::vector<int> Alignments() const;
  std::string PageFileName(int page) const;
  std::unique_ptr<Page> BeginPage(int number, const std::vector<std::string>& style_sheet);

  THTMLTemplate template_ = THTMLTemplate::htCustom;
};

}  // namespace qvs
