// The RTF reader: constructs, code pages, Unicode, destinations, the rejection rule, hostile input.
#include "RichEditTestSupport.h"
#include "ListFormat.h"
#include "RtfReader.h"
#include "TabStops.h"

#include <QtTest>

namespace {

// Builds a fresh document for each test, parented to the test object so Qt deletes it along with
// that object. On rejected input it returns nullptr instead of a half-read document, so each
// caller's QVERIFY(doc) fails.
QTextDocument* read(const QByteArray& rtf, QObject* parent)
{
    auto* doc = new QTextDocument(parent);
    // The default font is set before reading. The format tests later pass doc->defaultFont() to
    // describeFormat, so their expected strings are measured against the document as the reader
    // left it.
    doc->setDefaultFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // Rtf::Read returns false when it refuses the bytes; the rejection test shows the document is
    // left untouched in that case.
    if (!Rtf::Read(rtf, *doc)) {
        delete doc;
        return nullptr;
    }
    return doc;
}

// Shared font table for the code-page rows. Each row picks a font by index and so picks that
// font's charset: f1 for Greek, f2 and f7 for the Cyrillic and Czech rows, f3 to f6 for the
// double-byte rows, f8 for Thai, f9 for the Symbol row and f10 for the UTF-8 row. f0 is the
// single-byte font used to end a multi-byte run.
const QByteArray fonts =
    "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\froman\\fcharset161 Greek Font;}"
    "{\\f2\\fcharset204 Cyr;}{\\f3\\fcharset128 MS Gothic;}{\\f4\\fcharset134 SimSun;}"
    "{\\f5\\fcharset129 Gulim;}{\\f6\\fcharset136 MingLiU;}{\\f7\\fcharset238 CE;}"
    "{\\f8\\fcharset222 Thai;}{\\f9\\fcharset2 Symbol;}{\\f10\\fcharset0\\cpg65001 Utf;}}";

} // namespace

// Each private slot with a _data partner is a QtTest data-driven test that runs once per newRow.
// codePages has its own data but reuses the checks of text().
class TestRtfReader : public QObject
{
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void codePages_data();
    void codePages();
    void formats_data();
    void formats();
    void associatedFormats_data();
    void associatedFormats();
    void paragraphs_data();
    void paragraphs();
    void rejection_data();
    void rejection();
    void hostileInput_data();
    void hostileInput();
    void everyTruncationReads();
    void outsideConstructs_data();
    void outsideConstructs();
    void keptContent_data();
    void keptContent();
    void tableCells();
    void tableRows_data();
    void tableRows();
    void listItems_data();
    void listItems();
    void tabStops_data();
    void tabStops();
};

// Each row pairs an RTF document with the plain text that documentText reports for it.
void TestRtfReader::text_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain text") << QByteArray("{\\rtf1 Hallo Welt}") << u"Hallo Welt"_qs;
    // A \par after the last text leaves an empty final paragraph, which shows as the trailing
    // newline.
    QTest::newRow("paragraphs, the last one after the last par")
        << QByteArray("{\\rtf1 a\\par b\\par}") << u"a\nb\n"_qs;
    QTest::newRow("escaped symbols") << QByteArray("{\\rtf1 \\{\\}\\\\}") << u"{}\\"_qs;
    QTest::newRow("nbsp, soft and hard hyphen")
        << QByteArray("{\\rtf1 a\\~b\\-c\\_d}") << u"a\u00A0b\u00ADc\u2011d"_qs;
    QTest::newRow("tab and line") << QByteArray("{\\rtf1 a\\tab b\\line c}") << u"a\tb\u2028c"_qs;
    QTest::newRow("special characters")
        << QByteArray("{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
        << u"\u2014\u2013\u2022\u2018\u2019\u201C\u201D"_qs;
    // Raw CR and LF bytes in the source are dropped, not turned into text or paragraphs.
    QTest::newRow("line ends in the source are ignored") << QByteArray("{\\rtf1 a\r\nb\rc\nd}") << u"abcd"_qs;
    // A backslash directly before a line end acts like \par, whichever of CR LF, CR or LF follows
    // it.
    QTest::newRow("backslash CR LF is a paragraph") << QByteArray("{\\rtf1 a\\\r\nb}") << u"a\nb"_qs;
    QTest::newRow("backslash CR is a paragraph") << QByteArray("{\\rtf1 a\\\rb}") << u"a\nb"_qs;
    QTest::newRow("backslash LF is a paragraph") << QByteArray("{\\rtf1 a\\\nb}") << u"a\nb"_qs;
    // After \b0 the first space is the control word's delimiter and is eaten; the second space is
    // text, which gives "a b".
    QTest::newRow("control word delimiter space is eaten")
        << QByteArray("{\\rtf1 \\b a\\b0  b}") << u"a b"_qs;
    QTest::newRow("unknown control words are ignored")
        << QByteArray("{\\rtf1 a\\foo12 b\\bar c}") << u"abc"_qs;
    // An escape with invalid hex digits yields nothing itself, but the letters after it stay as
    // text.
    QTest::newRow("bad hex digits") << QByteArray("{\\rtf1 \\'zz}") << u"zz"_qs;
    QTest::newRow("u with default skip of one") << QByteArray("{\\rtf1 \\u228?x}") << u"äx"_qs;
    QTest::newRow("uc0 skips nothing") << QByteArray("{\\rtf1 \\uc0\\u228 x}") << u"äx"_qs;
    QTest::newRow("uc2 skips two bytes") << QByteArray("{\\rtf1 \\uc2\\u8364 XYz}") << u"€z"_qs;
    // The fallback skip counts the whole \'fc escape as one byte, so the literal x after it is
    // kept.
    QTest::newRow("skip counts a hex escape as one") << QByteArray("{\\rtf1 \\u252\\'fcx}") << u"üx"_qs;
    QTest::newRow("skip ends at a group end") << QByteArray("{\\rtf1 {\\uc3\\u252 a}b}") << u"üb"_qs;
    QTest::newRow("uc is scoped to its group") << QByteArray("{\\rtf1 {\\uc0 a}\\u252?}") << u"aü"_qs;
    // Negative values have 65536 added: 65536 - 3913 = 61623, which is U+F0B7.
    QTest::newRow("negative u") << QByteArray("{\\rtf1 \\u-3913?}") << u"\uF0B7"_qs;
    // 65536 - 10179 = 55357 (0xD83D, a high surrogate) and 65536 - 8704 = 56832 (0xDE00, a low
    // surrogate). Read in sequence they join into one character outside the Basic Multilingual
    // Plane.
    QTest::newRow("surrogate pair") << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << u"😀"_qs;
    // A surrogate half without its partner becomes U+FFFD; the next row shows the same for a lone
    // low half.
    QTest::newRow("unpaired high surrogate") << QByteArray("{\\rtf1 \\u-10179?x}") << u"\uFFFDx"_qs;
    QTest::newRow("unpaired low surrogate") << QByteArray("{\\rtf1 x\\u-8704?}") << u"x\uFFFD"_qs;
    // 99999 is above 65535 and fits no UTF-16 unit, so U+FFFD is produced.
    QTest::newRow("u out of range") << QByteArray("{\\rtf1 \\u99999?}") << u"\uFFFD"_qs;
    QTest::newRow("upr reads its ud part")
        << QByteArray("{\\rtf1 {\\upr{a\\'fc}{\\*\\ud{\\u252?}}}b}") << u"üb"_qs;
    // An optional destination is skipped with everything nested in it, inner groups included.
    QTest::newRow("optional destinations skipped") << QByteArray("{\\rtf1 a{\\*\\foo b{c}}d}") << u"ad"_qs;
    QTest::newRow("info, stylesheet, header, footer skipped")
        << QByteArray("{\\rtf1 {\\info{\\title T}}a{\\stylesheet{\\s0 Normal;}}b{\\header h}c{\\footerl f}d}")
        << u"abcd"_qs;
    // \bin4 takes the next four bytes "}{\}" as raw data, so those braces neither close nor open
    // groups. The picture itself shows as one U+FFFC object character.
    QTest::newRow("pict with its bin data: one picture")
        << QByteArray("{\\rtf1 a{\\pict\\bin4 }{\\}}b}") << u"a\uFFFCb"_qs;
    // In a field only the result group reaches the text; the instruction is dropped whether or not
    // it carries \*.
    QTest::newRow("field result kept, instruction skipped")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt Link}}}") << u"Link"_qs;
    QTest::newRow("field instruction without star skipped")
        << QByteArray("{\\rtf1 {\\field{\\fldinst PAGE}{\\fldrslt 1}}}") << u"1"_qs;
    // Each \cell ends a paragraph, and the text after \row starts a new one.
    QTest::newRow("table cells are paragraphs in reading order")
        << QByteArray("{\\rtf1 \\trowd\\cellx100\\cellx200\\pard\\intbl A\\cell B\\cell\\row after}")
        << u"A\nB\nafter"_qs;
    // \v hides text until its group ends or \v0 turns it off.
    QTest::newRow("hidden text not shown") << QByteArray("{\\rtf1 a{\\v b}c\\v d\\v0 e}") << u"ace"_qs;
    // A \par inside hidden text still splits the paragraph; the hidden c is dropped but the
    // paragraph break stays.
    QTest::newRow("a hidden paragraph mark still ends its paragraph")
        << QByteArray("{\\rtf1 a{\\v\\par}b\\v c\\par\\v0 d}") << u"a\nb\nd"_qs;
    // \* only marks a destination when it directly follows an opening brace. Mid-group it is
    // ignored, so b is shown, while {\*\cs8 x} is skipped as a whole.
    QTest::newRow("a star inside a group is no destination")
        << QByteArray("{\\rtf1 {\\loch\\f0 a\\*\\cs7\\cf0 b}c{\\*\\cs8 x}d}") << u"abcd"_qs;
    QTest::newRow("a star before text inside a group") << QByteArray("{\\rtf1 {a\\*b}c}") << u"abc"_qs;
    // The group after \nonesttables holds the flat fallback for nested tables and is not shown a
    // second time.
    QTest::newRow("nested-table fallback not shown twice")
        << QByteArray("{\\rtf1 a\\nestcell{\\nonesttables b\\par}c}") << u"a\nc"_qs;
    // List text groups are shown. \'b7 in a charset-2 font comes out as the bullet, for both
    // \listtext and \pntext.
    QTest::newRow("list text with a Symbol bullet")
        << QByteArray(
               "{\\rtf1{\\fonttbl{\\f3\\fcharset2 Symbol;}}{\\listtext\\pard\\plain\\f3 \\'b7\\tab}Item"
               "\\par{\\pntext\\f3\\'b7\\tab}Zwei}")
        << u"•\tItem\n•\tZwei"_qs;
    QTest::newRow("Symbol and Wingdings as LibreOffice writes them")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}{\\f2\\fcharset2 Wingdings;}{\\f3 Arial;}}"
                      "\\f1\\u61623\\'b7\\u-3867?\\f2\\u61607\\'a7\\u61692\\'fc\\f3\\u61623?}")
        << u"•∑▪✔\uF0B7"_qs;
    // The second font table redefines f0 as Symbol. Only c, read after it, takes the Greek form; a
    // and b keep their letters.
    QTest::newRow("a font table in the middle of the text changes only what follows")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 ab{\\fonttbl{\\f0 Symbol;}}c}") << u"abχ"_qs;
    // Reading stops when the outermost group closes, so stray braces or text after it are ignored.
    // Leading white space before the first brace is allowed.
    QTest::newRow("stray brace after the document") << QByteArray("{\\rtf1 a}}\r\n") << u"a"_qs;
    QTest::newRow("text after the document ignored") << QByteArray("{\\rtf1 a}b") << u"a"_qs;
    QTest::newRow("leading white space") << QByteArray(" \r\n\t{\\rtf1 a}") << u"a"_qs;
    // A document cut off with groups still open is accepted, and its text is kept.
    QTest::newRow("truncated input keeps its text") << QByteArray("{\\rtf1 {\\b a") << u"a"_qs;
    QTest::newRow("object mark kept as text") << QByteArray("{\\rtf1 a\\u65532?b}") << u"a\uFFFCb"_qs;
    // The explicit length keeps the embedded NUL, which would end a string read without a size,
    // and the reader passes it through as a character.
    QTest::newRow("NUL byte as text") << QByteArray("{\\rtf1 a\0b}", 12) << u"a\0b"_qs;
    // A bare * right after { opens an optional destination only when a control word follows; in
    // {*x} both characters stay as text.
    QTest::newRow("a star without its backslash opens an optional destination")
        << QByteArray("{\\rtf1 a{*\\generator Writer 1.0;}b{*x}c}") << u"ab*xc"_qs;
    // A \list or \listoverride group met outside the list tables is still read as a definition,
    // not shown as text.
    QTest::newRow("a list definition outside its table is not shown")
        << QByteArray("{\\rtf1 a{\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
                      "{\\levelnumbers\\'01;}}{\\listname Liste;}\\listid1}"
                      "{\\listoverride\\listid1\\listoverridecount0\\ls1}b}")
        << u"ab"_qs;
    // Text inside \nesttableprops is shown, and \nestrow ends its paragraph, which gives the
    // newline before b.
    QTest::newRow("text in damaged row properties of a nested table is shown")
        << QByteArray("{\\rtf1 a{\\*\\nesttableprops\\trowd\\cellx500 Inhalt\\'e4\\u8364?\\nestrow}b}")
        << u"aInhaltä€\nb"_qs; // \nestrow ends its paragraph
}

// Shared by text_data and codePages_data. QFETCH reads whichever row set the running slot has.
void TestRtfReader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QTextDocument* doc = read(rtf, this);
    QVERIFY(doc);
    QCOMPARE(documentText(*doc), expected);
}

// Uses the same two columns as text_data, because codePages runs text() on these rows.
void TestRtfReader::codePages_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    // \ansi without \ansicpg reads bytes in code page 1252, the euro at 0x80 included.
    QTest::newRow("ansi 1252 umlauts and euro")
        << QByteArray("{\\rtf1\\ansi \\'e4\\'f6\\'fc\\'df\\'80}") << u"äöüß€"_qs;
    QTest::newRow("ansicpg1250 Czech")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'e8\\'9a\\'9e}") << u"čšž"_qs;
    QTest::newRow("ansicpg1251 Cyrillic")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}") << u"При"_qs;
    QTest::newRow("fcharset161 Greek")
        << QByteArray("{\\rtf1\\ansi" + fonts + "\\f1 \\'e1\\'e2}") << u"αβ"_qs;
    QTest::newRow("fcharset204 Cyrillic")
        << QByteArray("{\\rtf1\\ansi" + fonts + "\\f2 \\'cf\\'f0\\'e8}") << u"При"_qs;
    QTest::newRow("fcharset238 Czech")
        << QByteArray("{\\rtf1\\ansi" + fonts + "\\f7 \\'e8\\'9a\\'9e}") << u"čšž"_qs;
    // A lead byte given as \'83 pairs with the literal z as its trail byte, so the double-byte run
    // crosses from an escape to plain text.
    QTest::newRow("932 run split over hex and a literal trail byte")
        << QByteArray("{\\rtf1\\ansi" + fonts + "\\f3 \\'83z\\'82\\'a8}") << u"ホお"_qs;
    QTest::newRow("932 from ansicpg") << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a8}") << u"お"_qs;
    QTest::newRow("936 Chinese") << QByteArray("{\\rtf1\\ansi" + fonts + "\\f4 \\'d6\\'d0\\'ce\\'c4}")
                                 << u"中文"_qs;
    QTest::newRow("949 Korean") << QByteArray("{\\rtf1\\ansi" + fonts + "\\f5 \\'c7\\'d1\\'b1\\'b9}")
                                << u"한국"_qs;
    QTest::newRow("950 Chinese") << QByteArray("{\\rtf1\\ansi" + fonts + "\\f6 \\'a4\\'a4\\'b0\\'ea}")
                                 << u"中國"_qs;
    QTest::newRow("874 Thai") << QByteArray("{\\rtf1\\ansi" + fonts + "\\f8 \\'a1}") << u"ก"_qs;
    QTest::newRow("symbol bytes and letters show their Unicode equivalent")
        << QByteArray("{\\rtf1\\ansi" + fonts + "\\f9 \\'b7\\'e5a1}") << u"•∑α1"_qs;
    // A font named Symbol counts as a symbol font even without \fcharset2.
    QTest::newRow("a font named Symbol without its character set")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Symbol;}}\\f0 \\'b7a}") << u"•α"_qs;
    QTest::newRow("cpg65001 UTF-8 font")
        << QByteArray("{\\rtf1\\ansi" + fonts + "\\f10 \\'e4\\'b8\\'ad}") << u"中"_qs;
    QTest::newRow("pc 437") << QByteArray("{\\rtf1\\pc \\'81}") << u"ü"_qs;
    QTest::newRow("pca 850") << QByteArray("{\\rtf1\\pca \\'9b}") << u"ø"_qs;
    QTest::newRow("mac 10000") << QByteArray("{\\rtf1\\mac \\'8a}") << u"ä"_qs;
    // In the charset-130 font an escaped backslash still comes out as one backslash.
    QTest::newRow("1361 Johab keeps the backslash")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset130 J;}}\\f0 a\\\\b}") << u"a\\b"_qs;
    // Changing to f0 flushes the run begun in f3, so \'e4 is decoded in f0's single-byte charset.
    QTest::newRow("font change ends a multi-byte run")
        << QByteArray("{\\rtf1\\ansi" + fonts + "\\f3\\'82\\'a8\\f0\\'e4}") << u"おä"_qs;
    // A lead byte whose trail byte never comes becomes U+FFFD.
    QTest::newRow("cut multi-byte character")
        << QByteArray("{\\rtf1\\ansi" + fonts + "\\f3 \\'82}") << u"\uFFFD"_qs;
    // The font name is itself given as double-byte escapes. The row only checks that reading it
    // does not disturb the body text.
    QTest::newRow("font names decoded in their charset")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 \\'82\\'6c\\'82\\'72;}}\\f0 x}") << u"x"_qs;
}

// Runs the text() checks on codePages_data rows; QFETCH inside text() picks up this slot's data.
void TestRtfReader::codePages()
{
    text();
}

// Each body is placed after a font table (f0 Arial charset 0, f1 Greek Font charset 161) and a
// colour table whose entry 0 is automatic, 1 red and 2 green.
void TestRtfReader::formats_data()
{
    // The text after the marker X is described.
    QTest::addColumn<QByteArray>("body");
    // Holds describeFormat's text for the first X in the document.
    QTest::addColumn<QString>("expected");
    // The base description: font f0 from \deff0 at 12 pt, as the defaults row shows with no size
    // word given.
    const QString arial = QStringLiteral("font=Arial size=12 charset=0");
    QTest::newRow("defaults: default font, 12 pt") << QByteArray("X") << arial;
    QTest::newRow("bold italic underline strike")
        << QByteArray("\\b\\i\\ul\\strike X") << arial + " bold italic underline strike";
    QTest::newRow("toggles off with 0") << QByteArray("\\b\\i\\ul\\strike\\b0\\i0\\ul0\\strike0 X") << arial;
    QTest::newRow("ulnone and underline variants") << QByteArray("\\uldb\\ulnone X") << arial;
    QTest::newRow("group ends restore") << QByteArray("{\\b a}X") << arial;
    QTest::newRow("plain resets") << QByteArray("\\b\\fs40\\cf1\\f1 \\plain X") << arial;
    // \fs counts half points: 21 / 2 = 10.5.
    QTest::newRow("size in half points") << QByteArray("\\fs21 X") << u"font=Arial size=10.5 charset=0"_qs;
    QTest::newRow("font with charset") << QByteArray("\\f1 X") << u"font=Greek Font size=12 charset=161"_qs;
    QTest::newRow("colour") << QByteArray("\\cf1 X") << arial + " color=#ff0000";
    // Entry 0 of the colour table is the empty automatic entry, so \cf0 leaves no colour set.
    QTest::newRow("automatic colour entry") << QByteArray("\\cf1\\cf0 X") << arial;
    // The table has three entries, so index 9 is past its end and treated as automatic.
    QTest::newRow("colour index past the table is automatic") << QByteArray("\\cf9 X") << arial;
    QTest::newRow("highlight") << QByteArray("\\highlight2 X") << arial + " back=#00ff00";
    QTest::newRow("cb") << QByteArray("\\cb2 X") << arial + " back=#00ff00";
    // \super and \sub replace each other; the later \sub wins for X.
    QTest::newRow("super, sub, nosupersub") << QByteArray("\\super a\\sub X") << arial + " sub";
    QTest::newRow("nosupersub") << QByteArray("\\super\\nosupersub X") << arial;
    QTest::newRow("super") << QByteArray("\\super X") << arial + " super";
    QTest::newRow("chcbpat as background") << QByteArray("\\chcbpat2 X") << arial + " back=#00ff00";
    QTest::newRow("up with its default") << QByteArray("\\up X") << arial + " offset=6";
    QTest::newRow("up") << QByteArray("\\up8 X") << arial + " offset=8";
    QTest::newRow("dn") << QByteArray("\\dn3 X") << arial + " offset=-3";
    QTest::newRow("up0 ends the offset") << QByteArray("\\up8\\up0 X") << arial;
    QTest::newRow("plain ends the offset") << QByteArray("\\dn8\\plain X") << arial;
    // The a-prefixed words after \rtlch and \dbch apply only to right-to-left or double-byte runs,
    // so the Latin X keeps the base format.
    QTest::newRow("associated formats leave western text alone")
        << QByteArray("\\rtlch\\af1\\afs40\\ab\\ai \\ltrch\\dbch\\afs36\\ab X") << arial;
}

// Formats that \rtlch and \dbch give to right-to-left and double-byte text alone; the character
// after the run's first one is described.
void TestRtfReader::associatedFormats_data()
{
    // Each body must produce exactly two characters, and the second one's format is compared.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // The ideographs are double-byte text, so \afs36 gives 18 pt and \ab gives bold, while the
    // font stays f0.
    QTest::newRow("LibreOffice: a bold 18 pt Japanese title")
        << QByteArray("{\\dbch\\afs36\\langfe1041\\ab\\dbch \\u26085\\'3f\\u26412\\'3f}")
        << u"font=Arial size=18 charset=0 bold"_qs;
    // The Hebrew letters take the \rtlch set: \af1 for the Greek font, \afs48 for 24 pt, and bold.
    // The later \dbch\af0 only concerns double-byte text.
    QTest::newRow("LibreOffice: a Hebrew heading")
        << QByteArray(
               "\\rtlch\\af1\\afs48\\ab \\ltrch\\loch\\f0\\fs48\\b\\dbch\\af0 \\u1506\\'3f\\u1489\\'3f")
        << u"font=Greek Font size=24 charset=161 bold"_qs;
    // The ideographs take \dbch\af1 for their font. Their size comes from \fs36, giving 18 pt, not
    // from the \afs20 that belongs to the \rtlch set.
    QTest::newRow("Word: East Asian font, size from fs")
        << QByteArray("\\rtlch\\fcs1 \\af0\\afs20 \\ltrch\\fcs0 \\b\\fs36\\loch\\af0\\hich\\af0\\dbch\\af1 "
                      "\\u26085?\\u26412?")
        << u"font=Greek Font size=18 charset=161 bold"_qs;
    // \b is on for Latin text, but \ab0 under \rtlch turns bold off for the Hebrew run and \ai
    // makes it italic.
    QTest::newRow("ai and ab0") << QByteArray("\\b\\rtlch\\ab0\\ai \\u1506?\\u1489?")
                                << u"font=Arial size=12 charset=0 italic"_qs;
    // \plain clears the associated formats together with the ordinary ones.
    QTest::newRow("plain ends them") << QByteArray("\\dbch\\afs36\\ab\\plain \\u26085?\\u26412?")
                                     << u"font=Arial size=12 charset=0"_qs;
}

// Uses the same font table as formats, without the colour table.
void TestRtfReader::associatedFormats()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset161 Greek Font;}}" + body + "}";
    QTextDocument* doc = read(rtf, this);
    QVERIFY(doc);
    QCOMPARE(documentText(*doc).size(), 2);
    // Index 1 is the second character, which sits inside the run the body formats.
    QCOMPARE(describeFormat(formatAt(*doc, 1), doc->defaultFont()), expected);
}

// The body is wrapped in the font and colour tables described in formats_data.
void TestRtfReader::formats()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset161 Greek Font;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}" +
        body + "}";
    QTextDocument* doc = read(rtf, this);
    QVERIFY(doc);
    // QVERIFY rejects a missing X before its -1 index could reach formatAt.
    const int x = documentText(*doc).indexOf(QLatin1Char('X'));
    QVERIFY(x >= 0);
    QCOMPARE(describeFormat(formatAt(*doc, x), doc->defaultFont()), expected);
}

// The body is wrapped in {\rtf1 }, and each block's format is described as "alignment li ri fi" in
// twips.
void TestRtfReader::paragraphs_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("alignments") << QByteArray("\\qc a\\par\\qr b\\par\\qj c\\par\\ql d")
                                << QStringList{"center li=0 ri=0 fi=0", "right li=0 ri=0 fi=0",
                                               "justify li=0 ri=0 fi=0", "left li=0 ri=0 fi=0"};
    // Indents set once carry across \par into later paragraphs until \pard resets them.
    QTest::newRow("indents carry on until pard")
        << QByteArray("\\li720\\ri360\\fi-360 a\\par b\\par\\pard c")
        << QStringList{"left li=720 ri=360 fi=-360", "left li=720 ri=360 fi=-360", "left li=0 ri=0 fi=0"};
    // \qc given before the first \par applies to paragraph a; with no \pard it also carries into
    // b.
    QTest::newRow("the format at the paragraph's end counts")
        << QByteArray("a\\qc\\par b") << QStringList{"center li=0 ri=0 fi=0", "center li=0 ri=0 fi=0"};
}

// Lists every block, the empty one after a final \par included, so the counts must match exactly.
void TestRtfReader::paragraphs()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QTextDocument* doc = read("{\\rtf1 " + body + "}", this);
    QVERIFY(doc);
    QStringList blocks;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        blocks << describeBlock(b.blockFormat());
    QCOMPARE(blocks, expected);
}

// Each row states whether both Rtf::isRtf and Rtf::Read accept the bytes.
void TestRtfReader::rejection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("minimal document") << QByteArray("{\\rtf1 a}") << true;
    QTest::newRow("white space before") << QByteArray(" \t\r\n{\\rtf1 a}") << true;
    // One UTF-8 byte-order mark before the header is allowed; the next row shows that a second one
    // is not.
    QTest::newRow("UTF-8 byte-order mark before") << QByteArray("\xEF\xBB\xBF{\\rtf1 a}") << true;
    QTest::newRow("two byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{\\rtf1 a}") << false;
    // Groups left open do not cause rejection.
    QTest::newRow("groups left open (truncated)") << QByteArray("{\\rtf1 {{{a") << true;
    QTest::newRow("escaped braces do not count") << QByteArray("{\\rtf1 \\}\\}\\} a}") << true;
    // \bin3 takes " }}" after its delimiter as raw data (space delimiter, then "}}}"). The two
    // remaining braces close the picture and the document.
    QTest::newRow("braces in bin data do not count") << QByteArray("{\\rtf1 {\\pict\\bin3 }}}}}") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("plain text") << QByteArray("Hallo {\\rtf1 a}") << false;
    QTest::newRow("cut header") << QByteArray("{\\rt") << false;
    // The header is case-sensitive; \RTF1 is refused.
    QTest::newRow("upper case") << QByteArray("{\\RTF1 a}") << false;
    // The document ends where its outermost group closes; what follows does not count.
    QTest::newRow("one close too many") << QByteArray("{\\rtf1 a}}") << true;
    QTest::newRow("close too many after the document") << QByteArray("{\\rtf1 a} x }") << true;
    QTest::newRow("close before open") << QByteArray("{\\rtf1 a}}{") << true;
}

// Checks that the quick test and the full reader agree on each row.
void TestRtfReader::rejection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QCOMPARE(Rtf::isRtf(bytes), accepted);
    QTextDocument doc;
    // Prefilling the document shows that a refused read leaves earlier content alone.
    doc.setPlainText(QStringLiteral("before"));
    QCOMPARE(Rtf::Read(bytes, doc), accepted);
    if (!accepted)
        QCOMPARE(doc.toPlainText(), QStringLiteral("before"));
}

// Inputs sized or numbered to exhaust depth, integer range or input length. Each must still be
// accepted and give the stated text.
void TestRtfReader::hostileInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    // A million groups left open: the text in the deepest group is kept.
    QTest::newRow("a million open groups")
        << QByteArray("{\\rtf1 a") + QByteArray(1000000, '{') + "b" << u"ab"_qs;
    QTest::newRow("a million groups opened and closed")
        << "{\\rtf1 a" + QByteArray(1000000, '{') + "b" + QByteArray(1000000, '}') + "c}" << u"abc"_qs;
    QTest::newRow("overflowing numbers")
        << QByteArray("{\\rtf1 \\fs99999999999999999999\\li-99999999999999999999\\uc99999999999 "
                      "a\\u99999999999999 b}")
        << u"a\uFFFD"_qs;
    QTest::newRow("a long number") << "{\\rtf1 \\fs" + QByteArray(200000, '9') + " a}" << u"a"_qs;
    QTest::newRow("a long control word") << "{\\rtf1 \\" + QByteArray(200000, 'x') + " a}" << u"a"_qs;
    // A \bin length past the input's end consumes the rest without harm and keeps the text read
    // before it.
    QTest::newRow("bin past the end") << QByteArray("{\\rtf1 a\\bin2147483647 xyz") << u"a"_qs;
    // A negative \bin length reads no binary data, so b stays as text.
    QTest::newRow("negative bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << u"ab"_qs;
    QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 a\\") << u"a"_qs;
    // A hex escape cut after one digit keeps that digit as text.
    QTest::newRow("hex cut at the end") << QByteArray("{\\rtf1 a\\'4") << u"a4"_qs;
    // Font and colour indexes at the int limit, a negative \cf and an out-of-range \red component
    // are read without changing the text.
    QTest::newRow("huge font and colour numbers")
        << QByteArray("{\\rtf1{\\fonttbl{\\f2147483647 "
                      "X;}}{\\colortbl;\\red999;}\\f2147483647\\cf-1\\cf2147483647 a}")
        << u"a"_qs;
}

// Deletes the document at once instead of leaving it to the parent, so the large documents of
// these rows do not pile up until the test object goes.
void TestRtfReader::hostileInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QTextDocument* doc = read(rtf, this);
    QVERIFY(doc);
    QCOMPARE(documentText(*doc), expected);
    delete doc;
}

// Every prefix of a document with most constructs reads without harm.
void TestRtfReader::everyTruncationReads()
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 "
        "\\'82\\'6c;}}{\\colortbl;\\red1\\green2\\blue3;}{\\*\\generator x;}\\pard\\qc\\li20 "
        "\\f1\\'82\\'a8\\f0\\b a\\u-10179?\\u-8704?{\\upr{x}{\\*\\ud{\\u252?}}}{\\pict\\bin3 "
        "}}}}\\par{\\field{\\*\\fldinst X}{\\fldrslt y}}\\cell\\row}";
    // Every prefix is read, from empty up to the whole document. The result is not checked; each
    // read only has to finish.
    for (int n = 0; n <= rtf.size(); ++n) {
        QTextDocument doc;
        Rtf::Read(rtf.left(n), doc);
    }
    QTextDocument doc;
    QVERIFY(Rtf::Read(rtf, doc));
    QCOMPARE(documentText(doc), u"おa😀ü\uFFFC\ny\n"_qs);
}

// Constructs of other programs' files (fixtures/, also read by LibreOffice in tst_rtfpeer): the text
// shown, each paragraph's alignment and indent, and the format of a marked piece of text.
void TestRtfReader::outsideConstructs_data()
{
    // Fixture files are read from FIXTURES_DIR by file name.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    // Paragraph strings use describeBlock's form; an empty list skips that check.
    QTest::addColumn<QStringList>(
        "paragraphs");                   // per paragraph "alignment li=… ri=… fi=…"; empty: not checked
    QTest::addColumn<QString>("marker"); // the format of its first character is checked
    QTest::addColumn<QString>("format");
    // Holds no charset because outsideConstructs strips " charset=0" before comparing. Fonts with
    // other charsets keep theirs in the expected text.
    const QString arial = u"font=Arial size=12"_qs;
    // Hidden text is left out of the shown text; keptContent checks where such pieces are stored.
    QTest::newRow("hidden text is kept, not shown")
        << u"hidden.rtf"_qs << u"Sichtbarweiter\nEnde\n\nletzte Zeile"_qs << QStringList{} << u"weiter"_qs
        << arial;
    QTest::newRow("footnotes are kept, not shown")
        << u"footnote.rtf"_qs << u"Text mit Fußnote. Und weiter.\nZweite\n"_qs << QStringList{} << u"."_qs
        << u"font=Times New Roman size=12"_qs;
    // Alignment set inside a group that closes before \par still applies to that paragraph; five
    // blocks, the last of them the empty one after the final newline.
    QTest::newRow("paragraph properties of a group closed before the paragraph's end")
        << u"group-paragraph.rtf"_qs
        << u"Blocksatz aus einer Gruppe, wie Outlook ihn schreibt\nzentriert\nlinks danach\nrechtslinks zuletzt\n"_qs
        << QStringList{u"justify li=0 ri=0 fi=0"_qs, u"center li=0 ri=0 fi=0"_qs, u"left li=0 ri=0 fi=0"_qs,
                       u"left li=0 ri=0 fi=0"_qs, u"left li=0 ri=0 fi=0"_qs}
        << u"Blocksatz"_qs << arial;
    QTest::newRow("formats of a paragraph style")
        << u"stylesheet.rtf"_qs << u"Titel in 10 Punkt\nText mit Code darin\n"_qs
        << QStringList{u"center li=0 ri=0 fi=0"_qs, u"left li=0 ri=0 fi=0"_qs, u"left li=0 ri=0 fi=0"_qs}
        << u"Titel"_qs << u"font=Arial size=10 bold"_qs;
    QTest::newRow("formats of a character style")
        << u"stylesheet.rtf"_qs << u"Titel in 10 Punkt\nText mit Code darin\n"_qs << QStringList{}
        << u"Code"_qs << u"font=Courier New size=12 italic"_qs;
    // Marks of legacy numbered and bulleted paragraphs are produced as text. The bullet sits in
    // the Symbol font, and the items carry a 360-twip hanging indent.
    QTest::newRow("legacy list marks made from their numbering")
        << u"legacy-list.rtf"_qs
        << u"•\tErster Punkt\n•\tZweiter Punkt\n1.\tEins\n2.\tZwei\n3.\tDrei mit Listentext\n"
           u"•\tListenpunkt in Arial\n"_qs
        << QStringList{u"left li=360 ri=0 fi=-360"_qs, u"left li=360 ri=0 fi=-360"_qs,
                       u"left li=360 ri=0 fi=-360"_qs, u"left li=360 ri=0 fi=-360"_qs,
                       u"left li=360 ri=0 fi=-360"_qs, u"left li=0 ri=0 fi=0"_qs,
                       u"left li=0 ri=0 fi=0"_qs}
        << u"•"_qs << u"font=Symbol size=12 charset=2"_qs;
    QTest::newRow("legacy numbering counts on after a mark given as text and over empty items")
        << u"legacy-numbering.rtf"_qs
        << u"1.\tEins\n2.\tZwei\n3.\t\n4.\tVier\nKein Punkt\n(c)\tc\n(d)\td\n•\tPunkt\n"_qs << QStringList{}
        << u"2."_qs << u"font=Arial size=12"_qs;
    // A \fcharset above 255 does not pick a charset; the document's Mac code page decodes the text
    // instead.
    QTest::newRow("a charset beyond 255 reads in the document's Mac code page")
        << u"mac-charset.rtf"_qs << u"Ärger über große Straßen"_qs << QStringList{} << u"Ä"_qs
        << u"font=Helvetica size=12"_qs;
    QTest::newRow("letters in a Symbol font are Greek")
        << u"symbol-letters.rtf"_qs << u"Winkel αβγ und • Punkt\n"_qs << QStringList{} << u"β"_qs
        << u"font=Symbol size=12 charset=2"_qs;
    QTest::newRow("raised and lowered text at paragraph ends")
        << u"raised-end.rtf"_qs << u"Formel x2\nWasser H2\nVersetzthoch\nUnd das Ende bleibt\n"_qs
        << QStringList{} << u"hoch"_qs << u"font=Arial size=12 offset=6"_qs;
    QTest::newRow("Cyrillic") << u"cyrillic.rtf"_qs << u"Курс по работе\n"_qs << QStringList{} << u"К"_qs
                              << u"font=Arial size=12 charset=204"_qs;
    // Nine block strings for eight lines, since the text ends with a newline and leaves an empty
    // last block. Each cell paragraph keeps its own alignment.
    QTest::newRow("table cells keep their own alignment")
        << u"table.rtf"_qs << u"links\nmitte\nrechts\nA\nzweiter Absatz\nB\nC\nNach der Tabelle\n"_qs
        << QStringList{u"left li=0 ri=0 fi=0"_qs,   u"center li=0 ri=0 fi=0"_qs, u"right li=0 ri=0 fi=0"_qs,
                       u"left li=0 ri=0 fi=0"_qs,   u"left li=0 ri=0 fi=0"_qs,   u"left li=0 ri=0 fi=0"_qs,
                       u"center li=0 ri=0 fi=0"_qs, u"left li=0 ri=0 fi=0"_qs,   u"left li=0 ri=0 fi=0"_qs}
        << u"mitte"_qs << arial;
}

// Paragraphs of lists: their list, level, kind and mark (the characters marked as one).
void TestRtfReader::listItems_data()
{
    // A line is "- " for a paragraph outside lists, else "list.level kind ", followed by the mark,
    // a bar and the remaining text.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("expected"); // per paragraph: "list.level kind mark|text"
    // The fixture is read inside the _data function; a failed open aborts the whole data set.
    QFile f(QStringLiteral(FIXTURES_DIR "/lists-tabs.rtf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray fixture = f.readAll();
    // Only the first thirteen blocks are compared, because listItems stops after expected.size()
    // paragraphs.
    QTest::newRow("Word's lists: marks given, made, across levels, restarted")
        << fixture
        << QStringList{u"- |Einkaufsliste:"_qs,
                       u"1.0 bullet •\t|Brot"_qs,
                       u"1.0 bullet •\t|Käse"_qs,
                       u"1.1 bullet o\t|Gouda"_qs,
                       u"1.0 bullet •\t|Milch"_qs,
                       u"- |Schritte:"_qs,
                       u"2.0 decimal 1.\t|Anmelden"_qs,
                       u"2.1 decimal 1.1.\t|Name"_qs,
                       u"2.1 decimal 1.2.\t|Kennwort"_qs,
                       u"2.2 lower-letter a) |zweimal"_qs,
                       u"2.0 decimal 2.\t|Speichern"_qs,
                       u"2.1 decimal 2.1.\t|Ordner"_qs,
                       u"3.0 decimal 5.\t|Neu ab fünf"_qs};
    // A list table with list 7: level 0 is lower-roman starting at 3, with text "(N)" and a
    // 720/-360 indent. Level 1 is a bullet in the Symbol font f1. Overrides ls1 and ls2 both refer
    // to list 7.
    const QByteArray table =
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\*\\listtable{\\list{\\listlevel\\levelnfc2"
        "\\levelstartat3{\\leveltext\\'03(\\'00);}\\fi-360\\li720}{\\listlevel\\levelnfc23{\\leveltext\\'01\\'a7;}\\f1}"
        "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}{\\listoverride\\listid7\\ls2}}";
    // ls1 gives (iii) then (iv). ls2 is numbered as list 2 and restarts at (iii). ls1 level 1 is
    // the bullet with no indent of its own, and the last ls1 item counts on to (v).
    QTest::newRow("Roman from a start, an own list for each override, indents of the level")
        << table + "\\pard\\ls1 a\\par b\\par\\pard\\ls2 c\\par\\pard\\ls1\\ilvl1 d\\par\\pard\\ls1 e}"
        << QStringList{u"1.0 lower-roman (iii)\t|a li=720 fi=-360"_qs, u"1.0 lower-roman (iv)\t|b li=720 fi=-360"_qs,
                       u"2.0 lower-roman (iii)\t|c li=720 fi=-360"_qs, u"1.1 bullet ♣\t|d li=0 fi=0"_qs,
                       u"1.0 lower-roman (v)\t|e li=720 fi=-360"_qs};
    // A \listtext mark wins over the made one, and the spaces before "7." are dropped, while the
    // kind stays lower-roman.
    QTest::newRow("the file's own mark wins, white space before it dropped")
        << table + "\\pard\\ls1{\\listtext\\pard\\plain  7.\\tab}a\\par}"
        << QStringList{u"1.0 lower-roman 7.\t|a li=720 fi=-360"_qs};
    // No Symbol font is selected here, so \'b7 reads as U+00B7, and the space after it stays part
    // of the mark.
    QTest::newRow("a space after a mark's first sign stays")
        << table + "\\pard\\ls1{\\listtext\\'b7 \\tab}a\\par}"
        << QStringList{u"1.0 lower-roman \u00B7 \t|a li=720 fi=-360"_qs};
    // An empty item still gets (iii) and counts, so b is (iv). The block after the last \par has
    // no list but keeps the indents, since no \pard precedes it.
    QTest::newRow("an empty item has its mark and counts")
        << table + "\\pard\\ls1\\par\\pard\\ls1 b\\par}"
        << QStringList{u"1.0 lower-roman (iii)\t| li=720 fi=-360"_qs, u"1.0 lower-roman (iv)\t|b li=720 fi=-360"_qs,
                       u"- | li=720 fi=-360"_qs};
    // \ls4 with no definition still makes a bullet item in list 4 at level 2.
    QTest::newRow("an item of a list the file does not define")
        << QByteArray("{\\rtf1\\pard\\ls4\\ilvl2 x}") << QStringList{u"4.2 bullet •\t|x"_qs};
    // \pn paragraphs become items of list 0. \pnucrm with \pnstart4 and the text "." after the
    // number gives IV.; \pnlvlblt with the Symbol font f1 gives a bullet.
    QTest::newRow("legacy items are items of list 0")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4{\\pntxta .}}x\\par "
                      "\\pard{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}y}")
        << QStringList{u"0.0 upper-roman IV.\t|x"_qs, u"0.0 bullet •\t|y"_qs};
}

// Marks are told from text by the ListMarkProperty flag on each fragment.
void TestRtfReader::listItems()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, expected);
    QTextDocument* doc = read(rtf, this);
    QVERIFY(doc);
    // Indexed by item.format.kind, so its order has to follow the values of that kind.
    static const char* const kinds[] = {"bullet", "decimal", "lower-roman", "upper-roman",
                                        "lower-letter", "upper-letter", "none"};
    // Indents are compared only when the row's first expected line contains them.
    const bool indents = expected.first().contains(u" li="_qs);
    QStringList got;
    // Stops after as many blocks as expected, so blocks past the expected ones are ignored.
    for (QTextBlock b = doc->begin(); b.isValid() && got.size() < expected.size(); b = b.next()) {
        QString mark, text;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            (it.fragment().charFormat().boolProperty(ListMarkProperty) ? mark : text) += it.fragment().text();
        const QTextBlockFormat f = b.blockFormat();
        QString line = u"- "_qs;
        // Blocks without ListProperty keep the "- " prefix.
        if (f.hasProperty(ListProperty)) {
            const ListItem item = f.property(ListProperty).value<ListItem>();
            line = QStringLiteral("%1.%2 %3 ").arg(item.list).arg(item.level).arg(QLatin1String(kinds[item.format.kind]));
        }
        line += mark + u'|' + text;
        if (indents)
            line += QStringLiteral(" li=%1 fi=%2").arg(qRound(f.leftMargin() * TwipsPerPixel)).arg(qRound(f.textIndent() * TwipsPerPixel));
        got << line;
    }
    QCOMPARE(got, expected);
}

// Tab stops of paragraphs (kind, position in twips, leader) and the document's default distance.
void TestRtfReader::tabStops_data()
{
    // One string per block: kind letter, position in twips, then the leader sign, if any.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("expected"); // per paragraph
    QTest::addColumn<double>("distance");      // of the default stops, pixels
    // Kind and leader words apply to the next \tx: \tqc\tlhyph\tx3000 gives C3000-. The plain
    // stops come out in ascending order with the \tb bar stop after them. b keeps them until
    // \pard. 567 twips / 15 gives the default distance in pixels.
    QTest::newRow("kinds and leaders as Word writes them, sorted")
        << QByteArray("{\\rtf1\\deftab567\\tqr\\tldot\\tx5000\\tx1000\\tqc\\tlhyph\\tx3000\\tqdec\\tlul\\tx7000"
                      "\\tlth\\tx8000\\tleq\\tx9000\\tb4000 a\\par b\\par\\pard c}")
        << QStringList{u"L1000 C3000- R5000. D7000_ L8000t L9000= B4000"_qs,
                       u"L1000 C3000- R5000. D7000_ L8000t L9000= B4000"_qs, u""_qs}
        << 567.0 / 15;
    // A \tx set inside a group still applies to that group's paragraph, and the repeated \tx200
    // gives one stop. With no \deftab the distance is 720 / 15 = 48 pixels.
    QTest::newRow("a paragraph's last word wins; no deftab is 720 twips")
        << QByteArray("{\\rtf1{\\pard\\tx100 a}\\par\\tx200\\tx200 b}") << QStringList{u"L100"_qs, u"L200"_qs}
        << 48.0;
    // A paragraph takes the tab stops of its \s1 style.
    QTest::newRow("tab stops of a style")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\tqr\\tx4000 Rechts;}}\\pard\\s1 a}") << QStringList{u"R4000"_qs}
        << 48.0;
}

// Compares each block's stops, then the document's default tab distance.
void TestRtfReader::tabStops()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, expected);
    QFETCH(double, distance);
    QTextDocument* doc = read(rtf, this);
    QVERIFY(doc);
    QStringList got;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QStringList stops;
        // The :: prefix reaches the free function from TabStops.h, which this class's own tabStops
        // slot would otherwise hide.
        for (const TabStop& stop : ::tabStops(b.blockFormat()))
            stops << QString(QLatin1Char("LRCDB"[stop.kind])) + QString::number(stop.position) +
                         QString(QLatin1Char(" .-_t="[stop.leader])).trimmed();
        got << stops.join(u' ');
    }
    QCOMPARE(got, expected);
    // The default stop distance is kept in the document's default text option.
    QCOMPARE(doc->defaultTextOption().tabStopDistance(), distance);
}

// Compares the text, optionally each block's format, and the char format at the first occurrence
// of the marker.
void TestRtfReader::outsideConstructs()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QFETCH(QStringList, paragraphs);
    QFETCH(QString, marker);
    QFETCH(QString, format);
    // Reads the named file from the fixture folder.
    QFile f(QStringLiteral(FIXTURES_DIR "/") + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QTextDocument* doc = read(f.readAll(), this);
    QVERIFY(doc);
    const QString text = documentText(*doc);
    QCOMPARE(text, expected);
    // An empty paragraph list means the row does not check block formats.
    if (!paragraphs.isEmpty()) {
        QStringList blocks;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            blocks << describeBlock(b.blockFormat());
        QCOMPARE(blocks, paragraphs);
    }
    // QVERIFY stops the test if the marker is missing, before formatAt gets -1.
    const int at = text.indexOf(marker);
    QVERIFY(at >= 0);
    QString description = describeFormat(formatAt(*doc, at), doc->defaultFont());
    // Removing charset 0 lets the expected strings for plain fonts omit it.
    description.remove(u" charset=0"_qs);
    QCOMPARE(description, format);
}

// What is kept without being shown, and where: "text>" for a piece before the character at the
// start of text, "¶n" for one at the end of paragraph n.
void TestRtfReader::keptContent_data()
{
    // Each expected entry is a kept piece as stored, preceded by where it sits.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("hidden text before the next character")
        << QByteArray("{\\rtf1 a{\\v b}c}") << QStringList{u"c> {\\v b}"_qs};
    QTest::newRow("hidden text toggled off")
        << QByteArray("{\\rtf1 a\\v b\\v0 c}") << QStringList{u"c> {\\v b}"_qs};
    QTest::newRow("plain ends hidden text")
        << QByteArray("{\\rtf1 \\v a\\plain b}") << QStringList{u"b> {\\v a}"_qs};
    QTest::newRow("bold hidden text, escapes and Unicode")
        << QByteArray("{\\rtf1 {\\v\\b \\{x\\}\\tab\\'e4\\u8364?}c}")
        << QStringList{u"c> {\\v\\b \\{x\\}\\tab \\u228 ?\\u8364 ?}"_qs};
    QTest::newRow("hidden text at a paragraph's end")
        << QByteArray("{\\rtf1 a{\\v b}\\par c}") << QStringList{u"¶0 {\\v b}"_qs};
    QTest::newRow("hidden text at the document's end")
        << QByteArray("{\\rtf1 a{\\v b}}") << QStringList{u"¶0 {\\v b}"_qs};
    // The footnote reference group and the footnote are kept as one piece, placed before the
    // following full stop.
    QTest::newRow("a footnote with its marks")
        << QByteArray("{\\rtf1 a{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Note\\par two}.}")
        << QStringList{u".> {\\super\\chftn}{\\footnote\\pard\\plain {\\super\\chftn} Note\\par two}"_qs};
    // An endnote keeps \ftnalt, with \pard\plain added after it.
    QTest::newRow("an endnote") << QByteArray("{\\rtf1 a{\\footnote\\ftnalt E}b}")
                                << QStringList{u"b> {\\footnote\\ftnalt\\pard\\plain E}"_qs};
    // A footnote cut off by the end of input is closed and stored at the end of paragraph 0.
    QTest::newRow("a footnote cut off by the document's end")
        << QByteArray("{\\rtf1 a{\\footnote N") << QStringList{u"¶0 {\\footnote\\pard\\plain N}"_qs};
    // Hidden text inside a footnote makes no piece of its own; its N is part of the footnote's
    // text.
    QTest::newRow("hidden text in a footnote is the footnote's")
        << QByteArray("{\\rtf1 a{\\footnote {\\v N}}b}") << QStringList{u"b> {\\footnote\\pard\\plain N}"_qs};
    // Two identical hidden pieces are still two pieces, each with its own id.
    QTest::newRow("two pieces in a row")
        << QByteArray("{\\rtf1 a{\\v x}b{\\v x}c}") << QStringList{u"b> {\\v x}"_qs, u"c> {\\v x}"_qs};
}

// Pieces before a character are found on char formats, those at a paragraph's end on block
// formats.
void TestRtfReader::keptContent()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, expected);
    QTextDocument* doc = read(rtf, this);
    QVERIFY(doc);
    QStringList kept;
    // Collects ids so the checks below can tell whether each piece has its own.
    QSet<int> ids;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Only the first character of the fragment is recorded, since the piece sits before
            // it.
            if (f.hasProperty(KeptRtfProperty)) {
                kept << it.fragment().text().left(1) + u"> "_qs + f.stringProperty(KeptRtfProperty);
                ids.insert(f.intProperty(KeptIdProperty));
            }
        }
        // A block-level piece belongs to the end of paragraph blockNumber().
        if (b.blockFormat().hasProperty(KeptRtfProperty)) {
            kept << u"¶%1 "_qs.arg(b.blockNumber()) + b.blockFormat().stringProperty(KeptRtfProperty);
            ids.insert(b.blockFormat().intProperty(KeptIdProperty));
        }
    }
    QCOMPARE(kept, expected);
    // A repeated id would make the set smaller than the list.
    QCOMPARE(ids.size(), expected.size()); // every piece has an id of its own
    // Id 0 is not used by any piece.
    QVERIFY(!ids.contains(0));
}

// Cells are paragraphs that carry their row's boundaries; the last paragraph of a cell ends it.
void TestRtfReader::tableCells()
{
    // Cell ends read 0 for none, 1 for a cell and 2 for a row. A\par is not a cell end, B\cell
    // ends cell 1, and C\cell\row ends the row. D is alone in a row with one cell at 900, and E, F
    // and G are outside any row.
    QTextDocument* doc = read("{\\rtf1 \\trowd\\cellx1000\\cellx2500\\pard\\intbl A\\par B\\cell C\\cell\\row"
                              "\\trowd\\cellx900\\pard\\intbl D\\row\\pard E\\par\\intbl F\\par\\pard G}",
                              this);
    QVERIFY(doc);
    QStringList cells;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        cells << describeTableParagraph(b);
    // A paragraph in a table that no \cell or \row ends (F) is a plain paragraph.
    QCOMPARE(cells, (QStringList{u"A [1000 2500] 0"_qs, u"B [1000 2500] 1"_qs, u"C [1000 2500] 2"_qs,
                                 u"D [900] 2"_qs, u"E [] 0"_qs, u"F [] 0"_qs, u"G [] 0"_qs}));
    // A row cut off by the document's end ends before its last paragraph.
    QTextDocument* cut = read("{\\rtf1 \\trowd\\cellx100\\pard\\intbl A\\cell B", this);
    // The row is cut after A\cell, so the row ends there and B, having no cell end, is left
    // outside the table.
    QVERIFY(cut);
    QCOMPARE(documentText(*cut), u"A\nB"_qs);
    // The first block's cell end is RowEnds, because the finished cell A closes the cut-off row.
    QCOMPARE(cut->firstBlock().blockFormat().intProperty(CellEndProperty), int(RowEnds));
    // B carries no TableProperty at all.
    QVERIFY(!cut->lastBlock().blockFormat().hasProperty(TableProperty));
}

// The words of rows and cells, nested tables, and what is no table word.
void TestRtfReader::tableRows_data()
{
    // Table paragraphs are wrapped in {\rtf1 } and described by describeTableParagraph.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("paragraphs"); // text [rows, outermost first] cell end
    // With full off, only the cell bounds are described.
    QTest::addColumn<bool>("full");              // whole row definitions, else the bounds
    const QByteArray colors = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    // Cell words apply to the next \cellx. The third cell's \brdrnone leaves it without a right
    // border. padl=100 is described while padr, whose \trpaddfr is 0, is not. D follows \pard and
    // is outside the row.
    QTest::newRow("row words, cell borders, shading, alignment, merges")
        << colors +
               "\\trowd\\trgaph108\\trleft-108\\trqc\\trrh400\\trhdr\\trpaddl100\\trpaddfl3\\trpaddr50"
               "\\trpaddfr0\\trbrdrt\\brdrs\\brdrw10\\trbrdrv\\brdrdot"
               "\\clbrdrl\\brdrdb\\brdrw15\\brdrcf1\\clcbpat2\\clvertalc\\cellx1000"
               "\\clmgf\\clbrdrb\\brdrdash\\clvertalb\\cellx2000\\clmrg\\clbrdrr\\brdrth\\brdrnone\\cellx3000"
               "\\pard\\intbl A\\cell B\\cell C\\cell\\row\\pard D"
        << QStringList{u"A [left=-108 gap=108 center height=400 padl=100 bordert=single:10 borderv=dotted "
                       u"header"
                       " | 1000 l=double:15:#ff0000 shading=#0000ff vcenter | 2000 b=dashed vbottom "
                       "merge-first"
                       " | 3000 merge] 1"_qs,
                       u"B [left=-108 gap=108 center height=400 padl=100 bordert=single:10 borderv=dotted "
                       u"header"
                       " | 1000 l=double:15:#ff0000 shading=#0000ff vcenter | 2000 b=dashed vbottom "
                       "merge-first"
                       " | 3000 merge] 1"_qs,
                       u"C [left=-108 gap=108 center height=400 padl=100 bordert=single:10 borderv=dotted "
                       u"header"
                       " | 1000 l=double:15:#ff0000 shading=#0000ff vcenter | 2000 b=dashed vbottom "
                       "merge-first"
                       " | 3000 merge] 2"_qs,
                       u"D [] 0"_qs}
        << true;
    // Each row keeps its own definition. 25% shading with no colours gives 191 (0xbf) per channel.
    // Red background with blue foreground at 50% gives #800080. The second row's first cell is
    // empty.
    QTest::newRow("vertical merge, shading in percent, each row its own")
        << colors + "\\trowd\\clvmgf\\clshdng2500\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"
                    "\\trowd\\clvmrg\\cellx1000\\clcbpat1\\clcfpat2\\clshdng5000\\cellx2000"
                    "\\pard\\intbl\\cell C\\cell\\row\\pard"
        << QStringList{u"A [ | 1000 shading=#bfbfbf vmerge-first | 2000] 1"_qs,
                       u"B [ | 1000 shading=#bfbfbf vmerge-first | 2000] 2"_qs,
                       u" [ | 1000 vmerge | 2000 shading=#800080] 1"_qs,
                       u"C [ | 1000 vmerge | 2000 shading=#800080] 2"_qs, u" [] 0"_qs}
        << true;
    // \brdrb after \pard\intbl is a paragraph border and does not show among the cell's borders.
    QTest::newRow("paragraph borders are no cell borders")
        << QByteArray("\\trowd\\clbrdrt\\brdrs\\cellx1000\\pard\\intbl\\brdrb\\brdrdb A\\cell\\row\\pard")
        << QStringList{u"A [ | 1000 t=single] 2"_qs, u" [] 0"_qs} << true;
    // As Word writes a table in a cell: the nested row's definition follows its cells.
    QTest::newRow("a nested table")
        << QByteArray(
               "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\itap1 vor\\par"
               "\\pard\\intbl\\itap2 x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000"
               "\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 \\cell rechts\\cell"
               "{\\trowd\\cellx3000\\cellx6000\\row}\\pard nach")
        << QStringList{u"vor [3000 6000] 0"_qs,           u"x [3000 6000 / 1000 2000] 1"_qs,
                       u"y [3000 6000 / 1000 2000] 2"_qs, u" [3000 6000] 1"_qs,
                       u"rechts [3000 6000] 2"_qs,        u"nach [] 0"_qs}
        << false;
    // The nested row's bounds follow the outer ones after a slash, and its \nestrow ends x with 2.
    // The empty paragraph that follows gets the outer cell's end at \row.
    QTest::newRow("a nested row whose cell has no paragraph after it")
        << QByteArray(
               "\\trowd\\cellx3000\\pard\\intbl\\itap2 x\\nestcell{\\*\\nesttableprops\\trowd\\cellx900"
               "\\nestrow}\\row\\pard nach")
        << QStringList{u"x [3000 / 900] 2"_qs, u" [3000] 2"_qs, u"nach [] 0"_qs} << false;
    // Text inside \nesttableprops becomes a paragraph of the nested row, ended at \nestrow.
    QTest::newRow("text in the nested row's properties is shown")
        << QByteArray("\\trowd\\cellx3000\\pard\\intbl\\itap2 x\\nestcell{\\*\\nesttableprops sichtbar"
                      "\\trowd\\cellx900\\nestrow}\\pard\\intbl\\cell\\row\\pard")
        << QStringList{u"x [3000 / 900] 1"_qs, u"sichtbar [3000 / 900] 2"_qs, u" [3000] 2"_qs, u" [] 0"_qs}
        << false;
    // \nestcell without any row still ends its paragraph, but no table format is attached.
    QTest::newRow("a nested cell outside any row keeps its text")
        << QByteArray("\\pard a\\nestcell b\\par c") << QStringList{u"a [] 0"_qs, u"b [] 0"_qs, u"c [] 0"_qs}
        << false;
    // Without \nestrow the \itap2 paragraph stays in the outer row with no nested bounds.
    QTest::newRow("a nested row that never ends belongs to its cell")
        << QByteArray("\\trowd\\cellx3000\\pard\\intbl\\itap2 x\\par\\pard\\intbl y\\cell\\row\\pard")
        << QStringList{u"x [3000] 0"_qs, u"y [3000] 2"_qs, u" [] 0"_qs} << false;
}

// Each block is described, the empty one after the last row included.
void TestRtfReader::tableRows()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, paragraphs);
    QFETCH(bool, full);
    QTextDocument* doc = read("{\\rtf1 " + rtf + "}", this);
    QVERIFY(doc);
    QStringList got;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        got << describeTableParagraph(b, full);
    QCOMPARE(got, paragraphs);
}

// QTEST_MAIN provides main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
