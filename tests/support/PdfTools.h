// Poppler's command-line tools on a written PDF: pdfinfo's fields, pdftotext's text of a page
// and its word boxes; the text as mupdf, Ghostscript and pdf.js read it. Word boxes are in
// points (1/72 inch) from the paper's top left corner.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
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

// A font as pdffonts lists it: its name (with a subset's six-letter prefix), its type ("CID
// TrueType", "Type 3") and whether it is embedded, a subset and has a ToUnicode map.
struct PdfFont {
    QString name;
    QString type;
    bool embedded = false;
    bool subset = false;
    bool toUnicode = false;
};

inline std::vector<PdfFont> PdfFonts(const std::string& pdf)
{
    const QStringList lines = RunTool("pdffonts", {QString::fromStdString(pdf)}).split('\n', Qt::SkipEmptyParts);
    std::vector<PdfFont> fonts;
    // After the heading and its rule: name, type (words), encoding, emb, sub, uni, object, generation.
    for (qsizetype index = 2; index < lines.size(); ++index) {
        const QStringList fields = lines[index].split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
        if (fields.size() < 8) {
            ADD_FAILURE() << "pdffonts line: " << lines[index].toStdString();
            continue;
        }
        const qsizetype count = fields.size();
        fonts.push_back(PdfFont{fields[0], fields.mid(1, count - 7).join(' '), fields[count - 5] == "yes",
                                fields[count - 4] == "yes", fields[count - 3] == "yes"});
    }
    return fonts;
}

// The part `region` (pixels at `pixelsPerInch` from the paper's top left corner) of a page
// (1-based) in grey as poppler's Cairo renderer draws it, which places glyphs at fractions of a
// pixel (its Splash renderer, pdftoppm, rounds them to whole pixels); null, with a failure, when
// poppler reports anything.
inline QImage RenderPdfRegion(const std::string& pdf, int page, int pixelsPerInch, const QRect& region)
{
    QProcess process;
    process.start("pdftocairo", {"-png", "-gray", "-singlefile", "-f", QString::number(page), "-r",
                                 QString::number(pixelsPerInch), "-x", QString::number(region.x()), "-y",
                                 QString::number(region.y()), "-W", QString::number(region.width()), "-H",
                                 QString::number(region.height()), QString::fromStdString(pdf), "-"});
    const bool finished = process.waitForFinished(30000);
    const QByteArray image = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !errors.isEmpty()) {
        ADD_FAILURE() << "pdftocairo on " << pdf << " failed: " << errors.toStdString();
        return {};
    }
    return QImage::fromData(image, "PNG");
}

// The text of every page as mupdf gives it (`mutool draw -F txt`).
inline QString MupdfText(const std::string& pdf)
{
    return RunTool("mutool", {"draw", "-q", "-F", "txt", "-o", "-", QString::fromStdString(pdf)});
}

// The text of every page as Ghostscript's text device gives it.
inline QString GhostscriptText(const std::string& pdf)
{
    return RunTool("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=-",
                          QString::fromStdString(pdf)});
}

// The text of every page as pdf.js's text layer gives it (the viewer in Firefox), run with node
// from npm's pdfjs-dist, installed into the build folder on first use.
inline QString PdfJsText(const std::string& pdf)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("PP_BINARY_DIR")) + "/pdfjs";
    const QString sourceDir = QString::fromLocal8Bit(qgetenv("PP_SOURCE_DIR"));
    if (!QFileInfo::exists(folder + "/node_modules/pdfjs-dist/legacy/build/pdf.js")) {
        QDir().mkpath(folder);
        // Version 3 is the last whose legacy build node loads as a CommonJS module.
        RunTool("npm", {"install", "--prefix", folder, "--no-audit", "--no-fund", "--no-save", "pdfjs-dist@3.11.174"});
    }
    return RunTool("node", {sourceDir + "/tests/support/pdfjs_text.js", folder, QString::fromStdString(pdf)});
}

} // namespace pdf_tools
