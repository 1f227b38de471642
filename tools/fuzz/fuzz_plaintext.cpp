// Feeds arbitrary bytes to the plain-text reader. What it reads holds no CR, no U+FFFD that the input
// did not spell (or that stands for an ill-formed UTF-16 unit), no lone surrogate, and a note of that
// text saved as RTF reads back to the same text. Run by run-fuzz.sh under ASan and UBSan.
#include "PlainText.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// How many U+FFFD the reader may produce: those the input spells, plus one per ill-formed unit of
// UTF-16 (a lone surrogate, an odd last byte).
qsizetype allowedReplacements(const QByteArray& bytes)
{
    const bool le = bytes.startsWith("\xFF\xFE"), be = bytes.startsWith("\xFE\xFF");
    if (le || be) {
        qsizetype count = 0;
        const qsizetype units = (bytes.size() - 2) / 2;
        auto unit = [&](qsizetype i) {
            const auto a = uchar(bytes[2 + 2 * i]), b = uchar(bytes[3 + 2 * i]);
            return char16_t(le ? a | b << 8 : a << 8 | b);
        };
        for (qsizetype i = 0; i < units; ++i) {
            const char16_t u = unit(i);
            if (u == 0xFFFD)
                ++count;
            else if (QChar::isHighSurrogate(u) && i + 1 < units && QChar::isLowSurrogate(unit(i + 1)))
                ++i;
            else if (QChar::isSurrogate(u))
                ++count;
        }
        return count + (bytes.size() % 2);
    }
    return bytes.count("\xEF\xBF\xBD");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(*argc, *argv));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = PlainText::Decode(bytes);
    if (text.contains(u'\r'))
        std::abort();
    if (text.count(QChar(QChar::ReplacementCharacter)) > allowedReplacements(bytes))
        std::abort();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            std::abort();
    }

    // The note as the control holds it, saved as RTF and read again.
    static QTextDocument& note = *new QTextDocument;
    static QTextDocument& again = *new QTextDocument;
    note.clear();
    QTextCursor(&note).insertText(text);
    if (!Rtf::Read(Rtf::Write(note), again))
        std::abort();
    if (again.toPlainText() != note.toPlainText())
        std::abort();
    return 0;
}
