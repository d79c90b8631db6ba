// A style that a face lacks, drawn from its regular outlines alike on screen and in print: bold
// as outlines filled and stroked this share of the em wide, italic slanted by this much of the
// height above the baseline.
#pragma once

constexpr double kSyntheticBoldStrokeEms = 1.0 / 30.0;
constexpr double kSyntheticItalicSlant = 0.2;
