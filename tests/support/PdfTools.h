// Poppler's command-line tools on a written PDF: pdfinfo's fields, pdftotext's text of a page
// and its word boxes. Word boxes are in points (1/72 inch) from the paper's top left corner.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace pdf_tools {

// Standard output of a tool that must succeed.
inline QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << " failed ("
                      << process.errorString().toStdString() << "): " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value of pdfinfo's line "Key:   value", as pdfinfo prints it; empty when there is none.
inline QString PdfInfoField(const std::string& pdf, const QString& key)
{
    const QString info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
    const QRegularExpressionMatch match =
        QRegularExpression("^" + QRegularExpression::escape(key) + R"(:\s+(.*)$)", QRegularExpression::MultilineOption)
            .match(info);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The text of one page (1-based), without the page break and the white space around it.
inline QString PdfPageText(const std::string& pdf, int page)
{
    QString text = RunTool(
        "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), QString::fromStdString(pdf), "-"});
    text.remove(QChar('\f'));
    return text.trimmed();
}

struct PdfWord {
    QString text;
    double xMinPoints = 0;
    double yMinPoints = 0;
    double xMaxPoints = 0;
    double yMaxPoints = 0;
};

// The words of one page (1-based), their texts with pdftotext's HTML escapes undone.
inline std::vector<PdfWord> PdfWords(const std::string& pdf, int page)
{
    const QString html = RunTool("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page),
                                               QString::fromStdString(pdf), "-"});
    std::vector<PdfWord> words;
    const QRegularExpression pattern(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        words.push_back(PdfWord{text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                m.captured(4).toDouble()});
    }
    return words;
}

} // namespace pdf_tools
