// Figures of the demo window that its designed part and its tools share: pixels at 96 pixels
// per inch, and the zoom steps of the preview.
#pragma once

namespace window_metrics {

constexpr int kToolPanelHeight = 54;
constexpr int kDesignedClientWidth = 608;
constexpr int kDesignedClientHeight = 310;

// Zoom in steps of 10 percent within the component's Ratio range.
constexpr int kRatioStepPercent = 10;

} // namespace window_metrics
