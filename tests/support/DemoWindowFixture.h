// The demo window tests' fixture: the embedded PDF printer writing into a temporary folder
// for the life of a test, a window whose failures are collected instead of shown, sample files
// in a temporary folder, and a count of re-layouts.
#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/Frame.h"
#include "platform/ByteText.h"
#include "platform/Printer.h"
#include "platform/PrinterSelection.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"

inline const std::string kPaperInfoCp932 = "\x8E\x86\x8F\xEE\x95\xF1";

inline QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline int CountCrLf(const std::string& text)
{
    int lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

// Japanese lines in code page 932, numbered so that no two are alike.
inline std::string JapaneseLines(int count, const char* lineEnd)
{
    std::string text;
    for (int line = 1; line <= count; ++line) {
        text +=
            Utf8ToCp932("第" + std::to_string(line) + "行：日本語のテキストを印刷プレビューで表示します。") + lineEnd;
    }
    return text;
}

class DemoWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pdfFolder.isValid());
        ASSERT_TRUE(sampleFolder.isValid());
        previousPrinter = SetPrinter(MakeEmbeddedPdfPrinter(pdfFolder.path().toStdString()));
        form = std::make_unique<TForm1>();
        form->SetErrorReporter([this](QWidget*, const QString& message) { errors.push_back(message); });
        form->PreviewBox1->SetOnPreview([this](TObject*) { ++rebuilds; });
    }

    void TearDown() override
    {
        form.reset();
        SetPrinter(std::move(previousPrinter));
    }

    // Shows the window and waits for its first paint to put the report on show.
    void ShowAndWaitForReport()
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->PreviewBox1->GetPageCount() > 0; }, 10000))
            << "the first paint did not show the paper information report";
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path =
            QFile::encodeName(sampleFolder.filePath(QFile::decodeName(name.c_str()))).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The window lays a text out between its events: the rest of it, once the first sheets are
    // on show.
    void WaitForLayout()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->PreviewBox1->LayingOut(); }, 60000))
            << "the layout did not end";
    }

    // Opens `path` as the open button does, and waits for its layout to end.
    void Open(const std::string& path)
    {
        form->OpenDialog1->SetChoice([path](QWidget*, const QStringList&) { return std::optional<std::string>(path); });
        form->Button2Click(form->Button2.get());
        WaitForLayout();
    }

    // A text of exactly `pages` pages at the current Partition: the rows of one page measured
    // from a longer text first. Its lines are short enough never to wrap.
    std::string TextOfPages(int pages)
    {
        const auto shortLines = [](int count) {
            std::string text;
            for (int line = 1; line <= count; ++line) {
                text += Utf8ToCp932("第" + std::to_string(line) + "行") + "\r\n";
            }
            return text;
        };
        Open(Write("measure.txt", shortLines(400)));
        EXPECT_GE(form->PreviewBox1->GetPageCount(), 2);
        const int rowsPerPage = form->PreviewBox1->GetPageLine(2) - 1;
        return shortLines(rowsPerPage * pages);
    }

    QTemporaryDir pdfFolder;
    QTemporaryDir sampleFolder;
    std::unique_ptr<TPrinter> previousPrinter;
    std::unique_ptr<TForm1> form;
    std::vector<QString> errors;
    int rebuilds = 0;
};
