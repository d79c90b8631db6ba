// The built-in PDF printer's figures, for machines without a print queue.
#pragma once

#include <string>

// The printer used when no print queue exists: A4 at 600 pixels per inch, 4960 × 7016 pixels,
// with unprintable strips of 50 pixels on every side, writing each job to a new PDF file in a
// folder (named after the job; an existing file is never overwritten). Its paper can be A3,
// A4, A5, B4 and B5 (the Japanese sizes), Letter or Legal, portrait or landscape; the strips
// stay 50 pixels.
struct TEmbeddedPdfMetrics {
    static constexpr int kPixelsPerInch = 600;
    static constexpr int kPaperWidth = 4960;
    static constexpr int kPaperHeight = 7016;
    static constexpr int kStrip = 50;
};
// The name of a job's PDF file before ".pdf": the job's name without the extension of the text
// it prints ("a.txt" gives "a", "notes.tar.gz" "notes.tar"); a name that is all extension
// (".profile") or has none stays whole.
std::string PdfFileStem(const std::string& jobName);
