#include "PlainText.h"

#include "CodePage.h"

#include <QStringDecoder>

namespace PlainText {

QString Decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString raw = utf8.decode(bytes);
    if (utf8.hasError()) {
        raw.clear();
        CodePage::Decode(CodePage::Ansi, std::string_view(bytes.constData(), size_t(bytes.size())), raw);
    }
    if (!raw.contains(QLatin1Char('\r')))
        return raw;
    QString text;
    text.reserve(raw.size());
    const QChar* p = raw.constData();
    const QChar* end = p + raw.size();
    for (; p < end; ++p) {
        if (*p == QLatin1Char('\r')) {
            text.append(QLatin1Char('\n'));
            if (p + 1 < end && p[1] == QLatin1Char('\n'))
                ++p;
        } else {
            text.append(*p);
        }
    }
    return text;
}

} // namespace PlainText
