// Feeds arbitrary bytes to the RTF reader, decodes the pictures it read and writes what it read back out; the
// result must read again. Run by run-fuzz.sh under ASan and UBSan.
#include "Picture.h"
#include "PictureHandler.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(*argc, *argv));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The documents live as long as the fuzzer: reading clears them, and building them anew for every
    // input took a good part of each run.
    static QTextDocument& doc = *new QTextDocument;
    static QTextDocument& again = *new QTextDocument;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!Rtf::Read(bytes, doc))
        return 0;
    // Pictures are decoded as they would be shown.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const Picture p = pictureOf(it.fragment().charFormat()); !p.isNull())
                PictureCache::decode(p, QSize(64, 64));
    const QByteArray written = Rtf::Write(doc);
    if (!Rtf::Read(written, again) || again.toPlainText() != doc.toPlainText())
        std::abort(); // what the writer writes must read back to the same text
    return 0;
}
