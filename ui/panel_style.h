#pragma once

#include <wx/colour.h>

// Colours and sizes of the panel's drawing; tile geometry is TileStore's.
namespace PanelStyle {
inline const wxColour Background(32, 32, 32);
inline const wxColour TileColour(96, 96, 96);
inline const wxColour SelectedTileColour(160, 160, 160);
inline const wxColour LabelColour(255, 255, 255);
inline const wxColour BarColour(0, 102, 153);
// The mark of a camera whose page cannot be reached from here.
inline const wxColour ProblemMarkColour(255, 176, 0);
inline const wxColour ProblemMarkSign(32, 32, 32);

constexpr int PanelWidth = 230;
constexpr int PanelInitialHeight = 100;
constexpr double CornerRadius = 5.0;
constexpr int LabelInset = 10;
constexpr int BarPadding = 10;   // bar height beyond the buttons
constexpr int ButtonTopInset = 5;
constexpr int ButtonSideInset = 4;
constexpr int ButtonGap = 4;
constexpr int ProblemMarkSize = 16; // the side of its triangle
constexpr int ProblemMarkInset = 5;  // from the tile's top and right edges
} // namespace PanelStyle
