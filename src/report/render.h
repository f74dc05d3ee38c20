#pragma once

#include <QImage>
#include <filesystem>
#include <string>

#include "report/prepared.h"

class QPainter;

namespace report {

// Draws one page with `pixels_per_mm` device pixels per millimetre.
void PaintPage(QPainter& painter, const PreparedPage& page, double pixels_per_mm);

// Writes every page to a PDF file; fonts are embedded. The subject goes into the document's
// metadata when given. Needs a QGuiApplication.
void WritePdf(const PreparedReport& report, const std::filesystem::path& file, const std::string& title = {},
              const std::string& subject = {});

// One page as an image on white at `dpi` dots per inch.
QImage RenderPageImage(const PreparedPage& page, int dpi);

}  // namespace report
