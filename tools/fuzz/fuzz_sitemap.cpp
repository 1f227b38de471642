// Feeds arbitrary bytes to the help viewer's text readers: the sitemap parser (contents and index), the
// page decoding, and the plain-text, title and nesting scans that decide how a page is shown. Checks
// what must hold for any input: entries nest at most one level deeper than the entry before them, and
// measuring stops at its limits. Run by run-fuzz.sh under ASan and UBSan.
#include "ChmTables.h"
#include "HelpText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& encoding : {QByteArray(), QByteArray("windows-1251")}) {
        const QList<SitemapEntry> entries = parseSitemap(bytes, encoding);
        int previous = -1;
        for (const SitemapEntry& entry : entries) {
            if (entry.Depth < 0 || entry.Depth > previous + 1)
                std::abort();
            previous = entry.Depth;
        }
    }
    const QString text = decodeHelpText(bytes, encodingForLcid(size > 0 ? data[0] | 0x400 : 0));
    const HtmlNesting nesting = measureNesting(text, 200, 8);
    if (nesting.Elements > 201 || nesting.Tables > 9 || nesting.Tables > nesting.Elements)
        std::abort();
    htmlTitle(text);
    foldForSearch(htmlToPlainText(text), true);
    decodeEntities(text);
    return 0;
}
