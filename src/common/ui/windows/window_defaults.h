#pragma once

namespace common {

class TAppSettings;
class TfrmParentBase;

// Adds the default layout of a window to the generated configuration: a node under its class name
// (replacing an earlier one) with Title, Readonly, what the kind of window adds, each grid over an SQL
// dataset (opened when it is closed) with its visible fields, and the docked panels of pnlMain as
// "Aligns" (the last panel decides). Shown columns are at least as wide as their titles at the desk's
// title font size, which the generating run does not draw with.
void AddWindowDefaults(TAppSettings& settings, const TfrmParentBase& window, int title_points);

}  // namespace common
