// Helpers of the Qt platform tests: poppler's tools on a written PDF, and fonts of the
// Windows face names at printer resolution.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/Font.h"

namespace platform_qt_test {

// Standard output of a tool that must succeed.
inline QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A line "Key:   value" of pdfinfo.
inline QString PdfInfoField(const std::string& pdf, const QString& key)
{
    const QString info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
    const QRegularExpressionMatch match =
        QRegularExpression("^" + QRegularExpression::escape(key) + R"(:\s+(.*)$)", QRegularExpression::MultilineOption)
            .match(info);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// The text of one page (1-based), without the page break.
inline QString PdfPageText(const std::string& pdf, int page)
{
    QString text = RunTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page),
                                         QString::fromStdString(pdf), "-"});
    text.remove(QChar('\f'));
    return text.trimmed();
}

// A word's box on the page, in points from the paper's top left corner.
struct PdfWord {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

inline std::vector<PdfWord> PdfWords(const std::string& pdf, int page)
{
    const QString html = RunTool("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page),
                                              QString::fromStdString(pdf), "-"});
    std::vector<PdfWord> words;
    const QRegularExpression pattern(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back(PdfWord{m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                                m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

// A font of a Windows face name at `pixelsPerInch`, `points` high.
inline TFont WindowsFont(const char* utf8FaceName, int points, int pixelsPerInch = 600)
{
    TFont font;
    font.SetPixelsPerInch(pixelsPerInch);
    font.SetName(Utf8ToCp932(utf8FaceName));
    font.SetSize(points);
    return font;
}

inline AnsiString Sjis(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

} // namespace platform_qt_test
