// A PDF folder that fills up while a job is written: the message carries the system's reason,
// and nothing is left behind. The full folder is a small memory file system mounted for the
// test, which needs root; elsewhere the test is skipped.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Errors.h"
#include "platform/PrinterSelection.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "tests/integration/print_checks.h"

namespace {

using namespace print_checks;

// A folder of `bytes` bytes for the life of the object.
class TSmallFolder {
public:
    explicit TSmallFolder(std::size_t bytes)
    {
        if (!parent_.isValid()) {
            return;
        }
        path_ = parent_.path().toStdString();
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            failure_ = std::strerror(errno);
        }
    }
    TSmallFolder(const TSmallFolder&) = delete;
    TSmallFolder& operator=(const TSmallFolder&) = delete;
    ~TSmallFolder()
    {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }
    const std::string& Failure() const { return failure_; }
    const std::string& Path() const { return path_; }

private:
    QTemporaryDir parent_;
    std::string path_;
    bool mounted_ = false;
    std::string failure_ = "no temporary folder";
};

// The folder fills at different moments of the job: while the pages are written (the file's
// buffer runs over at a new page) or at its end.
TEST(PdfFolder, AFullFolderGivesTheSystemsReasonAndLeavesNoFile)
{
    struct Case {
        std::size_t folderBytes;
        int lines;
        const char* failure;
    };
    const Case cases[] = {
        {4096, 6000, "Cannot start a new page on the PDF file printer"},
        {32768, 12000, "Cannot start a new page on the PDF file printer"},
        {8192, 400, "Cannot write the PDF file of the job on the PDF file printer"},
    };
    for (const auto& [folderBytes, lines, failure] : cases) {
        SCOPED_TRACE(std::to_string(folderBytes) + " bytes, " + std::to_string(lines) + " lines");
        TSmallFolder folder(folderBytes);
        if (!folder.Mounted()) {
            GTEST_SKIP() << "cannot mount a small folder here: " << folder.Failure();
        }
        SetPrinter(MakeEmbeddedPdfPrinter(folder.Path()));
        {
            TPreviewBox box(nullptr);
            box.SetFileName("full.txt");
            box.SetText(JapaneseText(lines));
            try {
                box.Print();
                ADD_FAILURE() << "the job fitted into the small folder";
            } catch (const EPrinterError& error) {
                const std::string message = error.what();
                EXPECT_EQ(message.rfind(failure, 0), 0U) << message;
                EXPECT_NE(message.find(folder.Path()), std::string::npos) << message;
                EXPECT_NE(message.find(": No space left on device"), std::string::npos) << message;
            }
            EXPECT_TRUE(QDir(QString::fromStdString(folder.Path()))
                            .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                << "a failed job left a file";
        }
        SetPrinter(nullptr);
    }
}

} // namespace
