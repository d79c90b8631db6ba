// A font description in the terms of the original class library: a point size and a pixel
// height tied together by the pixels per inch of the device the font is meant for.
#pragma once

#include <cstdint>

#include "platform/Types.h"

using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1u << 0;
constexpr TFontStyles fsItalic = 1u << 1;
constexpr TFontStyles fsUnderline = 1u << 2;
constexpr TFontStyles fsStrikeOut = 1u << 3;

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

using TFontCharset = std::uint8_t;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
// As the original platform, a surface reads the bytes it is given to draw in the code page of
// its font's character set: UTF-8 for this one, code page 932 for every other.
constexpr TFontCharset UTF8_CHARSET = 254;

// The code page in which text drawn in a font of `charset` is read.
constexpr TCodePage CodePageOfCharset(TFontCharset charset)
{
    return charset == UTF8_CHARSET ? TCodePage::cpUtf8 : TCodePage::cp932;
}

// Pixels per inch of the screen the platform assumes for new fonts when no screen is known.
constexpr int kDefaultScreenPixelsPerInch = 96;

class TFont {
public:
    // A new font is meant for the screen: its pixels per inch are the screen's.
    TFont();

    // Name is code page 932 bytes, as the original face names ("ＭＳ ゴシック").
    const AnsiString& Name() const { return name_; }
    void SetName(const AnsiString& name) { name_ = name; }

    // Height in pixels at PixelsPerInch: negative is the character height (the em, without
    // internal leading), positive the cell height, as in the original class library.
    int Height() const { return height_; }
    void SetHeight(int pixels) { height_ = pixels; }

    // Size in points: -Height × 72 / PixelsPerInch, rounded. Setting it derives Height.
    int Size() const;
    void SetSize(int points);

    int PixelsPerInch() const { return pixelsPerInch_; }
    // Changes only the device the height is meant for; Height stays.
    void SetPixelsPerInch(int pixelsPerInch) { pixelsPerInch_ = pixelsPerInch; }

    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style) { style_ = style; }
    TFontCharset Charset() const { return charset_; }
    void SetCharset(TFontCharset charset) { charset_ = charset; }
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch pitch) { pitch_ = pitch; }
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }

    // The assignment rule: copies every attribute; when the two pixels per inch differ, this
    // font keeps its own pixels per inch and the source's size in whole points, and derives
    // its height as -round(size × pixels per inch / 72).
    void Assign(const TFont& source);

    // The pixel size of the em to render with (|Height| for a character height).
    int EmPixels() const { return height_ < 0 ? -height_ : height_; }

    friend bool operator==(const TFont&, const TFont&) = default;

private:
    AnsiString name_;
    int height_;
    int pixelsPerInch_;
    TFontStyles style_ = 0;
    TFontCharset charset_ = DEFAULT_CHARSET;
    TFontPitch pitch_ = TFontPitch::fpDefault;
    TColor color_ = clWindowText;
};

// round(a × b / c) with halves away from zero and a 64-bit intermediate, as MulDiv.
int MulDiv(int a, int b, int c);
