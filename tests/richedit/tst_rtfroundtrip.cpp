// Property: a document written as RTF reads back to the same text and formats, over many random
// documents (seeded, so a failure repeats).
#include "RichEditTestSupport.h"
#include "ListFormat.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TabStops.h"

#include <QRandomGenerator>
#include <QTextCursor>
#include <QtTest>

namespace {

// Pieces of text that exercise escapes, code pages and Unicode.
const QStringList pieces = {
    u"Hallo"_qs,  u" Welt "_qs, u"123"_qs,    u"äöüßÄÖÜ"_qs, u"€‚ƒ„…†‡ˆ‰Š‹Œ"_qs, u"\\{}"_qs,
    u"\t"_qs,     u"\u2028"_qs, u"\u00A0"_qs, u"\u00AD"_qs,  u"\u2011"_qs,       u"čšžřů"_qs,
    u"αβγΩ"_qs,   u"Привет"_qs, u"日本語"_qs, u"😀𝄞"_qs,      u"\u0080\u0081"_qs, u"x;y"_qs,
    u"\u0001"_qs, u"?"_qs,      u"a b"_qs,    u"\uF0B7"_qs,   u"\uFFFC"_qs,
};

// Font entry the random formats draw from: a face name and the character set stored in
// CharsetProperty, where -1 leaves that property unset.
struct Face
{
    QString name;
    // Any value of 0 or more is put in CharsetProperty as it stands; -1 stores nothing, so the
    // font carries no character set at all.
    int charset; // -1: none
};
// Some names repeat with different character sets, and one name holds braces, so the writer's font
// table must keep same-named faces apart and escape the name.
const Face faces[] = {
    {u"Arial"_qs, 0},         {u"Times New Roman"_qs, 0}, {u"MS Sans Serif"_qs, -1},
    {u"Courier New"_qs, 238}, {u"Tahoma"_qs, 161},        {u"Arial"_qs, 204},
    {u"ＭＳ 明朝"_qs, 128},   {u"Symbol"_qs, 2},          {u"Face{with}brace"_qs, 1},
    {u"Symbol"_qs, -1}, // read as symbols for want of a character set
};

// Each attribute is drawn on its own, so any mix can occur, including formats with no face and no
// size; all draws come from the one seeded generator, so a seed always rebuilds the same format.
QTextCharFormat randomFormat(QRandomGenerator& rng)
{
    QTextCharFormat f;
    // bounded(5) is nonzero four times in five, so about one run in five keeps the document's
    // default face.
    if (rng.bounded(5)) {
        const Face& face = faces[rng.bounded(int(std::size(faces)))];
        f.setFontFamilies(QStringList{face.name});
        // Faces with charset -1 get no CharsetProperty, which leaves the reader to decide how to
        // interpret their bytes.
        if (face.charset >= 0)
            f.setProperty(CharsetProperty, face.charset);
    }
    // One run in eight gets a pixel size from 4 to 99; of the rest, four in five get a point size.
    // bounded(2, 200) / 2.0 gives 1.0 to 99.5 in half-point steps, which matches RTF's half-point
    // \fs unit, so point sizes can survive the round trip exactly.
    if (rng.bounded(8) == 0)
        f.setProperty(QTextFormat::FontPixelSize, rng.bounded(4, 100)); // written as whole points
    else if (rng.bounded(5))
        f.setFontPointSize(rng.bounded(2, 200) / 2.0);
    // About one run in six gets a vertical offset from -40 to 40 inclusive; bounded's upper bound
    // is exclusive, hence 41.
    if (rng.bounded(6) == 0)
        f.setProperty(OffsetProperty, rng.bounded(-40, 41));
    if (rng.bounded(2))
        f.setFontWeight(QFont::Bold);
    // A 0 or 1 from bounded(2) converts to false or true, so italic and underline are each set on
    // about half the runs.
    f.setFontItalic(rng.bounded(2));
    f.setFontUnderline(rng.bounded(2));
    f.setFontStrikeOut(rng.bounded(3) == 0);
    // Values 0 and 3 leave the normal vertical alignment, so super- and subscript each come up one
    // time in four.
    const int v = rng.bounded(4);
    if (v == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (v == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // bounded(0x1000000) covers every 24-bit RGB value, and a QColor built from a QRgb is always
    // opaque, so only the red, green and blue channels are tested.
    if (rng.bounded(2))
        f.setForeground(QColor(QRgb(rng.bounded(0x1000000))));
    if (rng.bounded(4) == 0)
        f.setBackground(QColor(QRgb(rng.bounded(0x1000000))));
    return f;
}

// Paragraph format with one of four alignments and, half the time, margins and a first-line indent
// drawn in twips and converted to pixels.
QTextBlockFormat randomBlock(QRandomGenerator& rng)
{
    static const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                               Qt::AlignJustify};
    QTextBlockFormat b;
    b.setAlignment(alignments[rng.bounded(4)]);
    if (rng.bounded(2)) {
        // Bounds are in twips; the indent may be negative (a hanging first line), while both
        // margins stay at zero or above.
        b.setLeftMargin(rng.bounded(0, 5000) / TwipsPerPixel);
        b.setRightMargin(rng.bounded(0, 3000) / TwipsPerPixel);
        b.setTextIndent(rng.bounded(-1000, 2000) / TwipsPerPixel);
    }
    return b;
}

// Builds one to seven paragraphs, each holding zero to five runs. Paragraphs with no runs are
// empty, so the writer must also handle paragraphs that have only a format.
void fillRandom(QTextDocument& doc, QRandomGenerator& rng)
{
    QTextCursor c(&doc);
    const int blocks = rng.bounded(1, 8);
    for (int i = 0; i < blocks; ++i) {
        // The first paragraph already exists in a new document; each later one is opened first, so
        // its own random format lands on the new paragraph.
        if (i > 0)
            c.insertBlock();
        // The paragraph format is set before any text goes in, so the runs inserted afterwards all
        // belong to this paragraph.
        c.setBlockFormat(randomBlock(rng));
        const int runs = rng.bounded(0, 6);
        for (int r = 0; r < runs; ++r) {
            QString text;
            // Each run joins one to three pieces in one format, so neighbouring pieces, such as a
            // backslash followed by a digit, must be escaped together.
            for (int n = rng.bounded(1, 4); n > 0; --n)
                text += pieces[rng.bounded(int(pieces.size()))];
            c.insertText(text, randomFormat(rng));
        }
    }
}

// Text and per-character formats of each paragraph, and each paragraph's format.
QStringList contents(const QTextDocument& doc)
{
    // One line per paragraph with its format, then one line per character: its code as four-digit
    // hex plus a description of its format. A difference therefore names the exact character and
    // format that changed.
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // describeBlock prints only the paragraph's format; its characters follow as separate
        // lines.
        out << QStringLiteral("paragraph %1").arg(describeBlock(b.blockFormat())); // its text: below
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // The format is described against the document's default font, so a run with no face
            // of its own matches a run named after the default face only when both documents share
            // that default.
            const QString format = describeFormat(frag.charFormat(), doc.defaultFont());
            // A symbol shown by its Unicode equivalent counts as the character that is saved.
            const int symbol = frag.charFormat().intProperty(SymbolCharProperty);
            // If SymbolCharProperty is set (a nonzero value), every character of the fragment is
            // reported as that code; otherwise as its own UTF-16 unit, so a surrogate pair yields
            // two lines.
            for (int i = 0; i < frag.length(); ++i)
                out << QStringLiteral("  %1 %2")
                           .arg(symbol ? symbol : frag.text().at(i).unicode(), 4, 16)
                           .arg(format);
        }
    }
    return out;
}

// Per paragraph: its list item, the marked characters and its tab stops.
QStringList listsAndTabs(const QTextDocument& doc)
{
    // One line per paragraph, even an empty one, so both documents need the same number of
    // paragraphs to compare equal.
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        QString line;
        if (f.hasProperty(ListProperty)) {
            // The level, the kind and the start number are compared; the list's own number is left
            // out, since it may change on a write.
            const ListItem item = f.property(ListProperty).value<ListItem>();
            // A list's number may change (legacy lists are written as lists of the list table).
            line = QStringLiteral("list level %1 kind %2 [%3|%4|%5|%6] start %7 ")
                       .arg(item.level)
                       .arg(int(item.format.kind))
                       .arg(item.format.bullet, item.format.before, item.format.after, item.format.text)
                       .arg(item.format.start);
        }
        // List marks are characters in the text tagged with ListMarkProperty; joined together they
        // give the visible mark, such as "1.\t".
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().boolProperty(ListMarkProperty))
                line += it.fragment().text();
        // Each stop is printed as kind, position and leader, in the order tabStops returns them.
        for (const TabStop& stop : tabStops(f))
            line += QStringLiteral(" tab %1 %2 %3").arg(int(stop.kind)).arg(stop.position).arg(int(stop.leader));
        out << line;
    }
    return out;
}

} // namespace

// Qt Test object; each private slot is one test, and each slot ending in _data supplies the rows
// for the slot of the same name.
class TestRtfRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void randomDocumentsReadBackUnchanged();
    void writerDeclaresUnicodeSkipOnlyWhenUsed();
    void writerSpellsWhatPeersRead_data();
    void writerSpellsWhatPeersRead();
    void outsideFilesSaveWhatTheyHold_data();
    void outsideFilesSaveWhatTheyHold();
    void fontsChangedMidwayReadBackTheSame_data();
    void fontsChangedMidwayReadBackTheSame();
    void keptContentWrittenOnce();
    void tablesWrittenWhateverTheirCells();
    void paragraphsWithoutTheirMarkAreNoItems();
};

// Enter at an item's end gives a paragraph with the item's format but no mark; deleting a mark leaves
// the same. Neither shows as an item, so neither is written as one.
void TestRtfRoundTrip::paragraphsWithoutTheirMarkAreNoItems()
{
    // A one-level list whose level text yields "1." and "2." marks; both paragraphs become items
    // of \ls1 with a hanging indent.
    QTextDocument doc;
    QVERIFY(Rtf::Read("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\fi-360\\li720\\ls1 eins\\par zwei}",
                      doc));
    // Enter at the end of the last item: the new paragraph copies the item's format, ListProperty
    // included, but it gets no mark.
    QTextCursor c(doc.lastBlock());
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertBlock();
    c.insertText(u"neu"_qs);
    // Selects the three mark characters "2.\t" at the start of the second paragraph, which leaves
    // the list format with no mark.
    c.setPosition(doc.findBlockByNumber(1).position());
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 3); // "2.\t"
    c.removeSelectedText();
    // Only the first paragraph still shows a mark; the other two keep ListProperty, as the next
    // check confirms for the last one.
    QCOMPARE(documentText(doc), u"1.\teins\nzwei\nneu"_qs);
    QVERIFY(doc.lastBlock().blockFormat().hasProperty(ListProperty));
    const QByteArray rtf = Rtf::Write(doc);
    // Two occurrences, one in the override table and one on the first item, prove that neither
    // unmarked paragraph was written as an item.
    QCOMPARE(rtf.count("\\ls1"), 2); // the item and the override table
    QTextDocument again;
    QVERIFY(Rtf::Read(rtf, again));
    QCOMPARE(documentText(again), documentText(doc));
    QVERIFY(again.firstBlock().blockFormat().hasProperty(ListProperty));
    QVERIFY(!again.findBlockByNumber(1).blockFormat().hasProperty(ListProperty));
    QVERIFY(!again.lastBlock().blockFormat().hasProperty(ListProperty));
}

// 400 seeds, each building, writing, reading and rewriting one random document; a failing seed
// reproduces on its own.
void TestRtfRoundTrip::randomDocumentsReadBackUnchanged()
{
    // The same base font serves the writer's side and the comparison, so default-sized,
    // default-face text reads as "no own format" in both documents.
    const QFont base(QStringLiteral("MS Sans Serif"), 8);
    for (quint32 seed = 1; seed <= 400; ++seed) {
        QRandomGenerator rng(seed);
        QTextDocument original;
        original.setDefaultFont(base);
        fillRandom(original, rng);
        const QByteArray rtf = Rtf::Write(original);
        QTextDocument read;
        // The face must not matter; text of the default size takes the default font.
        read.setDefaultFont(QFont(QStringLiteral("DejaVu Serif"), 8));
        QVERIFY2(Rtf::Read(rtf, read), qPrintable(QStringLiteral("seed %1").arg(seed)));
        // The reader names every font, so compare against the writer's defaults.
        read.setDefaultFont(base);
        const QStringList expected = contents(original);
        const QStringList actual = contents(read);
        // The seed and the full RTF are printed before QCOMPARE stops the test, so a failure can
        // be traced in the written bytes.
        if (actual != expected) {
            qWarning("seed %u\n%s", seed, rtf.constData());
            QCOMPARE(actual, expected);
        }
        // Written once more, the document gives the same bytes.
        QCOMPARE(Rtf::Write(read), rtf);
    }
}

void TestRtfRoundTrip::writerDeclaresUnicodeSkipOnlyWhenUsed()
{
    QTextDocument doc;
    doc.setPlainText(u"Grüße €"_qs);
    const QByteArray ansi = Rtf::Write(doc);
    // The header fixes code page 1252 and font 0 as the default before the font table begins.
    QVERIFY(ansi.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl"));
    QVERIFY(!ansi.contains("\\uc1"));
    QVERIFY(!ansi.contains("\\u"));
    QVERIFY(ansi.contains("Gr\\'fc\\'dfe \\'80"));
    doc.setPlainText(u"Ω"_qs);
    const QByteArray unicode = Rtf::Write(doc);
    QVERIFY(unicode.contains("\\uc1"));
    QVERIFY(unicode.contains("\\u937 ?"));
}

void TestRtfRoundTrip::writerSpellsWhatPeersRead_data()
{
    // The document is RTF read by us, HTML read by Qt, or else typed text without a format of its
    // own, in a document whose default font is set in pixels as a note's is.
    QTest::addColumn<QByteArray>("input");
    // Substrings the written RTF must contain, matched byte for byte after conversion to Latin-1.
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("lacks");
    // A shared font table: f1 has character set 1, and f2 and f3 are symbol faces with character
    // set 2. It has no closing brace; every row adds its body and the final "}".
    const QByteArray fonts = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset1 Arial;}{\\f2\\fcharset2 Symbol;}"
                             "{\\f3\\fcharset2 Wingdings;}}";
    QTest::newRow("typed text in the size shown: 11 px are 8 pt")
        << QByteArray("Hallo") << QStringList{"\\fs16 Hallo"} << QStringList{"\\fs24"};
    QTest::newRow("a pixel size of a run")
        << QByteArray("<span style='font-size:16px'>x</span>") << QStringList{"\\fs24 x"} << QStringList{};
    QTest::newRow("read text of the default size stays in the default font")
        << QByteArray(fonts + "\\f0\\fs16 a\\fs17 b}") << QStringList{"\\fs16 a", "\\fs17 b"}
        << QStringList{};
    QTest::newRow("default character set as Unicode with a Windows-1252 fallback")
        << QByteArray(fonts + "\\f1 Gr\\u252\\'fc\\u223\\'df\\u8364?\\u937?}")
        << QStringList{"Gr\\u252 \\'fc\\u223 \\'df\\u8364 \\'80\\u937 ?"} << QStringList{};
    QTest::newRow("super and sub closed where the next run starts")
        << QByteArray(fonts + "a\\super b\\nosupersub c\\sub d\\nosupersub e}")
        << QStringList{"\\plain\\nosupersub\\f1\\fs24 c", "\\plain\\nosupersub\\f1\\fs24 e"} << QStringList{};
    QTest::newRow("offsets written and closed")
        << QByteArray(fonts + "a\\up6 b\\dn4 c\\up0 d}")
        << QStringList{"\\up6 b", "\\dn4 c", "\\plain\\up0\\f1\\fs24 d"} << QStringList{};
    QTest::newRow("symbols written back as they were read")
        << QByteArray(fonts + "\\f2\\u61623\\'b7\\'b7\\u-3867?x\\f3\\'a7\\u61692?}")
        << QStringList{"\\'b7\\'b7\\'e5x", "\\'a7\\'fc", "\\fcharset2 Symbol;", "\\fcharset2 Wingdings;"}
        << QStringList{"\\u8226", "\\u8721"};
}

// The input kind is chosen by prefix: RTF goes to the reader, '<' to Qt's HTML import, and
// anything else is inserted as plain text.
void TestRtfRoundTrip::writerSpellsWhatPeersRead()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, lacks);
    // The default is set in pixels rather than points, so the writer must convert pixel sizes into
    // half points.
    QFont noteFont(QStringLiteral("MS Sans Serif"));
    noteFont.setPixelSize(11);
    QTextDocument doc;
    doc.setDefaultFont(noteFont);
    if (input.startsWith("{\\rtf"))
        QVERIFY(Rtf::Read(input, doc));
    else if (input.startsWith('<'))
        QTextCursor(&doc).insertHtml(QString::fromUtf8(input));
    else
        QTextCursor(&doc).insertText(QString::fromUtf8(input));
    // Each failure message shows the missing or unwanted piece together with the whole output.
    const QByteArray rtf = Rtf::Write(doc);
    for (const QString& piece : contains)
        QVERIFY2(rtf.contains(piece.toLatin1()), qPrintable(piece + u"\n"_qs + QString::fromLatin1(rtf)));
    for (const QString& piece : lacks)
        QVERIFY2(!rtf.contains(piece.toLatin1()), qPrintable(piece + u"\n"_qs + QString::fromLatin1(rtf)));
    // And it reads back to the same document.
    QTextDocument again;
    // The second document gets the same default font, so rewriting it must reproduce the first
    // output byte for byte.
    again.setDefaultFont(noteFont);
    QVERIFY(Rtf::Read(rtf, again));
    QCOMPARE(Rtf::Write(again), rtf);
}

// Everything a format of the document keeps, per paragraph and character, with kept pieces of RTF.
QStringList keptContents(const QTextDocument& doc)
{
    // Extends contents() with each paragraph's number, its table placement and the RTF it keeps,
    // plus each fragment that carries kept RTF, so the round trip cannot lose kept pieces.
    QStringList out = contents(doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        out << u"paragraph %1 %2 kept %3"_qs.arg(b.blockNumber())
                   .arg(describeTableParagraph(b, true), bf.stringProperty(KeptRtfProperty));
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().hasProperty(KeptRtfProperty))
                out << it.fragment().text() + u" kept "_qs + it.fragment().charFormat().stringProperty(KeptRtfProperty);
    }
    return out;
}

// Loads a file from the fixtures folder; if the file cannot be opened it returns an empty array.
QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(FIXTURES_DIR "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files of other programs, saved: what the save must hold, and that it reads back to the same
// document, which saves to the same bytes.
void TestRtfRoundTrip::outsideFilesSaveWhatTheyHold_data()
{
    // File name under the fixtures folder; each row lists pieces the first save must contain.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("contains");
    QTest::newRow("hidden text as \\v")
        << u"hidden.rtf"_qs
        << QStringList{"Sichtbar{\\v  versteckt }weiter", "Ende{\\v\\b  fett versteckt}\\par", "{\\v nur versteckt}\\par"};
    QTest::newRow("footnotes as footnotes")
        << u"footnote.rtf"_qs
        << QStringList{"note{\\super\\chftn}{\\footnote\\pard\\plain {\\super\\chftn} Die Fu\\u223 ?note selbst.}.",
                       "Zweite{\\super\\chftn}{\\footnote\\pard\\plain {\\super\\chftn} Noch eine\\par zweiter "
                       "Absatz.}\\par"};
    QTest::newRow("a table with its cells' boundaries and alignments")
        << u"table.rtf"_qs
        << QStringList{"\\trowd\\cellx2000\\cellx4000\\cellx6000\r\n\\pard\\intbl \\plain\\f1\\fs24 links\\cell\r\n",
                       "\\pard\\intbl\\qc mitte\\cell", "\\pard\\intbl\\qr rechts\\cell\\row", "\\pard\\intbl A\\par",
                       "\\pard\\intbl zweiter Absatz\\cell", "\\pard\\intbl\\qc C\\cell\\row\r\n\\pard Nach"};
    QTest::newRow("rows with gaps, padding, borders, shading, merges and a nested table")
        << u"table-words.rtf"_qs
        << QStringList{"\\trowd\\trgaph108\\trleft-108\\trhdr\\trpaddl108\\trpaddfl3\\trpaddr108\\trpaddfr3\\clbrdrt\\brdrs"
                       "\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clcbpat1\\cellx2000",
                       "\\clmgf\\clbrdrt", "\\clmrg\\clbrdrt", "\\clvmgf\\clvertalc", "\\clbrdrb\\brdrdb\\brdrw30\\brdrcf2",
                       "\\clvmrg\\clbrdrt",
                       "\\pard\\intbl\\itap2 innen 2\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\clbrdrt",
                       "\\cellx2800\\nestrow}{\\nonesttables\\par}\r\n\\pard\\intbl darunter\\cell"};
    QTest::newRow("raised text closed before each paragraph's end")
        << u"raised-end.rtf"_qs
        << QStringList{"\\super 2\\nosupersub\\par", "\\sub 2\\nosupersub\\par", "\\up6 hoch\\up0\\par"};
    QTest::newRow("Unicode with a space before the fallback") << u"cyrillic.rtf"_qs
                                                              << QStringList{"\\u1050 ?\\u1091 ?"};
    QTest::newRow("Symbol letters as they were read")
        << u"symbol-letters.rtf"_qs << QStringList{"\\fcharset2 Symbol;", "abg", "\\'b7"};
    QTest::newRow("styles as direct formats") << u"stylesheet.rtf"_qs
                                              << QStringList{"\\pard\\qc \\plain\\f1\\fs20\\b Titel"};
    QTest::newRow("hidden text keeps its own formats beside bold text")
        << u"hidden-bold.rtf"_qs << QStringList{"\\b {\\b0 {\\v h}}B", "{\\v\\b\\i x}{\\v\\b y}z"};
    QTest::newRow("lists with their table, tab stops as Word writes them")
        << u"lists-tabs.rtf"_qs
        << QStringList{"{\\*\\listtable\r\n{\\list\\listtemplateid1\r\n{\\listlevel\\levelnfc23",
                       "{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}\\fi-540\\li1260",
                       "\\levelfollow1\\levelstartat1{\\leveltext\\'02\\'02);}",
                       "{\\listoverride\\listid3\\listoverridecount0\\ls3}",
                       "\\pard\\li1260\\fi-540\\ls2\\ilvl1 {\\listtext\\plain\\f1\\fs20 1.2.\\tab }\\plain\\f1\\fs20 Kennwort\\par",
                       "\\pard\\tx2000\\tqr\\tldot\\tx5000\\tqc\\tx6500\\tqdec\\tx8500 Brot", "\\tqr\\tlhyph\\tx5000\\tb6000 ",
                       "\\deftab708"};
    QTest::newRow("legacy lists as lists")
        << u"legacy-numbering.rtf"_qs
        << QStringList{"\\levelnfc4\\levelnfcn4\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat3{\\leveltext\\'03(\\'00);}",
                       "\\ls1\\ilvl0 {\\listtext\\plain\\f1\\fs24 2.\\tab }"};
    QTest::newRow("everything together") << u"mixed.rtf"_qs << QStringList{"\\footnote", "{\\v geheimem }", "\\cell\\row"};
}

// Three checks, in order: the pieces appear in the first save, a reread matches both by kept
// contents and by lists and tabs, and a second save repeats the first byte for byte.
void TestRtfRoundTrip::outsideFilesSaveWhatTheyHold()
{
    QFETCH(QString, file);
    QFETCH(QStringList, contains);
    const QFont base(QStringLiteral("MS Sans Serif"), 8);
    QTextDocument doc;
    doc.setDefaultFont(base);
    // Reading the fixture must succeed; an empty array from fixture() ends up here too.
    QVERIFY(Rtf::Read(fixture(file), doc));
    const QByteArray rtf = Rtf::Write(doc);
    for (const QString& piece : contains)
        QVERIFY2(rtf.contains(piece.toLatin1()), qPrintable(piece + u"\n"_qs + QString::fromLatin1(rtf)));
    QTextDocument again;
    again.setDefaultFont(base);
    QVERIFY(Rtf::Read(rtf, again));
    // keptContents(again) is compared with keptContents(doc), not with the fixture file, so only
    // what survives the first read has to survive the second.
    QCOMPARE(keptContents(again), keptContents(doc));
    QCOMPARE(listsAndTabs(again), listsAndTabs(doc));
    QCOMPARE(Rtf::Write(again), rtf);
}

// A kept piece copied to typed text or to a new paragraph is written once.
void TestRtfRoundTrip::fontsChangedMidwayReadBackTheSame_data()
{
    // RTF to read, and the plain text expected both after the first read and after a write
    // followed by a second read.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    // Symbol text shows its letters as Greek; what the format names and what is shown must agree.
    QTest::newRow("default font changed after text")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Symbol;}{\\f1 Arial;}}ab\\par cd\\deff1 ef\\par gh}")
        << u"\u03B1\u03B2\n\u03C7\u03B4ef\ngh"_qs;
    QTest::newRow("default font changed to one that is missing")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Symbol;}}ab\\par cd{\\rtf1\\deff1252 ef}\\par gh}")
        << u"\u03B1\u03B2\n\u03C7\u03B4ef\ngh"_qs;
    QTest::newRow("font renamed after text, its entry never ended")
        << QByteArray("{\\rtf1\\upr\\ud\\fonttbl{{Wingdings}{\\*j\\i\\ud n\\par n")
        << u"\u25A0\n\u25A0"_qs;
}

// The same text after the first read and after a write-and-read cycle means that the written font
// matches what the first read displayed.
void TestRtfRoundTrip::fontsChangedMidwayReadBackTheSame()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument read;
    QVERIFY(Rtf::Read(rtf, read));
    QCOMPARE(read.toPlainText(), text);
    QTextDocument again;
    QVERIFY(Rtf::Read(Rtf::Write(read), again));
    QCOMPARE(again.toPlainText(), text);
}

void TestRtfRoundTrip::keptContentWrittenOnce()
{
    QTextDocument doc;
    // Each hidden group is kept as a property of the text beside it rather than as text of its
    // own, so the document reads as "ab", then "c".
    QVERIFY(Rtf::Read("{\\rtf1 a{\\v x}b{\\v y}\\par c}", doc));
    QTextCursor c(&doc);
    c.setPosition(2); // after "b", which carries "x"
    c.insertText(u"123"_qs);
    // A block's length includes its separator, so subtracting 1 gives the caret position at the
    // end of the first paragraph's text.
    c.setPosition(doc.findBlockByNumber(0).position() + doc.findBlockByNumber(0).length() - 1);
    c.insertBlock(); // the new paragraph copies the format that carries "y"
    c.insertText(u"neu"_qs);
    // The hidden x and y appear nowhere in the text; only their carriers, and their copies, hold
    // them.
    QCOMPARE(documentText(doc), u"ab123\nneu\nc"_qs);
    const QByteArray rtf = Rtf::Write(doc);
    // The inserted "123" and the new paragraph copy the carrying formats, yet each kept group must
    // appear exactly once.
    QCOMPARE(rtf.count("{\\v x}"), 1);
    QCOMPARE(rtf.count("{\\v y}"), 1);
    // x stays between "a" and "b" and is not repeated after "123".
    QVERIFY2(rtf.contains("a{\\v x}b123"), rtf.constData());
}

// Cells added or removed by editing still give a well-formed row: as many boundaries as cells.
void TestRtfRoundTrip::tablesWrittenWhateverTheirCells()
{
    QTextDocument doc;
    // One row with cells ending at 1000 and 3000 twips, followed by a paragraph "C" outside the
    // table.
    QVERIFY(Rtf::Read("{\\rtf1 \\trowd\\cellx1000\\cellx3000\\pard\\intbl A\\cell B\\cell\\row\\pard C}", doc));
    QTextCursor c(doc.findBlockByNumber(0));
    c.movePosition(QTextCursor::EndOfBlock);
    // The new paragraph copies the cell's end format and so becomes a third cell; the row must
    // then have three boundaries.
    c.insertBlock(); // copies the cell's end: a third cell
    c.insertText(u"A2"_qs);
    QByteArray rtf = Rtf::Write(doc);
    // The added boundary, 5000, lies one last-cell width (3000 − 1000 = 2000) past 3000.
    QVERIFY2(rtf.contains("\\trowd\\cellx1000\\cellx3000\\cellx5000\r\n"), rtf.constData());
    // Each cell's end is written either as \cell and a line break or as \cell\row, so the sum
    // counts the row's cells.
    QCOMPARE(rtf.count("\\cell\r\n") + rtf.count("\\cell\\row"), 3);
    // The row's end deleted: the row still ends before the paragraph after it.
    c.setPosition(doc.findBlockByNumber(2).position());
    c.movePosition(QTextCursor::EndOfBlock);
    c.deleteChar();
    QCOMPARE(documentText(doc), u"A\nA2\nBC"_qs);
    rtf = Rtf::Write(doc);
    // The row must still close after "BC", the joined text, rather than staying open.
    QVERIFY2(rtf.contains("BC\\cell\\row"), rtf.constData());
    QTextDocument again;
    QVERIFY(Rtf::Read(rtf, again));
    // Read back, the row closes after "BC", and a paragraph after the row ends the document; that
    // is the trailing "\n".
    QCOMPARE(documentText(again), u"A\nA2\nBC\n"_qs);
}

QTEST_MAIN(TestRtfRoundTrip)
#include "tst_rtfroundtrip.moc"
