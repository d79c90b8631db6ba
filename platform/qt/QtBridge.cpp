/*
 * Translates between the core's types and Qt's: text, fonts, mouse buttons and modifier keys, with
 * helpers for raw font faces and one-line layouts. Text goes to Qt through UTF-16 and comes back
 * through UTF-8, and the font conversions use the same text functions for family names. Nothing is
 * kept between calls.
 */
#include "platform/qt/QtBridge.h"

#include <QFontMetricsF>

#include <cmath>
#include <string>

#include "platform/ByteText.h"
#include "platform/Utf8Text.h"

QString Cp932ToQString(std::string_view bytes)
{
    const std::u16string utf16 = Cp932ToUtf16(bytes);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

QString TextToQString(std::string_view bytes, TCodePage codePage)
{
    // Any code page other than cp932 is read as UTF-8.
    if (codePage == TCodePage::cp932) {
        return Cp932ToQString(bytes);
    }
    const std::u16string utf16 = Utf8ToUtf16(bytes);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

bool IsBoxFace(const QRawFont& face)
{
    return !face.isValid() || (face.fontTable("head").isEmpty() && face.fontTable("cmap").isEmpty() &&
                               face.supportsCharacter(QChar(0xFFFF)));
}

// Empty for a box face, so that its name is not taken for a real family.
QString FamilyOf(const QRawFont& face)
{
    return IsBoxFace(face) ? QString() : face.familyName();
}

AnsiString QStringToCp932(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToCp932(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QFont ToQFont(const TFont& font)
{
    QFont qfont(Cp932ToQString(font.Name()));
    // A pixel size of 0 is refused by Qt; such a font draws nothing visible anyway.
    qfont.setPixelSize(font.EmPixels() > 0 ? font.EmPixels() : 1);
    const TFontStyles style = font.Style();
    qfont.setBold((style & fsBold) != 0);
    qfont.setItalic((style & fsItalic) != 0);
    qfont.setUnderline((style & fsUnderline) != 0);
    qfont.setStrikeOut((style & fsStrikeOut) != 0);
    if (font.Pitch() == TFontPitch::fpFixed) {
        qfont.setFixedPitch(true);
    }
    // Hinted advances depend on the device; unhinted ones make measuring and PDF output agree.
    qfont.setHintingPreference(QFont::PreferNoHinting);
    return qfont;
}

TFont FromQFont(const QFont& font, int pixelsPerInch)
{
    TFont result;
    result.SetPixelsPerInch(pixelsPerInch);
    result.SetName(QStringToCp932(font.family()));
    // Qt reports -1 for whichever of point size and pixel size was not set, so the font's size
    // comes from the one that was. Fractional points are rounded: 10.5 becomes 11.
    if (font.pointSizeF() > 0) {
        result.SetSize(static_cast<int>(std::lround(font.pointSizeF())));
    } else if (font.pixelSize() > 0) {
        result.SetHeight(-font.pixelSize());
    }
    TFontStyles style = 0;
    if (font.bold()) {
        style |= fsBold;
    }
    if (font.italic()) {
        style |= fsItalic;
    }
    if (font.underline()) {
        style |= fsUnderline;
    }
    if (font.strikeOut()) {
        style |= fsStrikeOut;
    }
    result.SetStyle(style);
    result.SetCharset(SHIFTJIS_CHARSET);
    return result;
}

// Further buttons, such as back and forward, give nullopt, so callers must check before use.
std::optional<TMouseButton> MouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return TMouseButton::mbLeft;
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return std::nullopt;
    }
}

TShiftState ShiftStateOf(const QMouseEvent& event)
{
    TShiftState shift = 0;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier) {
        shift |= ssShift;
    }
    if (modifiers & Qt::ControlModifier) {
        shift |= ssCtrl;
    }
    if (modifiers & Qt::AltModifier) {
        shift |= ssAlt;
    }
    // Qt counts the pressed button as held in a press event, but no longer counts the released one
    // in a release event.
    const Qt::MouseButtons held = event.buttons();
    if (held & Qt::LeftButton) {
        shift |= ssLeft;
    }
    if (held & Qt::RightButton) {
        shift |= ssRight;
    }
    if (held & Qt::MiddleButton) {
        shift |= ssMiddle;
    }
    return shift;
}

// Puts the whole text on one line however wide it is. The returned line refers to the layout's
// data, so `layout` must outlive it.
QTextLine LayOutOneLine(QTextLayout& layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Qt allows lines to be created only between beginLayout and endLayout.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        // The column count is the text's length in UTF-16 units, enough for the line to take in
        // everything.
        line.setNumColumns(static_cast<int>(layout.text().size()));
    }
    layout.endLayout();
    return line;
}
