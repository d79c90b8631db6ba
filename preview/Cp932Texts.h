// Fixed texts of the component. Every fixed text is written once, in UTF-8 as the sources
// are, and converted to code page 932 once when the program starts.
#pragma once

#include "platform/ByteText.h"
#include "platform/Types.h"

// "漢": a row needs room for one full-width character after its line-number field.
inline const AnsiString kFullWidthSample = Utf8ToCp932("漢");
// "漢字": its text height is the row height, and the header and footer height.
inline const AnsiString kRowHeightSample = Utf8ToCp932("漢字");
// The samples in the code page a surface's font reads its text in.
inline const AnsiString& FullWidthSample(TCodePage codePage)
{
    static const AnsiString utf8 = "漢";
    return codePage == TCodePage::cpUtf8 ? utf8 : kFullWidthSample;
}
inline const AnsiString& RowHeightSample(TCodePage codePage)
{
    static const AnsiString utf8 = "漢字";
    return codePage == TCodePage::cpUtf8 ? utf8 : kRowHeightSample;
}
// "ＭＳ ゴシック": the default face of the text and the face of header and footer.
inline const AnsiString kGothicFaceName = Utf8ToCp932("ＭＳ ゴシック");
