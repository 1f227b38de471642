// Property: a document written as RTF reads back to the same text and formats, over many random
// documents (seeded, so a failure repeats).
#include "RichEditTestSupport.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QRandomGenerator>
#include <QTextCursor>
#include <QtTest>

namespace {

// Pieces of text that exercise escapes, code pages and Unicode.
const QStringList pieces = {
    u"Hallo"_qs,  u" Welt "_qs, u"123"_qs,    u"äöüßÄÖÜ"_qs, u"€‚ƒ„…†‡ˆ‰Š‹Œ"_qs, u"\\{}"_qs,
    u"\t"_qs,     u"\u2028"_qs, u"\u00A0"_qs, u"\u00AD"_qs,  u"\u2011"_qs,       u"čšžřů"_qs,
    u"αβγΩ"_qs,   u"Привет"_qs, u"日本語"_qs, u"😀𝄞"_qs,      u"\u0080\u0081"_qs, u"x;y"_qs,
    u"\u0001"_qs, u"?"_qs,      u"a b"_qs,    u"\uF0B7"_qs,
};

struct Face
{
    QString name;
    int charset; // -1: none
};
const Face faces[] = {
    {u"Arial"_qs, 0},         {u"Times New Roman"_qs, 0}, {u"MS Sans Serif"_qs, -1},
    {u"Courier New"_qs, 238}, {u"Tahoma"_qs, 161},        {u"Arial"_qs, 204},
    {u"ＭＳ 明朝"_qs, 128},   {u"Symbol"_qs, 2},          {u"Face{with}brace"_qs, 1},
};

QTextCharFormat randomFormat(QRandomGenerator& rng)
{
    QTextCharFormat f;
    if (rng.bounded(5)) {
        const Face& face = faces[rng.bounded(int(std::size(faces)))];
        f.setFontFamilies(QStringList{face.name});
        if (face.charset >= 0)
            f.setProperty(CharsetProperty, face.charset);
    }
    if (rng.bounded(8) == 0)
        f.setProperty(QTextFormat::FontPixelSize, rng.bounded(4, 100)); // written as whole points
    else if (rng.bounded(5))
        f.setFontPointSize(rng.bounded(2, 200) / 2.0);
    if (rng.bounded(6) == 0)
        f.setProperty(OffsetProperty, rng.bounded(-40, 41));
    if (rng.bounded(2))
        f.setFontWeight(QFont::Bold);
    f.setFontItalic(rng.bounded(2));
    f.setFontUnderline(rng.bounded(2));
    f.setFontStrikeOut(rng.bounded(3) == 0);
    const int v = rng.bounded(4);
    if (v == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (v == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (rng.bounded(2))
        f.setForeground(QColor(QRgb(rng.bounded(0x1000000))));
    if (rng.bounded(4) == 0)
        f.setBackground(QColor(QRgb(rng.bounded(0x1000000))));
    return f;
}

QTextBlockFormat randomBlock(QRandomGenerator& rng)
{
    static const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                               Qt::AlignJustify};
    QTextBlockFormat b;
    b.setAlignment(alignments[rng.bounded(4)]);
    if (rng.bounded(2)) {
        b.setLeftMargin(rng.bounded(0, 5000) / TwipsPerPixel);
        b.setRightMargin(rng.bounded(0, 3000) / TwipsPerPixel);
        b.setTextIndent(rng.bounded(-1000, 2000) / TwipsPerPixel);
    }
    return b;
}

void fillRandom(QTextDocument& doc, QRandomGenerator& rng)
{
    QTextCursor c(&doc);
    const int blocks = rng.bounded(1, 8);
    for (int i = 0; i < blocks; ++i) {
        if (i > 0)
            c.insertBlock();
        c.setBlockFormat(randomBlock(rng));
        const int runs = rng.bounded(0, 6);
        for (int r = 0; r < runs; ++r) {
            QString text;
            for (int n = rng.bounded(1, 4); n > 0; --n)
                text += pieces[rng.bounded(int(pieces.size()))];
            c.insertText(text, randomFormat(rng));
        }
    }
}

// Text and per-character formats of each paragraph, and each paragraph's format.
QStringList contents(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out << QStringLiteral("paragraph %1").arg(describeBlock(b.blockFormat())); // its text: below
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QString format = describeFormat(frag.charFormat(), doc.defaultFont());
            // A symbol shown by its Unicode equivalent counts as the character that is saved.
            const int symbol = frag.charFormat().intProperty(SymbolCharProperty);
            for (int i = 0; i < frag.length(); ++i)
                out << QStringLiteral("  %1 %2")
                           .arg(symbol ? symbol : frag.text().at(i).unicode(), 4, 16)
                           .arg(format);
        }
    }
    return out;
}

} // namespace

class TestRtfRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void randomDocumentsReadBackUnchanged();
    void writerDeclaresUnicodeSkipOnlyWhenUsed();
};

void TestRtfRoundTrip::randomDocumentsReadBackUnchanged()
{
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
    QVERIFY(ansi.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl"));
    QVERIFY(!ansi.contains("\\uc1"));
    QVERIFY(!ansi.contains("\\u"));
    QVERIFY(ansi.contains("Gr\\'fc\\'dfe \\'80"));
    doc.setPlainText(u"Ω"_qs);
    const QByteArray unicode = Rtf::Write(doc);
    QVERIFY(unicode.contains("\\uc1"));
    QVERIFY(unicode.contains("\\u937?"));
}

QTEST_MAIN(TestRtfRoundTrip)
#include "tst_rtfroundtrip.moc"
