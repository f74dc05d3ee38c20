#pragma once

#include <functional>

#include "report/prepared.h"

class QPrinter;
class QWidget;

namespace report {

// Lets the user choose the printer and pages; false when cancelled. The programs show the print
// dialog; tests point the printer at a PDF file instead.
using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;

// The print dialog.
bool ChoosePrinterInDialog(QPrinter& printer, QWidget* parent);

// Prints the pages in the printer's page range (all when none is set) at their own paper size,
// the page's top-left corner on the paper's. Raises ReportError when the printer cannot start.
void PrintReport(const PreparedReport& report, QPrinter& printer);

}  // namespace report
