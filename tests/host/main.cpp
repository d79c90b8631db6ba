// A host window with one preview box: it lays a short Japanese text out and prints it to the
// built-in PDF printer writing into the folder given as the first argument. Prints the PDF's
// path and the sheet count on standard output.
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/ByteText.h"
#include "platform/Errors.h"
#include "platform/PrinterSelection.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "preview/PrevBox.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: preview_host PDF_FOLDER\n");
        return 2;
    }
    QApplication application(argc, argv);
    InstallQtPlatform();
    SetPrinter(MakeEmbeddedPdfPrinter(argv[1]));
    try {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        TPreviewBox box(nullptr);
        layout->addWidget(NativeWidget(box));
        box.SetFileName(Utf8ToCp932("host.txt"));
        std::string text;
        for (int line = 1; line <= 120; ++line) {
            text += Utf8ToCp932("ホストの行 " + std::to_string(line)) + "\r\n";
        }
        box.SetText(std::move(text));
        window.resize(640, 480);
        window.show();
        box.Print();
        std::printf("%s\n%d\n", Printer().LastOutputPath().c_str(), box.GetPaperCount());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "preview_host: %s\n", error.what());
        return 1;
    }
}
