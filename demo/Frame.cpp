#include "demo/Frame.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <string_view>

#include "demo/WindowMetrics.h"
#include "platform/ByteText.h"
#include "platform/Errors.h"
#include "platform/PrinterSelection.h"
#include "platform/TextFile.h"
#include "platform/TextInput.h"
#include "platform/Utf8Text.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/QtFontCoverage.h"
#include "preview/Cp932Texts.h"

namespace {

// "紙情報" (paper information): the report button's caption, the window caption while the
// report is shown, and (in code page 932) the report's file name in the sheet header.
constexpr const char* kPaperInfoUtf8 = "紙情報";
const AnsiString kPaperInfoCp932 = Utf8ToCp932(kPaperInfoUtf8);

QString PaperInfoCaption()
{
    return QString::fromUtf8(kPaperInfoUtf8);
}

using namespace window_metrics;

// The window fits a grid of 4 × 2 sheet images plus a border of 5 pixels, whatever
// Column and Row are later.
constexpr int kFittedColumns = 4;
constexpr int kFittedRows = 2;
constexpr int kFitBorder = 5;

constexpr int kControlFontPixels = 12;
constexpr int kLabelFontPixels = 11;
// The preview's font: "ＭＳ ゴシック", a character height of 16 pixels at 96 pixels per
// inch, that is 12 points.
constexpr int kPreviewFontPixelsPerInch = 96;
constexpr int kPreviewFontHeight = -16;

QFont PGothicFont(int pixelHeight)
{
    QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
    font.setPixelSize(pixelHeight);
    return font;
}

TFont PreviewStartFont()
{
    TFont font;
    font.SetName(AnsiString(kGothicFaceName));
    font.SetPixelsPerInch(kPreviewFontPixelsPerInch);
    font.SetHeight(kPreviewFontHeight);
    font.SetCharset(SHIFTJIS_CHARSET);
    font.SetColor(clWindowText);
    font.SetStyle(0);
    font.SetPitch(TFontPitch::fpDefault);
    return font;
}

// The window title shows "[*]" as a modification mark; doubling shows it literally.
QString LiteralWindowTitle(QString caption)
{
    return caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

// The file-name part of a path: after the last "/", "\" or ":". In UTF-8 these bytes never
// occur inside a multi-byte character.
std::string FileNamePart(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\:");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The open dialog's choice of encoding, in a row of its own below the file type. Qt's own
// dialog is used, since a platform dialog takes no extra controls.
QComboBox* AddEncodingChoice(QFileDialog& dialog, TTextEncoding start)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* const grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr) {
        return nullptr;
    }
    auto* const choice = new QComboBox(&dialog);
    const std::pair<const char*, TTextEncoding> choices[] = {{"自動判別", TTextEncoding::Auto},
                                                             {"Shift_JIS (CP932)", TTextEncoding::Cp932},
                                                             {"UTF-8", TTextEncoding::Utf8},
                                                             {"EUC-JP", TTextEncoding::EucJp}};
    for (const auto& [label, value] : choices) {
        choice->addItem(QString::fromUtf8(label), static_cast<int>(value));
    }
    choice->setCurrentIndex(std::max(0, choice->findData(static_cast<int>(start))));
    auto* const label = new QLabel(QString::fromUtf8("文字コード:"), &dialog);
    label->setBuddy(choice);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(choice, row, 1);
    return choice;
}

} // namespace

TOpenDialog::TOpenDialog()
    : filters_{QString::fromUtf8("ﾃｷｽﾄ文書 (*.txt *.text *.log *.md *.csv *.tsv *.ini *.cfg *.conf *.c *.h *.cc *.cpp "
                                 "*.cxx *.hpp *.java *.cs *.py *.pl *.rb *.sh *.js *.ts *.go *.rs *.pas *.bas *.sql "
                                 "*.xml *.html *.htm *.css *.json *.yaml *.yml *.tex *.diff *.patch *.bat)"),
               QString::fromUtf8("すべてのﾌｧｲﾙ (*)")},
      choice_([this](QWidget* parent, const QStringList& filters) {
          return ChooseFileWithDialog(parent, filters, &encoding_);
      })
{}

bool TOpenDialog::Execute(QWidget* parent)
{
    const std::optional<std::string> chosen = choice_(parent, filters_);
    if (!chosen) {
        return false;
    }
    fileName_ = *chosen;
    return true;
}

TFontDialog::TFontDialog() : font_(PreviewStartFont()), choice_(ChooseFontWithDialog) {}

bool TFontDialog::Execute(QWidget* parent)
{
    const std::optional<TFont> chosen = choice_(parent, font_);
    if (!chosen) {
        return false;
    }
    font_ = *chosen;
    return true;
}

std::optional<std::string> ChooseFileWithDialog(QWidget* parent, const QStringList& filters, TTextEncoding* encoding)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) {
        dialog.selectNameFilter(filters.front());
    }
    QComboBox* const encodingChoice = encoding != nullptr ? AddEncodingChoice(dialog, *encoding) : nullptr;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    if (encodingChoice != nullptr) {
        *encoding = static_cast<TTextEncoding>(encodingChoice->currentData().toInt());
    }
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

namespace {

// The dialog lists real families only, and sizes in points: the designed face names are
// substitutes for installed families, so the dialog starts from the family they resolve to.
QFont DialogStartFont(const TFont& start)
{
    const QFont rendered = ToQFont(start);
    QFont dialogFont(QFontInfo(rendered).family());
    dialogFont.setPointSize(std::max(1, start.Size()));
    dialogFont.setBold(rendered.bold());
    dialogFont.setItalic(rendered.italic());
    dialogFont.setUnderline(rendered.underline());
    dialogFont.setStrikeOut(rendered.strikeOut());
    return dialogFont;
}

} // namespace

std::optional<TFont> ChooseFontWithDialog(QWidget* parent, const TFont& start)
{
    const QFont dialogStart = DialogStartFont(start);
    bool confirmed = false;
    const QFont chosen = QFontDialog::getFont(&confirmed, dialogStart, parent);
    if (!confirmed) {
        return std::nullopt;
    }
    TFont result = FromQFont(chosen, start.PixelsPerInch());
    // What the dialog could not show stays as it was: the designed face name when the family
    // is the one it stands for, the exact pixel height when the size in points is unchanged,
    // the colour and the pitch.
    if (chosen.family() == dialogStart.family()) {
        result.SetName(start.Name());
    }
    if (result.Size() == start.Size()) {
        result.SetHeight(start.Height());
    }
    result.SetColor(start.Color());
    result.SetPitch(start.Pitch());
    result.SetCharset(start.Charset());
    return result;
}

void ShowErrorBox(QWidget* parent, const QString& message)
{
    QMessageBox::critical(parent, QCoreApplication::applicationName(), message);
}

TForm1::TForm1() : QWidget(nullptr), TComponent(nullptr), reportError_(ShowErrorBox)
{
    setFont(PGothicFont(kControlFontPixels));
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    resize(kDesignedClientWidth, kDesignedClientHeight);
    SetCaption(PaperInfoCaption());

    CreateToolPanel();
    CreatePreview();
    CreateStatusStrip();
    InstallShortcuts();
}

TForm1::~TForm1() = default;

void TForm1::CreateToolPanel()
{
    Panel1 = std::make_unique<QFrame>(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, kDesignedClientWidth, kToolPanelHeight);
    QWidget* const panel = Panel1.get();

    const QString pressHint = QString::fromUtf8("ﾏｳｽの右ｸﾘｯｸで + 左ｸﾘｯｸで -");
    const auto makePressPanel = [&](const char* caption, int left, int top,
                                    void (TForm1::*handler)(TObject*, TMouseButton, TShiftState, int, int)) {
        auto pressPanel = std::make_unique<TPressPanel>(QString::fromUtf8(caption), panel);
        pressPanel->setGeometry(left, top, 57, 19);
        pressPanel->setToolTip(pressHint);
        pressPanel->SetOnMouseDown([this, handler](TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                                   int Y) { (this->*handler)(Sender, Button, Shift, X, Y); });
        return pressPanel;
    };
    const auto makeButton = [&](const char* caption, int left, int top, void (TForm1::*handler)(TObject*)) {
        auto button = std::make_unique<TButton>(QString::fromUtf8(caption), panel);
        button->setGeometry(left, top, 57, 19);
        button->SetOnClick([this, handler](TObject* Sender) { (this->*handler)(Sender); });
        return button;
    };
    const auto makeEdit = [&](int left, int top) {
        auto edit = std::make_unique<QLineEdit>(panel);
        edit->setGeometry(left, top, 33, 20);
        return edit;
    };
    // A typed number goes to the box through the setter the arrows use; every handler ends
    // with the fields showing the values the box took.
    const auto makeUpDown = [&](QLineEdit* edit, int minimum, int maximum, int position,
                                void (TForm1::*handler)(TObject*, TUDBtnType), void (TPreviewBox::*setter)(int)) {
        auto upDown = std::make_unique<TUpDown>(minimum, maximum, position, panel);
        upDown->setGeometry(edit->x() + edit->width(), edit->y(), 15, 20);
        upDown->SetAssociate(edit);
        upDown->SetOnClick([this, handler](TObject* Sender, TUDBtnType Button) { (this->*handler)(Sender, Button); });
        upDown->SetOnTyped([this, setter](TObject*, int value) {
            Guarded([this, setter, value] {
                (PreviewBox1.get()->*setter)(value);
                UpdateCaption();
            });
        });
        return upDown;
    };
    const auto makeMarginUpDown = [&](QLineEdit* edit, int position, void (TForm1::*handler)(TObject*, TUDBtnType),
                                      void (TPreviewBox::*setter)(TPercent)) {
        auto upDown = std::make_unique<TUpDown>(kMarginHundredthsInchRange.lowest, kMarginHundredthsInchRange.highest,
                                                position, panel);
        upDown->setGeometry(edit->x() + edit->width(), edit->y(), 15, 20);
        upDown->SetAssociate(edit);
        upDown->SetOnClick([this, handler](TObject* Sender, TUDBtnType Button) { (this->*handler)(Sender, Button); });
        upDown->SetOnTyped([this, setter](TObject*, int value) {
            Guarded([this, setter, value] {
                (PreviewBox1.get()->*setter)(static_cast<TPercent>(value));
                UpdateCaption();
            });
        });
        return upDown;
    };
    const QFont labelFont = PGothicFont(kLabelFontPixels);
    const auto makeLabel = [&](const char* caption, int left, int top, int width) {
        auto label = std::make_unique<QLabel>(QString::fromUtf8(caption), panel);
        label->setFont(labelFont);
        label->setGeometry(left, top, width, 11);
        return label;
    };

    // Created in tab order; the panels and the up-down arrows take no focus.
    Panel4 = makePressPanel("先頭ﾍﾟｰｼﾞ", 72, 30, &TForm1::Panel4MouseDown);
    Panel5 = makePressPanel("列の数", 136, 6, &TForm1::Panel5MouseDown);
    Panel6 = makePressPanel("行の数", 136, 30, &TForm1::Panel6MouseDown);
    Button2 = makeButton("開く", 8, 6, &TForm1::Button2Click);
    OpenDialog1 = std::make_unique<TOpenDialog>();
    Button1 = makeButton("印刷", 8, 30, &TForm1::Button1Click);
    Button3 = makeButton(kPaperInfoUtf8, 200, 6, &TForm1::Button3Click);
    Button4 = makeButton("ﾌｫﾝﾄ", 72, 6, &TForm1::Button4Click);
    FontDialog1 = std::make_unique<TFontDialog>();
    Button5 = makeButton("ﾘﾌﾚｯｼｭ", 200, 30, &TForm1::Button5Click);

    Edit1 = makeEdit(266, 7);
    UpDown1 = makeUpDown(Edit1.get(), -8, 8, 0, &TForm1::UpDown1Click, &TPreviewBox::SetLineNumber);
    Label1 = makeLabel(": 行番号の桁", 320, 9, 60);
    Edit2 = makeEdit(266, 30);
    UpDown2 = makeUpDown(Edit2.get(), 1, 256, 1, &TForm1::UpDown2Click, &TPreviewBox::SetPartition);
    Label2 = makeLabel(": 段組印刷の段", 320, 32, 71);
    Edit3 = makeEdit(400, 8);
    UpDown3 = makeMarginUpDown(Edit3.get(), 76, &TForm1::UpDown3Click, &TPreviewBox::SetPITopMargin);
    Edit4 = makeEdit(400, 32);
    UpDown4 = makeMarginUpDown(Edit4.get(), 92, &TForm1::UpDown4Click, &TPreviewBox::SetPIBottomMargin);
    Label3 = makeLabel(": 上余白", 456, 9, 38);
    Label4 = makeLabel(": 下余白", 456, 32, 38);
    Edit5 = makeEdit(504, 8);
    UpDown5 = makeMarginUpDown(Edit5.get(), 76, &TForm1::UpDown5Click, &TPreviewBox::SetPILeftMargin);
    Edit6 = makeEdit(504, 32);
    UpDown6 = makeMarginUpDown(Edit6.get(), 76, &TForm1::UpDown6Click, &TPreviewBox::SetPIRightMargin);
    Label5 = makeLabel(": 左余白", 560, 9, 38);
    Label6 = makeLabel(": 右余白", 560, 32, 38);

    QWidget* const tabOrder[] = {Button2.get(), Button1.get(), Button3.get(), Button4.get(), Button5.get(), Edit1.get(),
                                 Edit2.get(),   Edit3.get(),   Edit4.get(),   Edit5.get(),   Edit6.get()};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

void TForm1::CreatePreview()
{
    PreviewBox1 = std::make_unique<TPreviewBox>(this);
    QWidget* const box = NativeWidget(*PreviewBox1);
    box->setParent(this);
    PreviewBox1->SetBounds(0, kToolPanelHeight, kDesignedClientWidth, kDesignedClientHeight - kToolPanelHeight);
    box->show();
    PreviewBox1->SetHint("ﾏｳｽの右ｸﾘｯｸで拡大、左ｸﾘｯｸで縮小");
    PreviewBox1->SetOnMouseDown([this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        PreviewBox1MouseDown(Sender, Button, Shift, X, Y);
    });

    // Stored font attributes go into the component's font object directly, which starts
    // nothing; the other values go through their setters, which find no pages yet.
    *PreviewBox1->GetFont() = PreviewStartFont();
    PreviewBox1->SetColumn(4);
    PreviewBox1->SetRow(2);
    PreviewBox1->SetPrintOption(poFileName | poTimeStamp | poPageNumber);
    PreviewBox1->SetFileName(kPaperInfoCp932);
    // The window answers while a long text is laid out: the rest of it is laid out between
    // the window's events, and every change starts it over.
    PreviewBox1->SetLayoutInSteps(true);
}

void TForm1::SetCaption(const QString& caption)
{
    caption_ = caption;
    setWindowTitle(LiteralWindowTitle(caption));
}

void TForm1::Guarded(const std::function<void()>& body)
{
    std::optional<QString> failure;
    ++handlerDepth_;
    try {
        body();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QString::fromUtf8("予期しない種類の失敗で処理を中断しました");
    }
    if (--handlerDepth_ == 0) {
        FinishHandler();
    }
    if (!failure) {
        return;
    }
    if (reportError_) {
        reportError_(this, *failure);
    }
}

void TForm1::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system (a restore from minimised); only
    // the program's own show fits the window.
    if (!event->spontaneous()) {
        FormShow(this);
    }
    QWidget::showEvent(event);
}

void TForm1::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The report lays the preview out again and repaints the box at once after each sheet
    // image; Qt refuses such a repaint inside a paint event, so the report runs after this one.
    if (!paperInfoShownOnFirstPaint_ && !firstPaintPending_) {
        firstPaintPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Long work paints the window while it runs; the report waits for a later paint.
                if (busy_) {
                    firstPaintPending_ = false;
                    return;
                }
                FormPaint(this);
            },
            Qt::QueuedConnection);
    }
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Panel1->setGeometry(0, 0, width(), kToolPanelHeight);
    const int stripTop = std::max(kToolPanelHeight, height() - TStatusStrip::kHeight);
    PreviewBox1->SetBounds(0, kToolPanelHeight, width(), stripTop - kToolPanelHeight);
    StatusStrip1->setGeometry(0, stripTop, width(), TStatusStrip::kHeight);
}

void TForm1::FormShow(TObject*)
{
    Guarded([this] {
        // The image size follows the paper and Ratio only, so the width and the height can be
        // set in one step.
        const int clientWidth = PreviewBox1->GetImageWidth() * kFittedColumns + kFitBorder;
        const int clientHeight =
            PreviewBox1->GetImageHeight() * kFittedRows + kToolPanelHeight + kFitBorder + TStatusStrip::kHeight;
        resize(clientWidth, clientHeight);
        // Centred with its frame, as far as the window system tells the frame before mapping.
        const QWindow* const window = windowHandle();
        const QMargins frame = window != nullptr ? window->frameMargins() : QMargins();
        const QSize outerSize = size().grownBy(frame);
        if (const QScreen* const shownOn = screen()) {
            move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, outerSize, shownOn->availableGeometry())
                     .topLeft());
        }
    });
}

void TForm1::FormPaint(TObject* Sender)
{
    if (paperInfoShownOnFirstPaint_) {
        return;
    }
    paperInfoShownOnFirstPaint_ = true;
    Button3Click(Sender);
}

void TForm1::Button3Click(TObject*)
{
    Guarded([this] {
        SetCaption(PaperInfoCaption());
        shownEncoding_.clear();
        if (PreviewBox1->GetCodePage() != TCodePage::cp932) {
            // The text before is not laid out again in code page 932.
            PreviewBox1->Clear();
            PreviewBox1->SetCodePage(TCodePage::cp932);
        }
        PreviewBox1->SetFileName(kPaperInfoCp932);
        PreviewBox1->ShowPaperInfo();
    });
}

void TForm1::Button2Click(TObject*)
{
    Guarded([this] {
        if (!OpenDialog1->Execute(this)) {
            return;
        }
        OpenFile(OpenDialog1->FileName(), OpenDialog1->Encoding());
    });
}

void TForm1::OpenFile(const std::string& path, TTextEncoding encoding)
{
    // The file is read whole first: a file that cannot be read changes nothing.
    ShowLoadedFile(path, LoadEncodedTextFile(path, encoding));
}

void TForm1::ShowLoadedFile(const std::string& path, TBoxText&& loaded)
{
    const TTextEncoding readAs = loaded.readAs;
    ShowFile(path, loaded.codePage, std::move(loaded.text));
    shownEncoding_ = QString::fromUtf8(std::string(TextEncodingName(readAs)).c_str()).toUpper();
    ShowFileNotices(path, loaded);
}

void TForm1::ShowFileNotices(const std::string& path, const TBoxText& loaded)
{
    std::vector<std::string> notices;
    if (loaded.invalidBytes > 0) {
        notices.push_back(InvalidBytesNotice(loaded));
    }
    if (const std::string nul = NulByteNotice(loaded); !nul.empty()) {
        notices.push_back(nul);
    }
    if (loaded.codePage == TCodePage::cpUtf8) {
        // Read from the box: the text was moved into it.
        constexpr std::size_t kNamedMissing = 8;
        const std::vector<char32_t> missing = CharactersWithoutOutlineFace(PreviewBox1->GetText(), kNamedMissing);
        if (!missing.empty()) {
            notices.push_back(NamedCharacters(missing) + (missing.size() == kNamedMissing ? " など" : "") +
                              " を印刷できるフォントがありません: 四角で表示します");
        }
    }
    if (!notices.empty()) {
        std::string joined;
        for (const std::string& notice : notices) {
            joined += (joined.empty() ? "" : "\n") + notice;
        }
        ShowNotice(QString::fromUtf8("%1: %2").arg(QString::fromStdString(EscapedName(FileNamePart(path))),
                                                   QString::fromStdString(joined)));
    }
}

void TForm1::OpenFileAtStart(const std::string& path, const std::function<TBoxText()>& load)
{
    OpenDialog1->SetFileName(path);
    ShowLoadedFile(path, load());
    paperInfoShownOnFirstPaint_ = true;
}

void TForm1::OpenFileAtStartAsRead(const std::string& path, TBoxText&& head, std::function<bool()> wholeRead,
                                   std::function<TBoxText()> takeWhole)
{
    OpenDialog1->SetFileName(path);
    const TCodePage codePage = head.codePage;
    const TTextEncoding readAs = head.readAs;
    const auto take = [this, path, codePage, takeWhole = std::move(takeWhole)] {
        TBoxText whole;
        try {
            whole = takeWhole();
        } catch (...) {
            // As when the file cannot be read at start: the box's failure says why, and the
            // report is shown in place of the file.
            QMetaObject::invokeMethod(
                this, [this] { Button3Click(nullptr); }, Qt::QueuedConnection);
            throw;
        }
        // Told after the box has taken the text, whose characters a notice may name.
        QMetaObject::invokeMethod(
            this,
            [this, path, codePage, loaded = TBoxText{AnsiString(), whole.codePage, whole.readAs, whole.invalidBytes,
                                                     whole.bytesBeforeNul}] {
                if (loaded.codePage != codePage) {
                    // The file changed while it was read: read it again, as it is now.
                    Guarded([&] { OpenFile(path, OpenDialog1->Encoding()); });
                    return;
                }
                ShowFileNotices(path, loaded);
            },
            Qt::QueuedConnection);
        return std::move(whole.text);
    };
    ShowFile(path, codePage, std::move(head.text), TPreviewBox::TTextToCome{std::move(wholeRead), take});
    shownEncoding_ = QString::fromUtf8(std::string(TextEncodingName(readAs)).c_str()).toUpper();
    paperInfoShownOnFirstPaint_ = true;
}

void TForm1::ShowNotice(const QString& message)
{
    notice_ = message;
    if (!noticeBox_) {
        noticeBox_ = std::make_unique<QMessageBox>(QMessageBox::Information, QCoreApplication::applicationName(),
                                                   QString(), QMessageBox::Ok, this);
        noticeBox_->setWindowModality(Qt::NonModal);
        // Beside the window without taking the keys from it.
        noticeBox_->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    noticeBox_->setText(message);
    // Shown once the window is: a notice of the start-up comes before the window appears.
    QMetaObject::invokeMethod(
        noticeBox_.get(), [box = noticeBox_.get()] { box->show(); }, Qt::QueuedConnection);
}

void TForm1::ShowFile(const std::string& path, TCodePage codePage, AnsiString&& text,
                      std::optional<TPreviewBox::TTextToCome> rest)
{
    PreviewBox1->SetCodePage(codePage);
    // A rebuild that fails while the previous pages are on show leaves the box with its
    // previous value; the name and the text must then both stay the previous ones, so that no
    // sheet header names a file whose text is not the one on show.
    // A UTF-8 box shows the name as it is where it is UTF-8; a code page 932 box as far as code
    // page 932 has its characters.
    const AnsiString name = codePage == TCodePage::cpUtf8 ? EscapedName(path) : Utf8ToCp932(path);
    const AnsiString previousName = PreviewBox1->GetFileName();
    std::exception_ptr nameFailure;
    try {
        PreviewBox1->SetFileName(name);
    } catch (...) {
        if (PreviewBox1->GetFileName() != name) {
            throw;
        }
        // The name was taken, with no pages left on show: the text follows it.
        nameFailure = std::current_exception();
    }
    const bool textIsEmpty = text.empty();
    try {
        if (rest) {
            PreviewBox1->SetTextAsRead(std::move(text), std::move(*rest));
        } else {
            PreviewBox1->SetText(std::move(text));
        }
    } catch (...) {
        // The box hands a text it did not take back; an empty one leaves the previous pages
        // on show instead of none.
        const bool textTaken = textIsEmpty ? PreviewBox1->GetPageCount() == 0 : text.empty();
        if (!textTaken) {
            RestoreFileName(previousName, std::current_exception());
            throw;
        }
        ShowFileCaption(path);
        throw;
    }
    ShowFileCaption(path);
    if (nameFailure) {
        std::rethrow_exception(nameFailure);
    }
}

void TForm1::ShowFileCaption(const std::string& path)
{
    shownFilePath_ = path;
    SetCaption(QString());
    UpdateCaption();
}

void TForm1::RestoreFileName(const AnsiString& previousName, const std::exception_ptr& failure)
{
    try {
        PreviewBox1->SetFileName(previousName);
    } catch (const std::exception& restoreFailure) {
        // Neither failure may be lost: the person learns that the header names the new file.
        std::string message;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& original) {
            message = original.what();
        } catch (...) {
        }
        throw Exception(message + "\n" + restoreFailure.what());
    }
}

void TForm1::Button1Click(TObject*)
{
    Guarded([this] {
        printNotice_.clear();
        cancelRequested_ = false;
        PreviewBox1->Print();
        if (!cancelRequested_) {
            ShowPrintNotice(Printer());
        }
    });
}

void TForm1::Button4Click(TObject*)
{
    Guarded([this] {
        if (!FontDialog1->Execute(this)) {
            return;
        }
        PreviewBox1->SetFont(&FontDialog1->Font());
        UpdateCaption();
    });
}

void TForm1::Button5Click(TObject*)
{
    Guarded([this] { PreviewBox1->SetFont(&FontDialog1->Font()); });
}

void TForm1::Panel4MouseDown(TObject*, TMouseButton Button, TShiftState, int, int)
{
    Guarded([this, Button] {
        TPreviewBox& box = *PreviewBox1;
        if (Button == TMouseButton::mbRight) {
            // A page exists after the shown ones.
            if (box.GetImageCount() * box.GetPartition() + box.GetStartPage() <= box.GetPageCount()) {
                box.SetStartPage(box.GetStartPage() + box.GetPartition());
            }
        } else if (Button == TMouseButton::mbLeft) {
            if (box.GetStartPage() > box.GetPartition()) {
                box.SetStartPage(box.GetStartPage() - box.GetPartition());
            }
        }
    });
}

namespace {

// A right press adds one, a left press takes one away, within 1..16 sheets. An unchanged
// count given back to the component is ignored by its setter.
constexpr int kFewestSheets = 1;
constexpr int kMostSheets = 16;

int SheetsAfterPress(int sheets, TMouseButton button)
{
    if (button == TMouseButton::mbRight && sheets < kMostSheets) {
        return sheets + 1;
    }
    if (button == TMouseButton::mbLeft && sheets > kFewestSheets) {
        return sheets - 1;
    }
    return sheets;
}

} // namespace

void TForm1::Panel5MouseDown(TObject*, TMouseButton Button, TShiftState, int, int)
{
    Guarded([this, Button] { PreviewBox1->SetColumn(SheetsAfterPress(PreviewBox1->GetColumn(), Button)); });
}

void TForm1::Panel6MouseDown(TObject*, TMouseButton Button, TShiftState, int, int)
{
    Guarded([this, Button] { PreviewBox1->SetRow(SheetsAfterPress(PreviewBox1->GetRow(), Button)); });
}

void TForm1::PreviewBox1MouseDown(TObject*, TMouseButton Button, TShiftState, int, int)
{
    Guarded([this, Button] {
        const int ratio = PreviewBox1->GetRatio();
        if (Button == TMouseButton::mbRight && ratio < kRatioPercentRange.highest) {
            PreviewBox1->SetRatio(ratio + kRatioStepPercent);
        } else if (Button == TMouseButton::mbLeft && ratio > kRatioPercentRange.lowest) {
            PreviewBox1->SetRatio(ratio - kRatioStepPercent);
        }
    });
}

void TForm1::UpDown1Click(TObject*, TUDBtnType Button)
{
    Guarded([this, Button] {
        StepOrStepBack(
            *UpDown1, Button, [this] { return PreviewBox1->GetLineNumber(); },
            [this, Button] { PreviewBox1->SetLineNumber(PreviewBox1->GetLineNumber() + PositionStep(Button)); });
        UpdateCaption();
    });
}

void TForm1::UpDown2Click(TObject*, TUDBtnType Button)
{
    Guarded([this, Button] {
        StepOrStepBack(
            *UpDown2, Button, [this] { return PreviewBox1->GetPartition(); },
            [this, Button] { PreviewBox1->SetPartition(PreviewBox1->GetPartition() + PositionStep(Button)); });
        UpdateCaption();
    });
}

void TForm1::UpDown3Click(TObject*, TUDBtnType Button)
{
    SetMarginFrom(*UpDown3, Button, &TPreviewBox::GetPITopMargin, &TPreviewBox::SetPITopMargin);
}

void TForm1::UpDown4Click(TObject*, TUDBtnType Button)
{
    SetMarginFrom(*UpDown4, Button, &TPreviewBox::GetPIBottomMargin, &TPreviewBox::SetPIBottomMargin);
}

void TForm1::UpDown5Click(TObject*, TUDBtnType Button)
{
    SetMarginFrom(*UpDown5, Button, &TPreviewBox::GetPILeftMargin, &TPreviewBox::SetPILeftMargin);
}

void TForm1::UpDown6Click(TObject*, TUDBtnType Button)
{
    SetMarginFrom(*UpDown6, Button, &TPreviewBox::GetPIRightMargin, &TPreviewBox::SetPIRightMargin);
}

void TForm1::SetMarginFrom(TUpDown& upDown, TUDBtnType Button, TPercent (TPreviewBox::*getMargin)() const,
                           void (TPreviewBox::*setMargin)(TPercent))
{
    Guarded([&] {
        StepOrStepBack(
            upDown, Button, [&] { return static_cast<int>((PreviewBox1.get()->*getMargin)()); },
            [&] { (PreviewBox1.get()->*setMargin)(static_cast<TPercent>(upDown.Position())); });
        UpdateCaption();
    });
}

bool TForm1::ShowingPaperInfo() const
{
    return caption_ == PaperInfoCaption();
}

void TForm1::StepOrStepBack(TUpDown& upDown, TUDBtnType Button, const std::function<int()>& boxValue,
                            const std::function<void()>& change)
{
    const int valueBefore = boxValue();
    try {
        change();
    } catch (...) {
        // A box that kept its previous value has the control step back with it.
        if (boxValue() == valueBefore) {
            upDown.SetPosition(upDown.Position() - PositionStep(Button));
        }
        throw;
    }
}

void TForm1::UpdateCaption()
{
    if (ShowingPaperInfo()) {
        return;
    }
    const QString fileName = QString::fromStdString(EscapedName(FileNamePart(shownFilePath_)));
    SetCaption(QString::fromUtf8("%1 - %2 Pages  ( %3 枚 )")
                   .arg(fileName, QString::number(PreviewBox1->GetPageCount()),
                        QString::number(PreviewBox1->GetPaperCount())));
}
