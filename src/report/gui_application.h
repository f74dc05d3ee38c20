#pragma once

namespace report {

// Text measuring, PDF and pictures need a QGuiApplication. A program that has none (a console
// program) gets one here on the offscreen platform, so that no display is needed; it lives until the
// program ends. Call on the thread that does the program's Qt work (a console program's script
// thread), always the same one.
void EnsureGuiApplication();

}  // namespace report
