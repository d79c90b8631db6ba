// The Qt side of the platform layer, for the platform's own sources, the demo window and
// tests. The preview component never includes this header.
#pragma once

#include <QFont>
#include <QMouseEvent>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <optional>
#include <string_view>

#include "platform/DeviceCaps.h"
#include "platform/Font.h"
#include "platform/Types.h"

QString Cp932ToQString(std::string_view bytes);
// `bytes` read in `codePage`: every byte that forms no character is one U+FFFD.
QString TextToQString(std::string_view bytes, TCodePage codePage);
// Text drawn or measured in `font`: read in the code page of its character set.
inline QString TextToQString(std::string_view bytes, const TFont& font)
{
    return TextToQString(bytes, CodePageOfCharset(font.Charset()));
}
AnsiString QStringToCp932(const QString& text);

// Whether `face` is Qt's face of empty boxes, which it draws characters with that no installed
// face has (and every character where fontconfig finds no font at all): it has no tables and
// no family, whose query crashes, and claims every character, U+FFFF too.
bool IsBoxFace(const QRawFont& face);
// The face's family, empty for the face of boxes.
QString FamilyOf(const QRawFont& face);

// Lays `layout`'s whole text out as one line that never wraps, as a row is shaped whole; the
// line is invalid where the text has none.
QTextLine LayOutOneLine(QTextLayout& layout);

// The Qt font that renders and measures `font` at its pixel height (its em in pixels),
// the face name decoded from code page 932 (substitutions then map Windows names).
QFont ToQFont(const TFont& font);
// A font description for a Qt font chosen by a person (the font dialog), at `pixelsPerInch`.
TFont FromQFont(const QFont& font, int pixelsPerInch);

// A Qt mouse button as ours; none for buttons the original had no name for.
std::optional<TMouseButton> MouseButtonOf(Qt::MouseButton button);
// Keys and buttons held during a Qt mouse event, as a shift state.
TShiftState ShiftStateOf(const QMouseEvent& event);

// The toolkit's side of the core's seams, installed by InstallQtPlatform: the primary screen's
// logical dots per inch (96 without a screen), and the date and time of now in the user's
// locale.
int QtScreenDeviceCaps(TDeviceCap capability);
AnsiString QtDateTimeNowText();
