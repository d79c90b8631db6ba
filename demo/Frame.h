// TForm1: the demo window. A tool panel of buttons, press panels and spin controls above one
// TPreviewBox; every action is a property change or a method call on the component, and the
// caption tells the file shown, its page count and its sheet count.
//
// Positions and sizes are pixels at 96 pixels per inch, relative to the parent's client area.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "demo/FormControls.h"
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

    // Opens `path` in `encoding` as Button2Click does after the dialog; throws what reading
    // it throws, with the text, file name and caption unchanged. A text with replaced
    // characters is shown with a notice saying how many.
    void OpenFile(const std::string& path, TTextEncoding encoding);
    // Start-up with a file: OpenFile with the open dialog's file name set to it, and the first
    // paint then shows the file instead of the paper information report.
    void OpenFileAtStart(const std::string& path, TTextEncoding encoding);

    // Tells the person something that needs no answer, in a box that does not block the
    // window; the last such message stays readable.
    void ShowNotice(const QString& message);
    const QString& Notice() const { return notice_; }

    // The caption as the program sets it (the window title shows it literally).
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    // Where the last print went, as told to the person; empty when it went to a print queue.
    const QString& PrintNotice() const { return printNotice_; }

    void SetErrorReporter(TErrorReporter reporter) { reportError_ = std::move(reporter); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateToolPanel();
    void CreatePreview();
    // Runs a handler's body; a failure goes to the error box and the program goes on.
    void Guarded(const std::function<void()>& body);
    // A margin handler: the up-down control's position (hundredths of an inch) to the margin.
    void SetMarginFrom(const TUpDown& upDown, void (TPreviewBox::*setMargin)(TPercent));

    QString caption_;
    // The file whose text is on show. The open dialog's file name is already the next choice
    // when that file fails to open; the caption keeps naming the file it counts.
    std::string shownFilePath_;
    bool paperInfoShownOnFirstPaint_ = false;
    bool firstPaintPending_ = false;
    QString printNotice_;
    QString notice_;
    std::unique_ptr<QMessageBox> noticeBox_;
    TErrorReporter reportError_;
};
