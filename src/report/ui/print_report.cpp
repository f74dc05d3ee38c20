/*
 * Prints by first letting a dialog set up the QPrinter and then, for the pages in its range,
 * setting the paper, starting the page and painting it, with one painter serving the whole job.
 */
#include "report/ui/print_report.h"

#include <algorithm>

#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "report/render.h"
#include "report/report_value.h"

namespace report {
namespace {

// Paper sizes are given upright; a wide page is the same paper turned.
QPageSize PaperOf(const PreparedPage& page) {
  // A 297 x 210 mm page gives 210 x 297 here; PrintReport then sets landscape to turn it.
  return QPageSize(QSizeF(std::min(page.width, page.height), std::max(page.width, page.height)),
                   QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

bool InRange(const QPrinter& printer, std::size_t index) {
  const QPageRanges ranges = printer.pageRanges();
  // Printer ranges count from 1, so index 0 is looked up as page 1.
  return ranges.isEmpty() || ranges.contains(static_cast<int>(index + 1));
}

}  // namespace

bool ChoosePrinterInDialog(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  return dialog.exec() == QDialog::Accepted;
}

void PrintReport(const PreparedReport& report, QPrinter& printer) {
  // The page's coordinates are the paper's: no printer margins added on top of the template's.
  printer.setFullPage(true);
  bool first = true;
  QPainter painter;
  for (std::size_t i = 0; i < report.pages.size(); ++i) {
    if (!InRange(printer, i)) {
      continue;
    }
    const PreparedPage& page = report.pages[i];
    // Size and orientation must be set before begin() or newPage(), since they apply to the page
    // being started.
    printer.setPageSize(PaperOf(page));
    printer.setPageOrientation(page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (first) {
      if (!painter.begin(&printer)) {
        throw ReportError("the printer cannot start printing");
      }
      first = false;
    } else if (!printer.newPage()) {
      throw ReportError("the printer cannot start a new page");
    }
    // Dots per inch become dots per millimetre: 600 / 25.4 is about 23.6.
    PaintPage(painter, page, printer.resolution() / 25.4);
  }
  // With no page in range the painter never began, so there is nothing to end.
  if (!first && !painter.end()) {
    throw ReportError("the printer cannot finish printing");
  }
}

}  // namespace report
