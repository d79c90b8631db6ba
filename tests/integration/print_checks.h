// Checks of a printed PDF against the preview that printed it, read back with poppler's
// pdfinfo and pdftotext: one PDF page per sheet, each holding the rows of its pages, with the
// rows, page labels and the header where the sheet recording puts them.
//
// Positions: the recording is in printer pixels from the printable area's top left corner;
// the PDF in points (1/72 inch) from the paper's top left corner.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/qt/QtPrinterSelection.h"
#include "preview/PrevBox.h"
#include "tests/support/PdfTools.h"
#include "tests/support/Probe.h"

namespace print_checks {

using pdf_tools::PdfWord;
using pdf_tools::PdfWords;

inline int PdfPageCount(const std::string& pdf)
{
    bool isNumber = false;
    const int pages = pdf_tools::PdfInfoField(pdf, "Pages").trimmed().toInt(&isNumber);
    return isNumber ? pages : -1;
}

inline std::string PdfTitle(const std::string& pdf)
{
    return pdf_tools::PdfInfoField(pdf, "Title").toStdString();
}

// A PDF file's bytes with the moment it was made (the information dictionary's creation date)
// blanked: the one thing two jobs of one text may differ in.
inline QByteArray PdfBytesWithoutCreationDate(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    QByteArray bytes = file.readAll();
    const QByteArray blanked = "/CreationDate (D:YYYYMMDDHHMMSSZ)";
    const qsizetype at = bytes.indexOf("/CreationDate (D:");
    if (at >= 0) {
        bytes.replace(at, blanked.size(), blanked);
    }
    return bytes;
}

inline QString WithoutSpaces(QString text)
{
    text.remove(QRegularExpression(R"(\s)"));
    return text;
}

// A recorded text in UTF-8, from the code page its font reads it in.
inline QString Decoded(const AnsiString& text, TCodePage codePage)
{
    return QString::fromStdString(codePage == TCodePage::cpUtf8 ? text : Cp932ToUtf8(text));
}

// The first whitespace-separated word of a recorded text, decoded.
inline QString FirstWord(const AnsiString& text, TCodePage codePage = TCodePage::cp932)
{
    const QStringList parts = Decoded(text, codePage).split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.front();
}

// Every sheet of `box` is page i of `pdf`, holding each of its pages' first and last rows,
// and every text the sheet recording draws starts where the recording puts it: the PDF's word
// box begins at the text cell's top left corner, within `tolerancePoints`.
inline void ExpectJobMatchesPreview(TPreviewBox& box, const std::string& pdf, double tolerancePoints = 0.5)
{
    const int sheets = box.GetPaperCount();
    ASSERT_GT(sheets, 0);
    ASSERT_EQ(PdfPageCount(pdf), sheets);
    const int strip = TPreviewBoxProbe::FOffsetLeft(box);
    const int stripTop = TPreviewBoxProbe::FOffsetTop(box);
    const double pointsPerPixelX = 72.0 / TPreviewBoxProbe::FPrinterDpiX(box);
    const double pointsPerPixelY = 72.0 / TPreviewBoxProbe::FPrinterDpiY(box);

    for (int sheet = 1; sheet <= sheets; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        const QString pageText = WithoutSpaces(pdf_tools::PdfPageText(pdf, sheet));
        const int firstPage = (sheet - 1) * box.GetPartition() + 1;
        const int lastPage = std::min(firstPage + box.GetPartition() - 1, box.GetPageCount());
        for (int page = firstPage; page <= lastPage; ++page) {
            const QStringList rows =
                Decoded(box.GetPageText(page), box.GetCodePage()).split("\r\n", Qt::SkipEmptyParts);
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_TRUE(pageText.contains(WithoutSpaces(rows.front())))
                << "page " << page << " first row " << rows.front().toStdString();
            EXPECT_TRUE(pageText.contains(WithoutSpaces(rows.back())))
                << "page " << page << " last row " << rows.back().toStdString();
        }

        const std::vector<PdfWord> words = PdfWords(pdf, sheet);
        const auto recording = box.MakeSheet(firstPage);
        ASSERT_NE(recording, nullptr);
        int placed = 0;
        for (const TRecordedText& drawn : RecordedTexts(*recording)) {
            const QString word = FirstWord(drawn.Text, CodePageOfCharset(drawn.Font.Charset()));
            // A row that a line wrapped inside its spaces starts with them, not with its word.
            if (word.isEmpty() || Decoded(drawn.Text, CodePageOfCharset(drawn.Font.Charset())).front().isSpace()) {
                continue;
            }
            const double x = (drawn.X + strip) * pointsPerPixelX;
            const double y = (drawn.Y + stripTop) * pointsPerPixelY;
            bool found = false;
            for (const PdfWord& candidate : words) {
                if (candidate.text == word && std::abs(candidate.xMinPoints - x) <= tolerancePoints &&
                    std::abs(candidate.yMinPoints - y) <= tolerancePoints) {
                    found = true;
                    break;
                }
            }
            EXPECT_TRUE(found) << "\"" << word.toStdString() << "\" expected at (" << x << ", " << y << ") pt";
            ++placed;
        }
        EXPECT_GT(placed, 0);
    }
}

// A multi-page Japanese text of `lines` rows that do not wrap, without spaces inside a row.
inline AnsiString JapaneseText(int lines)
{
    AnsiString text;
    for (int i = 1; i <= lines; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        text += Utf8ToCp932(std::string("第") + number + "行：日本語の印刷テスト、ｶﾅとABC");
        text += "\r\n";
    }
    return text;
}

// With `queue` selected and unreachable (no such queue, or no spooler running): creating a
// box, laying out, printing and the paper report fail with an error that names the queue,
// and what was laid out before stays.
inline void ExpectUnreachableQueueIsNamed(const std::string& queue)
{
    const auto expectNamed = [&queue](const std::function<void()>& action, const char* what) {
        try {
            action();
            ADD_FAILURE() << what << " did not fail on " << queue;
        } catch (const EPrinterError& error) {
            EXPECT_NE(std::string(error.what()).find(queue), std::string::npos) << what << ": " << error.what();
        }
    };

    setenv("PRINTER", queue.c_str(), 1);
    SetPrinter(nullptr);
    expectNamed([] { TPreviewBox box(nullptr); }, "construction");

    // A box laid out while a printer answered, then the unreachable queue selected.
    SetPrinter(std::make_unique<TScriptedPrinter>());
    TPreviewBox box(nullptr);
    box.SetText(JapaneseText(150));
    const int pages = box.GetPageCount();
    const AnsiString text = box.GetText();
    const int images = box.GetImageCount();
    ASSERT_GT(pages, 1);
    SetPrinter(MakeCupsPrinter(queue));

    expectNamed([&box] { box.Print(); }, "printing");
    expectNamed([&box] { box.ShowPaperInfo(); }, "the paper report");
    EXPECT_EQ(box.GetText(), text);
    expectNamed([&box] { box.SetPartition(2); }, "pagination");
    EXPECT_EQ(box.GetPageCount(), pages) << "the pages laid out before are lost";
    EXPECT_EQ(box.GetImageCount(), images);
    if (box.GetPageCount() == pages) {
        EXPECT_EQ(box.GetPageText(pages), text.substr(TPreviewBoxProbe::FPageStarts(box)[pages - 1]));
    }
    unsetenv("PRINTER");
    SetPrinter(nullptr);
}

} // namespace print_checks
