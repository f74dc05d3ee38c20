/*
 * Draws the pages, stacks them on one white sheet and writes that as BMP, JPEG, TIFF or GIF.
 * Compose renders, crops and checks the size; WriteReportImage then passes the sheet to Qt's
 * writer, or to WriteGif for the format Qt cannot write. Either way the picture goes to a
 * temporary path first, and Commit is the last step, so an error on the way skips it.
 */
#include "report/export/image_export.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <vector>

#include "base/files/replacing_file.h"
#include "report/render.h"
#include "report/report_value.h"

namespace report {
namespace {

// A picture larger than this (about 800 MB in memory) is refused rather than allocated.
constexpr qint64 kMaxPixels = 200'000'000;
// JPEG and GIF store sides in 16 bits.
constexpr qint64 kMaxShortSide = 65'535;

// The smallest rectangle holding every pixel that is not white; the whole image when it is blank.
QRect ContentRect(const QImage& image) {
  // The bounds start inside out, so the first pixel that is not white sets all four; right stays
  // -1 if there is none.
  int left = image.width();
  int right = -1;
  int top = image.height();
  int bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    // Reads four bytes a pixel, so the image must be in a 32-bit format.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // The mask drops the alpha byte, leaving only the colour to compare.
      if ((line[x] & 0xFFFFFF) != 0xFFFFFF) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  // A QRect made of two points includes both: from 2 to 5 is four pixels wide.
  return right < 0 ? image.rect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage Compose(const PreparedReport& report, ImageFormat format, const ImageSettings& settings) {
  std::vector<QImage> pages;
  // Together with the minimum height of 1 below, this gives a report without pages a sheet of one
  // white pixel.
  qint64 width = 1;
  qint64 height = 0;
  for (const PreparedPage& page : report.pages) {
    QImage image = RenderPageImage(page, settings.dpi);
    if (settings.crop) {
      // Each page is cropped by itself, so pages may end up with different widths; the widest sets
      // the sheet's width and all start at its left edge.
      image = image.copy(ContentRect(image));
    }
    width = std::max<qint64>(width, image.width());
    height += image.height();
    pages.push_back(std::move(image));
  }
  const bool short_sides = format == ImageFormat::kJpeg || format == ImageFormat::kGif;
  // Computed in 64 bits and checked before the sides are narrowed to int and the sheet is
  // allocated. With pages of 2480 by 3508 pixels, 22 fit under the pixel limit (191 million), but
  // JPEG and GIF stop at 18, as 19 would be 66,652 pixels high.
  if (width * std::max<qint64>(height, 1) > kMaxPixels ||
      (short_sides && (height > kMaxShortSide || width > kMaxShortSide))) {
    throw ReportError("the report is too large for one picture");
  }
  QImage sheet(static_cast<int>(width), static_cast<int>(std::max<qint64>(height, 1)), QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  int top = 0;
  for (const QImage& page : pages) {
    painter.drawImage(0, top, page);
    top += page.height();
  }
  // The painter must let go of the sheet before it is converted or returned.
  painter.end();
  // The threshold makes each pixel plain black or white instead of scattering dots for shades,
  // which keeps text edges clean.
  return settings.monochrome ? sheet.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither) : sheet;
}

// Serves the error paths, where an exception is already on its way and the result of closing has
// no use.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};

// Qt reads GIF but does not write it; the GIF library does, from at most 256 colours.
void WriteGif(const QImage& image, const std::filesystem::path& file) {
  const QImage indexed = image.format() == QImage::Format_Mono
                             ? image.convertToFormat(QImage::Format_Indexed8)
                             : image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  QList<QRgb> table = indexed.colorTable();
  // A GIF colour table has a power of two as its size. An image with 200 colours gets 8 bits and
  // 256 entries, the last 56 filled with white; one or two colours get 1 bit.
  int bits = 1;
  while ((1 << bits) < table.size()) {
    ++bits;
  }
  table.resize(1 << bits, qRgb(255, 255, 255));
  std::vector<GifColorType> colors;
  for (const QRgb rgb : table) {
    colors.push_back({static_cast<GifByteType>(qRed(rgb)), static_cast<GifByteType>(qGreen(rgb)),
                      static_cast<GifByteType>(qBlue(rgb))});
  }
  base::ReplacingFile output(file);
  int error = 0;
  // The library would create the file readable by its owner only; opened here it gets the mode every
  // other export gets (0666 less the umask). The GIF handle owns the descriptor.
  ::unlink(output.TemporaryPath().c_str());
  // O_EXCL refuses an existing name, hence the unlink before it. If opening fails, the GIF handle
  // stays null and the error is raised further down.
  const int fd = ::open(output.TemporaryPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  std::unique_ptr<GifFileType, GifCloser> gif(fd < 0 ? nullptr : EGifOpenFileHandle(fd, &error));
  if (fd >= 0 && !gif) {
    ::close(fd);
  }
  std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> map(
      GifMakeMapObject(static_cast<int>(colors.size()), colors.data()), &GifFreeMapObject);
  const auto failed = [&] { return ReportError("cannot write GIF picture '" + file.string() + "'"); };
  // The tests run in order, so the library is called only with both handles present, and the
  // screen is described before the image. The null colour map makes the image use the screen's.
  if (!gif || !map ||
      EGifPutScreenDesc(gif.get(), indexed.width(), indexed.height(), bits, 0, map.get()) != GIF_OK ||
      EGifPutImageDesc(gif.get(), 0, 0, indexed.width(), indexed.height(), false, nullptr) != GIF_OK) {
    throw failed();
  }
  for (int y = 0; y < indexed.height(); ++y) {
    // Each row's address is fetched anew because QImage pads rows to a multiple of four bytes, so
    // they need not follow one another directly.
    if (EGifPutLine(gif.get(), const_cast<GifPixelType*>(indexed.constScanLine(y)), indexed.width()) !=
        GIF_OK) {
      throw failed();
    }
  }
  // Released first so that GifCloser does not close it a second time. Closing writes the end of
  // the file, so its result has to be known before Commit.
  GifFileType* closing = gif.release();
  if (EGifCloseFile(closing, &error) != GIF_OK) {
    throw failed();
  }
  output.Commit();
}

}  // namespace

void WriteReportImage(const PreparedReport& report, const std::filesystem::path& file, ImageFormat format,
                      const ImageSettings& settings) {
  // Composed before an output file is opened, so a report that is too large fails without touching
  // the disk.
  const QImage image = Compose(report, format, settings);
  if (format == ImageFormat::kGif) {
    return WriteGif(image, file);
  }
  const char* name = format == ImageFormat::kBmp ? "BMP" : format == ImageFormat::kJpeg ? "JPEG" : "TIFF";
  base::ReplacingFile output(file);
  // The format is named outright, so it does not depend on how the temporary file is called.
  QImageWriter writer(QString::fromStdString(output.TemporaryPath().string()), name);
  if (format == ImageFormat::kJpeg) {
    // Qt takes 0 to 100, and -1 as its own default; clamping turns a negative setting into 0, the
    // smallest file.
    writer.setQuality(std::clamp(settings.jpeg_quality, 0, 100));
  }
  if (!writer.write(image)) {
    throw ReportError("cannot write " + std::string(name) + " picture '" + file.string() +
                      "': " + writer.errorString().toStdString());
  }
  output.Commit();
}

}  // namespace report
