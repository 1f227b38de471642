// Feeds arbitrary bytes to the stages of the RTF reader that need no document: the test that takes
// bytes as RTF, the tokenizer (with \bin data skipped as the reader skips it), the control-word table
// and the code-page decoder, whose output must encode back to itself. Tens of thousands of runs a
// second, where the whole reader manages hundreds. Run by run-fuzz.sh under ASan and UBSan.
#include "CodePage.h"
#include "RtfControlWords.h"
#include "RtfReader.h"
#include "RtfTokenizer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool within(std::string_view part, std::string_view whole)
{
    return part.empty() ||
           (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)Rtf::isRtf(QByteArray::fromRawData(input.data(), qsizetype(size)));

    // The first byte picks the character set whose code page decodes the text.
    const int charset = size ? data[0] : 0;
    int codePage = CodePage::fromCharset(charset);
    if (codePage == 0)
        codePage = CodePage::Ansi;

    RtfTokenizer tokens(input);
    std::string bytes;
    size_t before = 0;
    for (;;) {
        const RtfTokenizer::Token t = tokens.Next();
        const size_t after = tokens.Position();
        if (after > size || (t.kind != RtfTokenizer::End && after <= before))
            std::abort(); // every token moves on, and never past the end
        before = after;
        // Words and text point into the input; only a backslash before a line end stands for \par.
        if (!within(t.text, input) || (!within(t.word, input) && t.word != "par"))
            std::abort();
        if (t.kind == RtfTokenizer::End)
            break;
        switch (t.kind) {
        case RtfTokenizer::ControlWord: {
            const Rtf::ControlWord word = Rtf::lookUp(t.word);
            if (word.word == Rtf::Word::Bin && t.hasParam && t.param > 0) {
                tokens.skipBytes(t.param);
                before = tokens.Position();
                if (before > size)
                    std::abort();
            }
            break;
        }
        case RtfTokenizer::ControlSymbol:
            if (t.symbol == '\'' && t.param >= 0)
                bytes.push_back(char(t.param));
            break;
        case RtfTokenizer::Text:
            bytes.append(t.text);
            break;
        default:
            break;
        }
    }

    QString text;
    CodePage::Decode(codePage, bytes, text);
    const std::string encoded = CodePage::Encode(codePage, text);
    if (!encoded.empty()) {
        QString again;
        CodePage::Decode(codePage, encoded, again);
        if (again != text)
            std::abort(); // what the writer encodes must decode to the same text
    }
    return 0;
}
