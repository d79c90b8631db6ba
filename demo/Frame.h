// TForm1: the demo window. A tool panel of buttons, press panels and spin controls above one
// TPreviewBox; every action is a property change or a method call on the component, and the
// caption tells the file shown, its page count and its sheet count.
//
// Positions and sizes are pixels at 96 pixels per inch, relative to the parent's client area.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "demo/FormControls.h"
#include "demo/PrintDialog.h"
#include "demo/PrinterChoice.h"
#include "demo/StatusStrip.h"
#include "platform/Font.h"
#include "platform/TextEncoding.h"
#include "platform/Types.h"
#include "preview/PrevBox.h"

class QMessageBox;

// The person's choice of a file to open: a path in the system's file-name encoding (UTF-8),
// or none when cancelled. `filters` are Qt name filters, the first one preselected.
using TFileChoice = std::function<std::optional<std::string>(QWidget* parent, const QStringList& filters)>;
// The person's choice of a font, starting from `start`, or none when cancelled.
using TFontChoice = std::function<std::optional<TFont>(QWidget* parent, const TFont& start)>;
// Shows a failure to the person.
using TErrorReporter = std::function<void(QWidget* parent, const QString& message)>;

// The file-open dialog: its filters and the full path of the file last chosen.
class TOpenDialog {
public:
    TOpenDialog();
    // The default choice refers to this dialog's encoding.
    TOpenDialog(const TOpenDialog&) = delete;
    TOpenDialog& operator=(const TOpenDialog&) = delete;

    const QStringList& Filters() const { return filters_; }
    // The full path last chosen (system encoding); empty until then.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& path) { fileName_ = path; }
    // The encoding to read the chosen file in: automatic until the person chooses another.
    TTextEncoding Encoding() const { return encoding_; }
    void SetEncoding(TTextEncoding encoding) { encoding_ = encoding; }

    // Asks the person; true with FileName set when a file was chosen.
    bool Execute(QWidget* parent);
    void SetChoice(TFileChoice choice) { choice_ = std::move(choice); }

private:
    QStringList filters_;
    std::string fileName_;
    TTextEncoding encoding_ = TTextEncoding::Auto;
    TFileChoice choice_;
};

// The font dialog: the font it starts from and that it returns when confirmed.
class TFontDialog {
public:
    TFontDialog();

    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }

    // Asks the person; true with Font set when a font was confirmed.
    bool Execute(QWidget* parent);
    void SetChoice(TFontChoice choice) { choice_ = std::move(choice); }

private:
    TFont font_;
    TFontChoice choice_;
};

// The default choices and error box, on Qt's standard dialogs. With `encoding`, the file
// dialog also offers the encoding, starting from it and setting it when a file is chosen.
std::optional<std::string> ChooseFileWithDialog(QWidget* parent, const QStringList& filters,
                                                TTextEncoding* encoding = nullptr);
std::optional<TFont> ChooseFontWithDialog(QWidget* parent, const TFont& start);
void ShowErrorBox(QWidget* parent, const QString& message);

class TForm1 : public QWidget, public TComponent {
public:
    TForm1();
    ~TForm1() override;

    // The controls and dialogs, in their declared order; the window owns them all.
    std::unique_ptr<QFrame> Panel1;
    std::unique_ptr<TPressPanel> Panel4;
    std::unique_ptr<TPressPanel> Panel5;
    std::unique_ptr<TPressPanel> Panel6;
    std::unique_ptr<TButton> Button2;
    std::unique_ptr<TOpenDialog> OpenDialog1;
    std::unique_ptr<TButton> Button1;
    std::unique_ptr<TButton> Button3;
    std::unique_ptr<TButton> Button4;
    std::unique_ptr<TFontDialog> FontDialog1;
    std::unique_ptr<TButton> Button5;
    std::unique_ptr<TPreviewBox> PreviewBox1;
    std::unique_ptr<QLineEdit> Edit1;
    std::unique_ptr<TUpDown> UpDown1;
    std::unique_ptr<QLabel> Label1;
    std::unique_ptr<QLineEdit> Edit2;
    std::unique_ptr<TUpDown> UpDown2;
    std::unique_ptr<QLabel> Label2;
    std::unique_ptr<QLineEdit> Edit3;
    std::unique_ptr<TUpDown> UpDown3;
    std::unique_ptr<QLineEdit> Edit4;
    std::unique_ptr<TUpDown> UpDown4;
    std::unique_ptr<QLabel> Label3;
    std::unique_ptr<QLabel> Label4;
    std::unique_ptr<QLineEdit> Edit5;
    std::unique_ptr<TUpDown> UpDown5;
    std::unique_ptr<QLineEdit> Edit6;
    std::unique_ptr<TUpDown> UpDown6;
    std::unique_ptr<QLabel> Label5;
    std::unique_ptr<QLabel> Label6;

    // Event handlers. Each shows any failure in the error box and returns.
    void FormShow(TObject* Sender);
    // The paper information report, on the window's first paint only: later paints must not
    // throw away a file the person has opened.
    void FormPaint(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Panel4MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Panel5MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Panel6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PreviewBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void UpDown1Click(TObject* Sender, TUDBtnType Button);
    void UpDown2Click(TObject* Sender, TUDBtnType Button);
    void UpDown3Click(TObject* Sender, TUDBtnType Button);
    void UpDown4Click(TObject* Sender, TUDBtnType Button);
    void UpDown5Click(TObject* Sender, TUDBtnType Button);
    void UpDown6Click(TObject* Sender, TUDBtnType Button);

    void UpdateCaption();
    // Each spin control shows the value the box uses; every handler ends with it.
    void ShowBoxValuesInFields();
    // The strip shows the sheets, the zoom, the encoding and the form-feed choice of the box.
    void UpdateStatusStrip();

    // Opens `path` in `encoding` as Button2Click does after the dialog; throws what reading
    // it throws, with the text, file name and caption unchanged. A text with replaced
    // characters is shown with a notice saying how many.
    void OpenFile(const std::string& path, TTextEncoding encoding);
    // Start-up with a file: OpenFile with the open dialog's file name set to it, and the first
    // paint then shows the file instead of the paper information report. `load` gives the
    // file's text as LoadEncodedTextFile does (it may have been read ahead of the window).
    void OpenFileAtStart(const std::string& path, const std::function<TBoxText()>& load);
    // Start-up with a long code page 932 file still being read: OpenFileAtStart with `head`,
    // its text's first lines, laid out at once, and the whole text taken from `takeWhole` once
    // `wholeRead` (see TPreviewBox::SetTextAsRead). Its notices come once the whole text is
    // there; a failure to read the rest is told as the box's failure, and the report shown.
    void OpenFileAtStartAsRead(const std::string& path, TBoxText&& head, std::function<bool()> wholeRead,
                               std::function<TBoxText()> takeWhole);

    // Tells the person something that needs no answer, in a box that does not block the
    // window; the last such message stays readable.
    void ShowNotice(const QString& message);
    const QString& Notice() const { return notice_; }

    // The caption as the program sets it (the window title shows it literally).
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    // Where the last print went, as told to the person: the PDF file, or the queue with the
    // spooler's request id; empty after a failed or cancelled print.
    const QString& PrintNotice() const { return printNotice_; }

    void SetErrorReporter(TErrorReporter reporter) { reportError_ = std::move(reporter); }

    // Beyond the designed controls: the strip below the grid and the window's shortcuts.
    std::unique_ptr<TStatusStrip> StatusStrip1;

    // The printers offered in the strip and the print dialog.
    void SetPrinterCatalogue(TPrinterCatalogue catalogue) { printerCatalogue_ = std::move(catalogue); }
    void SetPrintChoice(TPrintChoice choice) { printChoice_ = std::move(choice); }
    // Fills the strip's printer and paper choices from the catalogue and the printer in use.
    void RefreshPrinterChoice();
    // Makes printer entry `index` the selected printer and lays the text out for it.
    void ChoosePrinter(int index);
    // Gives the printer in use this paper and lays the text out for it.
    void ChoosePaper(const TPaperSetting& paper);
    // Ctrl+P: the print dialog, then the chosen sheets and copies on the chosen printer.
    void PrintWithChoices();
    // Options for the print queues' jobs (the command line's --lp-option): the printer in use
    // takes them now, throwing what it refuses them with; a queue chosen later takes them too,
    // and a notice tells when it refuses them.
    void SetQueueOptions(std::vector<TJobOption> options);
    // What the print dialog starts from: sheets `firstSheet` to `lastSheet` (none: the last
    // there is), `copies` copies.
    void SetPrintStart(int firstSheet, std::optional<int> lastSheet, int copies)
    {
        printStartFirstSheet_ = firstSheet;
        printStartLastSheet_ = lastSheet;
        printStartCopies_ = copies;
    }
    // The sheet shown first moves by `sheets` (the grid for PgUp and PgDn, one for ← and →),
    // or to the first or last sheet; the shown first sheet stays within the sheets there are.
    void MoveBySheets(int sheets);
    void ShowFirstSheet();
    void ShowLastSheet();
    // Ratio by `steps` of 10 percent within its range (Ctrl+wheel, Ctrl+plus and Ctrl+minus).
    void ZoomBy(int steps);
    // Opens `path` as the open button does with a chosen file (a dropped file).
    void OpenDroppedFile(const std::string& path);
    // Whether a form feed ends the page (the strip's choice).
    void ChooseFormFeed(bool on);
    // F1: the keys of the window, in a notice.
    void ShowKeys();
    // Asks the print in progress to stop (Esc, the strip's cancel button).
    void CancelWork() { cancelRequested_ = true; }
    // True while a re-layout or a print reports progress: input that would change the box waits.
    bool Busy() const { return busy_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateToolPanel();
    void CreatePreview();
    // Runs a handler's body; a failure goes to the error box and the program goes on.
    void Guarded(const std::function<void()>& body);
    // A margin handler: the up-down control's position (hundredths of an inch) to the margin.
    void SetMarginFrom(TUpDown& upDown, TUDBtnType Button, TPercent (TPreviewBox::*getMargin)() const,
                       void (TPreviewBox::*setMargin)(TPercent));
    // Runs an up-down control's change of the box; when it fails and the box kept its value,
    // the control steps back, so that it never shows a value the box refused.
    void StepOrStepBack(TUpDown& upDown, TUDBtnType Button, const std::function<int()>& boxValue,
                        const std::function<void()>& change);
    // The file's name and text into the box, both or neither, and the caption naming it.
    // OpenFile with the file's text already read.
    void ShowLoadedFile(const std::string& path, TBoxText&& loaded);
    void ShowFileNotices(const std::string& path, const TBoxText& loaded);
    void ShowFile(const std::string& path, TCodePage codePage, AnsiString&& text,
                  std::optional<TPreviewBox::TTextToCome> rest = std::nullopt);
    void ShowFileCaption(const std::string& path);
    // Puts the name of the text on show back after `failure`; if that fails too, throws
    // with both messages.
    void RestoreFileName(const AnsiString& previousName, const std::exception_ptr& failure);

    void CreateStatusStrip();
    void InstallShortcuts();
    // After every handler: the strip shows the sheets, the printer and the paper, and input
    // that long work turned off comes back.
    void FinishHandler();
    // The component's progress: the strip shows it and the window is painted meanwhile.
    bool PreviewBox1Progress(TProgressStage stage, int done, int total);
    void BeginWork();
    void EndWork();
    // The notice after a finished print on `printer`: where the job went.
    void ShowPrintNotice(const TPrinter& printer);
    // The caption names the paper information report: it is the text on show.
    bool ShowingPaperInfo() const;
    // ChoosePrinter's work; throws what fails.
    void SelectPrinterEntry(int index);
    // Re-lays out the text for the printer in use, keeping the sheet shown first.
    void LayOutForPrinter();

    QString caption_;
    // The encoding the text on show was read in, as the strip names it; empty for the report.
    QString shownEncoding_;
    // The file whose text is on show. The open dialog's file name is already the next choice
    // when that file fails to open; the caption keeps naming the file it counts.
    std::string shownFilePath_;
    bool paperInfoShownOnFirstPaint_ = false;
    bool firstPaintPending_ = false;
    QString printNotice_;
    QString notice_;
    std::unique_ptr<QMessageBox> noticeBox_;
    TErrorReporter reportError_;

    TPrinterCatalogue printerCatalogue_;
    TPrintChoice printChoice_;
    std::vector<TPrinterEntry> printerEntries_;
    std::vector<TJobOption> queueOptions_;
    int printStartFirstSheet_ = 1;
    std::optional<int> printStartLastSheet_;
    int printStartCopies_ = 1;
    int handlerDepth_ = 0;
    bool busy_ = false;
    // A close asked for while work ran: the window closes when the work has stopped.
    bool closeAfterWork_ = false;
    bool cancelRequested_ = false;
    // The control that had the focus when long work turned the controls off: it gets it back.
    QPointer<QWidget> focusBeforeWork_;
};
