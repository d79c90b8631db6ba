/*
 * Builds a modal print dialog, runs it, and turns the state of its fields into a TPrintRequest
 * once it is accepted. The list of printers ends with an extra entry that stands for a PDF file,
 * and its index decides which fields are enabled, whether replacing a file is asked about and how
 * the result is filled. Handlers connected before the dialog runs adjust the sheet fields to each
 * other and hold OK back while the PDF entry has no path.
 */
#include "demo/PrintDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr int kMostCopies = 999;

} // namespace

std::optional<TPrintRequest> ChoosePrintWithDialog(QWidget* parent, const QStringList& printers,
                                                   const TPrintRequest& start, int sheetCount)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromUtf8("印刷"));
    auto* const form = new QFormLayout(&dialog);

    auto* const printerChoice = new QComboBox(&dialog);
    printerChoice->addItems(printers);
    const QString toFile = QString::fromUtf8("PDF ファイルへ出力");
    printerChoice->addItem(toFile);
    // With two printers the PDF entry has index 2, with none it has index 0, so the clamp below
    // has a valid range even without printers.
    const int fileIndex = printerChoice->count() - 1;
    // A PDF path in `start` wins over its printer index. With two printers, an index of -1 becomes
    // 0 and one of 5 becomes 2, the PDF entry.
    printerChoice->setCurrentIndex(start.pdfFilePath.empty() ? std::clamp(start.printerIndex, 0, fileIndex)
                                                             : fileIndex);
    form->addRow(QString::fromUtf8("プリンタ"), printerChoice);

    auto* const fileRow = new QHBoxLayout();
    auto* const filePath = new QLineEdit(
        QFile::decodeName((start.pdfFilePath.empty() ? start.proposedPdfFilePath : start.pdfFilePath).c_str()),
        &dialog);
    auto* const browse = new QPushButton(QString::fromUtf8("参照..."), &dialog);
    fileRow->addWidget(filePath, 1);
    fileRow->addWidget(browse);
    form->addRow(QString::fromUtf8("ファイル"), fileRow);
    // The file chooser asks before it names a file that exists; a typed name is asked about
    // when the dialog is confirmed.
    QString confirmedReplacement;
    // Capturing a local by reference works because exec() below returns before the local goes out
    // of scope.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, filePath, &confirmedReplacement] {
        const QString chosen = QFileDialog::getSaveFileName(&dialog, QString::fromUtf8("PDF ファイルへ出力"),
                                                            filePath->text(), QString::fromUtf8("PDF (*.pdf)"));
        if (!chosen.isEmpty()) {
            confirmedReplacement = chosen;
            filePath->setText(chosen);
        }
    });

    // A count of 0 sheets still gives the range 1..1, as std::clamp needs a lower bound no greater
    // than the upper one.
    const auto makeSheetField = [&](int value) {
        auto* const field = new QSpinBox(&dialog);
        field->setRange(1, std::max(1, sheetCount));
        field->setValue(std::clamp(value, 1, std::max(1, sheetCount)));
        return field;
    };
    auto* const firstSheet = makeSheetField(start.firstSheet);
    auto* const lastSheet = makeSheetField(start.lastSheet);
    auto* const rangeRow = new QHBoxLayout();
    rangeRow->addWidget(firstSheet);
    rangeRow->addWidget(lastSheet);
    form->addRow(QString::fromUtf8("シート (から・まで)"), rangeRow);
    // With 3 to 5 chosen, setting the first sheet to 7 moves the last to 7 too. The two handlers
    // don't call each other endlessly, since setting a spin box to the value it has emits nothing.
    QObject::connect(firstSheet, &QSpinBox::valueChanged, lastSheet,
                     [lastSheet](int first) { lastSheet->setValue(std::max(first, lastSheet->value())); });
    QObject::connect(lastSheet, &QSpinBox::valueChanged, firstSheet,
                     [firstSheet](int last) { firstSheet->setValue(std::min(last, firstSheet->value())); });

    auto* const copies = new QSpinBox(&dialog);
    copies->setRange(1, kMostCopies);
    copies->setValue(std::clamp(start.copies, 1, kMostCopies));
    form->addRow(QString::fromUtf8("部数"), copies);

    auto* const buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    // Returning without accept() leaves the dialog open with its entries, so another name can be
    // given. The question is skipped only while the path equals the one last picked in the file
    // chooser.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const QString path = filePath->text().trimmed();
        if (printerChoice->currentIndex() == fileIndex && path != confirmedReplacement && QFileInfo::exists(path) &&
            QMessageBox::question(&dialog, QString::fromUtf8("印刷"),
                                  QString::fromUtf8("%1 はすでにあります。置き換えますか?").arg(path)) !=
                QMessageBox::Yes) {
            return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    const auto followPrinter = [=] {
        const bool toPdf = printerChoice->currentIndex() == fileIndex;
        filePath->setEnabled(toPdf);
        browse->setEnabled(toPdf);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!toPdf || !filePath->text().trimmed().isEmpty());
    };
    QObject::connect(printerChoice, &QComboBox::currentIndexChanged, &dialog, followPrinter);
    QObject::connect(filePath, &QLineEdit::textChanged, &dialog, followPrinter);
    // Connecting emits nothing, so the initial state needs this call.
    followPrinter();

    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    TPrintRequest request;
    // The PDF entry's index is no index into `printers`, so the printer from `start` is passed on
    // instead.
    request.printerIndex =
        printerChoice->currentIndex() == fileIndex ? start.printerIndex : printerChoice->currentIndex();
    if (printerChoice->currentIndex() == fileIndex) {
        request.pdfFilePath = QFile::encodeName(filePath->text().trimmed()).toStdString();
    }
    request.firstSheet = firstSheet->value();
    request.lastSheet = lastSheet->value();
    request.copies = copies->value();
    return request;
}
