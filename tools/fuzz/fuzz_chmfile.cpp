// Feeds arbitrary bytes as a .chm file to the help file reader: libmspack's directory listing and
// decompression through the reader's in-memory system, then the tables, sitemaps and pages read from
// it as the help window reads them. Run under ASan and UBSan.
#include "ChmHelpFile.h"
#include "HelpText.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::unique_ptr<QCoreApplication> app(new QCoreApplication(*argc, *argv));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto help =
        ChmHelpFile::fromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!help)
        return 0;
    for (quint32 context : {0u, 1u, 1000u, 0xFFFFFFFFu}) {
        if (const auto topic = help->contextTopic(context); topic && !help->Contains(topic->left(topic->indexOf('#'))))
            std::abort();
    }
    // Every page in the order of the directory, as the full-text search reads them.
    for (const QByteArray& path : help->Pages()) {
        if (!help->Contains(path))
            std::abort();
        if (const auto bytes = help->Read(path)) {
            if (bytes->size() > ChmHelpFile::MaxObjectSize)
                std::abort();
            const QString html = decodeHelpText(*bytes, help->Encoding());
            htmlTitle(html);
            htmlToPlainText(html);
        }
    }
    // Backwards again: the decompressor restarts at an earlier reset point.
    if (!help->defaultTopic().isEmpty())
        help->Read(help->defaultTopic());
    help->Resolve("/C:/building/machine/" + help->defaultTopic());
    return 0;
}
