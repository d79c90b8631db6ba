#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include "platform/ByteText.h"
#include "platform/qt/QtBridge.h"

namespace {

// The long time format without its time-zone field ("t"): the original platform's long time
// names no zone. Quoted literal text is kept as it stands.
QString LongTimeFormatWithoutZone(const QString& format)
{
    QString kept;
    bool inQuote = false;
    for (const QChar character : format) {
        if (character == u'\'') {
            inQuote = !inQuote;
        }
        if (!inQuote && character == u't') {
            continue;
        }
        kept.append(character);
    }
    return kept.trimmed();
}

} // namespace

AnsiString QtDateTimeNowText()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = locale.toString(now.date(), QLocale::ShortFormat);
    const QString time = locale.toString(now.time(), LongTimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
    const QByteArray utf8 = (date + u' ' + time).toUtf8();
    return Utf8ToCp932(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
