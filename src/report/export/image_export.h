#pragma once

#include <filesystem>

#include "report/prepared.h"

namespace report {

enum class ImageFormat { kBmp, kJpeg, kTiff, kGif };

struct ImageSettings {
  bool crop = false;        // the white margins of every page cut off
  bool monochrome = false;  // black and white
  int jpeg_quality = 90;    // 0 .. 100
  int dpi = 96;
};

// Every page, one under the other, as one picture. Needs a QGuiApplication.
void WriteReportImage(const PreparedReport& report, const std::filesystem::path& file, ImageFormat format,
                      const ImageSettings& settings = {});

}  // namespace report
