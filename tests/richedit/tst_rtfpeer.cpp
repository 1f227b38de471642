// Our RTF against LibreOffice as the peer: documents written by us are converted by LibreOffice to
// text and HTML, whose text and formats must be ours; documents that LibreOffice writes (from HTML)
// are read by us with their formats. LibreOffice runs once per direction and format, for all
// documents together, with a private profile.
#include "ListFormat.h"
#include "RichEditTestSupport.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TabStops.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QtTest>

namespace {

QTextCharFormat format(const QString& face, qreal points, const QString& flags = {}, QColor color = {},
                       QColor back = {})
{
    QTextCharFormat f;
    f.setFontFamilies({face});
    f.setFontPointSize(points);
    const QStringList list = flags.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (list.contains(u"b"_qs))
        f.setFontWeight(QFont::Bold);
    f.setFontItalic(list.contains(u"i"_qs));
    f.setFontUnderline(list.contains(u"u"_qs));
    f.setFontStrikeOut(list.contains(u"s"_qs));
    if (list.contains(u"super"_qs))
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (list.contains(u"sub"_qs))
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (list.contains(u"up"_qs))
        f.setProperty(OffsetProperty, 6);
    if (list.contains(u"down"_qs))
        f.setProperty(OffsetProperty, -6);
    if (list.contains(u"charset1"_qs))
        f.setProperty(CharsetProperty, 1); // "Schrift" with the script left as it was
    if (list.contains(u"charset0"_qs))
        f.setProperty(CharsetProperty, 0);
    if (color.isValid())
        f.setForeground(color);
    if (back.isValid())
        f.setBackground(back);
    return f;
}

struct Run
{
    QString text;
    QTextCharFormat format;
};
struct Paragraph
{
    Qt::Alignment alignment;
    QList<Run> runs;
    int indent = 0; // left, in pixels
};

// What the HTML of both sides says of a character: face, size, style, colours, position.
QString peerView(const QTextCharFormat& f, const QFont& base)
{
    QStringList parts;
    const QStringList families = f.fontFamilies().toStringList();
    parts << (families.isEmpty() ? base.family()
                                 : families.first().section(QLatin1Char(','), 0, 0).trimmed());
    parts << QString::number(formatPoints(f, base));
    if (f.fontWeight() >= QFont::DemiBold)
        parts << u"bold"_qs;
    if (f.fontItalic())
        parts << u"italic"_qs;
    if (f.fontUnderline())
        parts << u"underline"_qs;
    if (f.fontStrikeOut())
        parts << u"strike"_qs;
    const int offset = f.intProperty(OffsetProperty);
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript || offset > 0)
        parts << u"raised"_qs;
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript || offset < 0)
        parts << u"lowered"_qs;
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        parts << f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        parts << u"back "_qs + f.background().color().name();
    return parts.join(QLatin1Char(' '));
}

QString alignmentName(Qt::Alignment a)
{
    a &= Qt::AlignHorizontal_Mask;
    return (a & Qt::AlignRight) ? u"right"_qs : (a & Qt::AlignHCenter) ? u"center"_qs : u"left"_qs;
}

// Per paragraph: its alignment, then each visible character with its view.
QStringList characters(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.text().trimmed().isEmpty())
            continue;
        out << u"paragraph "_qs + alignmentName(b.blockFormat().alignment()) + u" indent "_qs +
                   QString::number(qRound(b.blockFormat().leftMargin()));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QString view = peerView(frag.charFormat(), doc.defaultFont());
            for (QChar c : frag.text())
                if (!c.isSpace())
                    out << QString(c) + u"  "_qs + view;
        }
    }
    return out;
}

QString simplified(QString s)
{
    s.replace(QChar::LineSeparator, QLatin1Char('\n'));
    s.replace(QChar::Nbsp, QLatin1Char(' '));
    QStringList lines = s.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.simplified();
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRtfPeer : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString soffice;
    QMap<QString, QList<Paragraph>> written; // documents we write, by name
    QMap<QString, QByteArray> html;          // documents LibreOffice writes as RTF, from this HTML
    QStringList fixtures;                    // files of fixtures/, converted as they are and saved by us

    bool convert(const QString& to, const QStringList& files, const QStringList& extra = {});

private slots:
    void initTestCase();
    void peerReadsOurText_data();
    void peerReadsOurText();
    void peerReadsOurFormats_data();
    void peerReadsOurFormats();
    void weReadPeerFormats_data();
    void weReadPeerFormats();
    void peerShowsTheSameWordsAfterOurSave_data();
    void peerShowsTheSameWordsAfterOurSave();
    void peerShowsTheSameTablesAfterOurSave_data();
    void peerShowsTheSameTablesAfterOurSave();
    void peerShowsTheSameListsAfterOurSave_data();
    void peerShowsTheSameListsAfterOurSave();
    void peerKeepsOurTabStops();
};

bool TestRtfPeer::convert(const QString& to, const QStringList& files, const QStringList& extra)
{
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{u"-env:UserInstallation=file://"_qs + dir.filePath(u"profile"_qs), u"--headless"_qs,
                     u"--norestore"_qs};
    args << extra << u"--convert-to"_qs << to << u"--outdir"_qs << dir.filePath(u"out"_qs) << files;
    p.start(soffice, args);
    if (!p.waitForFinished(150000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitCode() == 0;
}

void TestRtfPeer::initTestCase()
{
    soffice = QStandardPaths::findExecutable(u"soffice"_qs);
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QVERIFY(dir.isValid());

    const QString arial = u"Arial"_qs, times = u"Times New Roman"_qs, courier = u"Courier New"_qs;
    const QColor red(0xff0000), blue(0x0000ff), yellow(0xffff00), green(0x00ff00);
    written[u"styles"_qs] = {
        {Qt::AlignHCenter, {{u"Überschrift"_qs, format(arial, 18, u"b"_qs)}}},
        {Qt::AlignLeft,
         {{u"fett "_qs, format(arial, 10, u"b"_qs)},
          {u"kursiv "_qs, format(arial, 10, u"i"_qs)},
          {u"unterstrichen "_qs, format(arial, 10, u"u"_qs)},
          {u"durchgestrichen "_qs, format(arial, 10, u"s"_qs)},
          {u"alles "_qs, format(times, 14, u"b i u s"_qs, blue)},
          {u"rot "_qs, format(courier, 9, {}, red)},
          {u"markiert "_qs, format(arial, 10, {}, {}, yellow)},
          {u"beides"_qs, format(arial, 10, {}, red, green)},
          {u" danach"_qs, format(arial, 10)}}},
        {Qt::AlignRight, {{u"rechts 20 pt"_qs, format(times, 20)}}},
        {Qt::AlignLeft, {{u"eingerückt um einen halben Zoll"_qs, format(arial, 10)}}, 48},
    };
    // Raised and lowered text, each followed by plain words that must survive.
    written[u"positions"_qs] = {
        {Qt::AlignLeft,
         {{u"E = mc"_qs, format(arial, 12)},
          {u"2"_qs, format(arial, 12, u"super"_qs)},
          {u" und H"_qs, format(arial, 12)},
          {u"2"_qs, format(arial, 12, u"sub"_qs)},
          {u"O sind Formeln mit vielen Wörtern danach"_qs, format(arial, 12)}}},
        {Qt::AlignLeft,
         {{u"Fußnote"_qs, format(arial, 12)},
          {u"1"_qs, format(arial, 12, u"up"_qs)},
          {u" und tief"_qs, format(arial, 12)},
          {u"x"_qs, format(arial, 12, u"down"_qs)},
          {u" und das Ende des Absatzes"_qs, format(arial, 12)}}},
        {Qt::AlignLeft, {{u"Noch ein Absatz, der nicht verloren geht"_qs, format(arial, 12)}}},
    };
    // Scripts: the default character set as "Schrift" leaves it, Western, and Unicode beyond.
    written[u"scripts"_qs] = {
        {Qt::AlignLeft, {{u"Grüße aus Köln für 10 € – „so“"_qs, format(arial, 10, u"charset1"_qs)}}},
        {Qt::AlignLeft, {{u"Straße Ärger Öl"_qs, format(times, 10, u"charset0"_qs)}}},
        {Qt::AlignLeft, {{u"Ελληνικά Русский"_qs, format(arial, 10, u"charset1"_qs)}}},
        {Qt::AlignCenter, {{u"日本語のタイトル"_qs, format(u"MS Gothic"_qs, 18, u"b charset1"_qs)}}},
        {Qt::AlignLeft, {{u"Emoji 😀 und 𝄞"_qs, format(arial, 10)}}},
    };
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        QTextDocument doc;
        QTextCursor c(&doc);
        bool first = true;
        for (const Paragraph& p : it.value()) {
            if (!first)
                c.insertBlock();
            first = false;
            QTextBlockFormat b;
            b.setAlignment(p.alignment);
            b.setLeftMargin(p.indent);
            c.setBlockFormat(b);
            for (const Run& r : p.runs)
                c.insertText(r.text, r.format);
        }
        QFile f(dir.filePath(it.key() + u".rtf"_qs));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Rtf::Write(doc));
    }

    html[u"peer-styles"_qs] =
        "<p align=center><font face='Arial' style='font-size:20pt'><b>Zentriert fett</b></font></p>"
        "<p><font face='Times New Roman' style='font-size:11pt'>normal <i>kursiv</i> <u>unter</u> "
        "<s>durch</s> "
        "<font color='#ff0000'>rot</font> <span style='background:#ffff00'>gelb</span> "
        "x<sup>hoch</sup> H<sub>tief</sub> Ende</font></p>"
        "<p align=right>rechts</p>";
    html[u"peer-scripts"_qs] = "<p style='font-size:18pt'><b><span lang='ja'>日本語のタイトル</span></b></p>"
                               "<p><span lang='he' dir='rtl' style='font-size:16pt'><b>עברית</b></span></p>"
                               "<p>Grüße €</p><ul><li>Punkt eins</li></ul>";
    for (auto it = html.cbegin(); it != html.cend(); ++it) {
        QFile f(dir.filePath(it.key() + u".html"_qs));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>" + it.value() +
                "</body></html>");
    }

    // LibreOffice's HTML import drops symbol fonts, so its symbols come from a document of a
    // Windows word processor that it saves again.
    QFile symbols(dir.filePath(u"peer-symbols.doc.rtf"_qs));
    QVERIFY(symbols.open(QIODevice::WriteOnly));
    symbols.write(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\ftech\\fcharset2 Symbol;}"
        "{\\f2\\fnil\\fcharset2 Wingdings;}}\\f0\\fs20 Liste\\par "
        "Zeichen {\\f1\\'b7\\'e5} {\\f2\\'fc\\'a7}\\par}");
    symbols.close();

    // Files of other programs' constructs, as they are and as we save them.
    // Files of other programs' constructs, as they are and as we save them: our fixtures and the
    // small outside files of other RTF readers' test suites.
    QStringList fixtures;
    const QList<QPair<QString, QString>> folders{
        {QStringLiteral(FIXTURES_DIR), QString()},
        {QStringLiteral(CORPUS_DIR "/pandoc"), u"pandoc-"_qs},
        {QStringLiteral(CORPUS_DIR "/striprtf-r"), u"striprtf-r-"_qs}};
    for (const auto& [folder, prefix] : folders) {
        for (const QString& file : QDir(folder).entryList({u"*.rtf"_qs}, QDir::Files)) {
            const QString name = prefix + file.chopped(4);
            const QByteArray original = readFile(folder + u'/' + file);
            QFile copy(dir.filePath(u"fixture-"_qs + name + u".rtf"_qs));
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(original);
            QTextDocument doc;
            QVERIFY(Rtf::Read(original, doc));
            QFile saved(dir.filePath(u"resaved-"_qs + name + u".rtf"_qs));
            QVERIFY(saved.open(QIODevice::WriteOnly));
            saved.write(Rtf::Write(doc));
            fixtures << name;
        }
    }
    QVERIFY(!fixtures.isEmpty());
    this->fixtures = fixtures;

    QStringList ours, theirs, both;
    for (const QString& name : written.keys())
        ours << name + u".rtf"_qs;
    for (const QString& name : html.keys())
        theirs << name + u".html"_qs;
    both = ours;
    for (const QString& name : fixtures)
        both << u"fixture-"_qs + name + u".rtf"_qs << u"resaved-"_qs + name + u".rtf"_qs;
    QVERIFY2(convert(u"txt:Text (encoded):UTF8"_qs, ours), "LibreOffice: RTF to text");
    QVERIFY2(convert(u"html:HTML (StarWriter)"_qs, both), "LibreOffice: RTF to HTML");
    QVERIFY2(convert(u"rtf:Rich Text Format"_qs, theirs, {u"--infilter=HTML (StarWriter)"_qs}),
             "LibreOffice: HTML to RTF");
    QVERIFY2(convert(u"rtf:Rich Text Format"_qs, {u"peer-symbols.doc.rtf"_qs, u"resaved-lists-tabs.rtf"_qs}),
             "LibreOffice: RTF to RTF");
}

void TestRtfPeer::peerReadsOurText_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : written.keys())
        QTest::newRow(qPrintable(name)) << name;
}

void TestRtfPeer::peerReadsOurText()
{
    QFETCH(QString, name);
    QStringList paragraphs;
    for (const Paragraph& p : written[name]) {
        QString text;
        for (const Run& r : p.runs)
            text += r.text;
        paragraphs << text;
    }
    QString theirs = QString::fromUtf8(readFile(dir.filePath(u"out/"_qs + name + u".txt"_qs)));
    theirs.remove(QChar(0xFEFF));
    QCOMPARE(simplified(theirs), simplified(paragraphs.join(QLatin1Char('\n'))));
}

void TestRtfPeer::peerReadsOurFormats_data()
{
    peerReadsOurText_data();
}

void TestRtfPeer::peerReadsOurFormats()
{
    QFETCH(QString, name);
    QTextDocument ours;
    QVERIFY(Rtf::Read(readFile(dir.filePath(name + u".rtf"_qs)), ours));
    QString html = QString::fromUtf8(readFile(dir.filePath(u"out/"_qs + name + u".html"_qs)));
    html.replace(u"<strike>"_qs, u"<s>"_qs).replace(u"</strike>"_qs, u"</s>"_qs); // Qt knows <s> only
    // Qt's CSS knows no inches: margins become pixels at 96 per inch.
    static const QRegularExpression inches(u"(margin-[a-z]+): (-?[0-9.]+)in"_qs);
    for (auto m = inches.match(html); m.hasMatch(); m = inches.match(html, m.capturedStart()))
        html.replace(
            m.capturedStart(), m.capturedLength(),
            QStringLiteral("%1: %2px").arg(m.captured(1)).arg(qRound(m.captured(2).toDouble() * 96)));
    QTextDocument theirs;
    theirs.setHtml(html);
    QCOMPARE(characters(theirs), characters(ours));
}

void TestRtfPeer::weReadPeerFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");      // first characters of a run in our reading
    QTest::addColumn<QStringList>("parts"); // what its description must hold
    QTest::addColumn<QString>("alignment");
    QTest::newRow("centred bold heading")
        << u"peer-styles"_qs << u"Zentriert"_qs << QStringList{u"font=Arial"_qs, u"size=20"_qs, u"bold"_qs}
        << u"center"_qs;
    QTest::newRow("plain") << u"peer-styles"_qs << u"normal"_qs
                           << QStringList{u"font=Times New Roman"_qs, u"size=11"_qs} << u"left"_qs;
    QTest::newRow("italic") << u"peer-styles"_qs << u"kursiv"_qs << QStringList{u"italic"_qs} << u"left"_qs;
    QTest::newRow("underline") << u"peer-styles"_qs << u"unter"_qs << QStringList{u"underline"_qs}
                               << u"left"_qs;
    QTest::newRow("strike-out") << u"peer-styles"_qs << u"durch"_qs << QStringList{u"strike"_qs}
                                << u"left"_qs;
    QTest::newRow("colour") << u"peer-styles"_qs << u"rot"_qs << QStringList{u"color=#ff0000"_qs}
                            << u"left"_qs;
    QTest::newRow("background") << u"peer-styles"_qs << u"gelb"_qs << QStringList{u"back=#ffff00"_qs}
                                << u"left"_qs;
    QTest::newRow("superscript as an offset")
        << u"peer-styles"_qs << u"hoch"_qs << QStringList{u"offset="_qs} << u"left"_qs;
    QTest::newRow("subscript as an offset")
        << u"peer-styles"_qs << u"tief"_qs << QStringList{u"offset=-"_qs} << u"left"_qs;
    QTest::newRow("text after them") << u"peer-styles"_qs << u" Ende"_qs << QStringList{u"size=11"_qs}
                                     << u"left"_qs;
    QTest::newRow("right") << u"peer-styles"_qs << u"rechts"_qs << QStringList{} << u"right"_qs;
    QTest::newRow("bold 18 pt Japanese title")
        << u"peer-scripts"_qs << u"日本語"_qs << QStringList{u"size=18"_qs, u"bold"_qs} << u"left"_qs;
    QTest::newRow("bold 16 pt Hebrew")
        << u"peer-scripts"_qs << u"עברית"_qs << QStringList{u"size=16"_qs, u"bold"_qs} << u"left"_qs;
    QTest::newRow("umlauts and euro") << u"peer-scripts"_qs << u"Grüße €"_qs << QStringList{} << u"left"_qs;
    QTest::newRow("list bullet, then the item")
        << u"peer-scripts"_qs << u"•\tPunkt eins"_qs << QStringList{} << u"left"_qs;
    QTest::newRow("Symbol bullet and sum")
        << u"peer-symbols.doc"_qs << u"•∑"_qs << QStringList{u"font=Symbol"_qs} << u"left"_qs;
    QTest::newRow("Wingdings check mark and square")
        << u"peer-symbols.doc"_qs << u"✔▪"_qs << QStringList{u"font=Wingdings"_qs} << u"left"_qs;
}

void TestRtfPeer::weReadPeerFormats()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QFETCH(QString, alignment);
    const QByteArray rtf = readFile(dir.filePath(u"out/"_qs + name + u".rtf"_qs));
    QTextDocument doc;
    QVERIFY2(Rtf::Read(rtf, doc), rtf.left(200).constData());
    const QString all = documentText(doc);
    const int at = all.indexOf(text);
    QVERIFY2(at >= 0, qPrintable(all));
    const QString description =
        describeFormat(formatAt(doc, at + (text.startsWith(u' ') ? 1 : 0)), doc.defaultFont());
    for (const QString& part : parts)
        QVERIFY2(description.contains(part), qPrintable(description));
    QCOMPARE(describeBlock(doc.findBlock(at).blockFormat()).section(QLatin1Char(' '), 0, 0), alignment);
    // And our save of it reads back the same.
    QTextDocument again;
    QVERIFY(Rtf::Read(Rtf::Write(doc), again));
    QCOMPARE(documentText(again), all);
    QCOMPARE(describeFormat(formatAt(again, at), again.defaultFont()),
             describeFormat(formatAt(doc, at), doc.defaultFont()));
    QCOMPARE(Rtf::Write(again), Rtf::Write(doc));
}

// The words LibreOffice shows of a file of another program, before and after our save: hidden
// text, footnotes, table cells, list items. Only words of letters count: list marks that LibreOffice
// numbers itself are text in a note.
void TestRtfPeer::peerShowsTheSameWordsAfterOurSave_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : fixtures)
        QTest::newRow(qPrintable(name)) << name;
}

void TestRtfPeer::peerShowsTheSameWordsAfterOurSave()
{
    QFETCH(QString, name);
    const auto words = [this](const QString& file) {
        QString html = QString::fromUtf8(readFile(dir.filePath(u"out/"_qs + file + u".html"_qs)));
        html.remove(
            QRegularExpression(u"<head>.*</head>"_qs, QRegularExpression::DotMatchesEverythingOption));
        html.replace(QRegularExpression(u"<[^>]*>"_qs), u" "_qs);
        const QString text = QTextDocumentFragment::fromHtml(html).toPlainText();
        QStringList out;
        static const QRegularExpression word(u"\\p{L}+"_qs);
        for (auto it = word.globalMatch(text); it.hasNext();)
            out << it.next().captured();
        return out;
    };
    const QStringList before = words(u"fixture-"_qs + name);
    const QStringList after = words(u"resaved-"_qs + name);
    QVERIFY(!before.isEmpty());
    if (name == u"pandoc-table_simple"_qs) {
        // Its rows define one cell boundary for four cells: LibreOffice shows the first cell of each
        // row only. Our save gives every cell a boundary, so LibreOffice shows all of them.
        QCOMPARE(before, (QStringList{u"A"_qs, u"E"_qs}));
        QCOMPARE(after,
                 (QStringList{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs, u"F"_qs, u"G"_qs, u"H"_qs}));
        return;
    }
    QCOMPARE(after, before);
}

// The tables LibreOffice shows of a file, before and after our save: tables (nested ones inside their
// cell), rows, cells with their spans, widths, vertical alignment, shading and borders.
void TestRtfPeer::peerShowsTheSameTablesAfterOurSave_data()
{
    peerShowsTheSameWordsAfterOurSave_data();
}

// The lists LibreOffice shows of a file of another program, before and after our save: the same
// lists in the same nesting with the same items. Where LibreOffice gives a list's kind and start from
// the list table, they are the same too; for a legacy list it guesses them (a letter list counted
// from c as 5), so there only the nesting counts.
void TestRtfPeer::peerShowsTheSameListsAfterOurSave_data()
{
    peerShowsTheSameWordsAfterOurSave_data();
}

void TestRtfPeer::peerShowsTheSameTablesAfterOurSave()
{
    QFETCH(QString, name);
    const auto tables = [this](const QString& file) {
        const QString html = QString::fromUtf8(readFile(dir.filePath(u"out/"_qs + file + u".html"_qs)));
        static const QRegularExpression tag(u"<(/?)(table|tr|td)(\\s[^>]*)?>"_qs);
        static const QRegularExpression attribute(u"(colspan|rowspan|width|bgcolor|valign)=\"([^\"]*)\""_qs);
        static const QRegularExpression border(u"border[-a-z]*: [^;\"]*"_qs);
        QStringList out;
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString line = m.captured(1) + m.captured(2);
            const QString attributes = m.captured(3);
            for (auto a = attribute.globalMatch(attributes); a.hasNext();)
                line += u' ' + a.next().captured();
            for (auto b = border.globalMatch(attributes); b.hasNext();)
                line += u' ' + b.next().captured();
            out << line;
        }
        return out;
    };
    const QStringList before = tables(u"fixture-"_qs + name);
    // Rows with more cells than boundaries: LibreOffice drops the cells beyond (and their text), our
    // save gives every cell a boundary, so LibreOffice shows all of them.
    if (name == u"pandoc-table_simple"_qs || name == u"striprtf-r-table-libre"_qs)
        QSKIP("a row with more cells than boundaries");
    QCOMPARE(tables(u"resaved-"_qs + name), before);
}

void TestRtfPeer::peerShowsTheSameListsAfterOurSave()
{
    QFETCH(QString, name);
    const auto lists = [this](const QString& file, bool attributes) {
        QString html = QString::fromUtf8(readFile(dir.filePath(u"out/"_qs + file + u".html"_qs)));
        html.remove(
            QRegularExpression(u"<head>.*</head>"_qs, QRegularExpression::DotMatchesEverythingOption));
        static const QRegularExpression tag(u"<(/?(?:ul|ol|li))(\\s[^>]*)?>"_qs);
        QStringList out;
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            out << (attributes ? m.captured(0) : m.captured(1));
        }
        return out.join(u' ');
    };
    const QByteArray original = readFile(dir.filePath(u"fixture-"_qs + name + u".rtf"_qs));
    const bool table = original.contains("\\listtable");
    if (name == u"pandoc-list_legacy"_qs) {
        // Its items name lists (\\ls) that it does not define, beside legacy numbering: LibreOffice
        // shows them as paragraphs with their marks as text. We save them as lists.
        QCOMPARE(lists(u"fixture-"_qs + name, false), QString());
        QCOMPARE(lists(u"resaved-"_qs + name, false), u"ol li li li /ol ul li li li /ul"_qs);
        return;
    }
    QCOMPARE(lists(u"resaved-"_qs + name, table), lists(u"fixture-"_qs + name, table));
}

// Tab stops we write are LibreOffice's: it saves them again as the same stops. It has no bar tabs,
// and writes a leader of hyphens as a thick line.
void TestRtfPeer::peerKeepsOurTabStops()
{
    const auto stops = [](const QByteArray& rtf) {
        QTextDocument doc;
        Rtf::Read(rtf, doc);
        QStringList out;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            QString line = b.text().section(u'\t', 0, 0) + u':';
            for (const TabStop& stop : tabStops(b.blockFormat())) {
                if (stop.kind == TabStop::Bar)
                    continue;
                const TabStop::Leader leader =
                    stop.leader == TabStop::Hyphens ? TabStop::ThickLine : stop.leader;
                line += QStringLiteral(" %1@%2/%3").arg(int(stop.kind)).arg(stop.position).arg(int(leader));
            }
            if (b.text().contains(u'\t') && !b.blockFormat().hasProperty(ListProperty))
                out << line; // a list mark's tab is LibreOffice's own: a space after "a)" becomes one
        }
        return out;
    };
    const QStringList ours = stops(readFile(dir.filePath(u"resaved-lists-tabs.rtf"_qs)));
    QVERIFY(ours.size() > 5);
    QCOMPARE(stops(readFile(dir.filePath(u"out/resaved-lists-tabs.rtf"_qs))), ours);
}

QTEST_MAIN(TestRtfPeer)
#include "tst_rtfpeer.moc"
