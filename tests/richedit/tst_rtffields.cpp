// Fields, links and bookmarks: read, shown, written back and read again the same; LibreOffice reads
// our links as links; Ctrl+click opens only http, https and mailto targets; typing at a link's ends;
// copies keep links.
#include "FieldFormat.h"
#include "RichEditTestSupport.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "SelectionMimeData.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

namespace {

// The runs that belong to fields or links, and the kept pieces, in order: "text#n[href]{instr>instr}"
// with fields numbered by first appearance (ids differ from read to read), "kept:rtf".
QString describeFields(const QTextDocument& doc)
{
    // Each item is one run of text with its key, or one kept piece; numbers maps a field's id to
    // its order of first appearance from 1, so two reads that assign different ids still describe
    // alike.
    QStringList items;
    QHash<int, int> numbers;
    // Holds the key of the previous fragment in this block; a fragment with the same key is merged
    // into that item, so a result split into fragments by format changes still shows as one run.
    QString lastKey;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // A kept piece is listed before the fragment's own run and breaks any merge, so text
            // after it starts a new item.
            if (f.hasProperty(KeptRtfProperty)) {
                items << u"kept:"_qs + f.stringProperty(KeptRtfProperty);
                lastKey.clear();
            }
            const QList<Field> fields = fieldsOf(f);
            // Text in no field and no link ends the current run, so two link fragments with plain
            // text between them stay two items.
            if (fields.isEmpty() && !f.isAnchor()) {
                lastKey.clear();
                continue;
            }
            QStringList ids, instructions;
            for (const Field& field : fields) {
                // The size plus one gives the next free number: ids 17 then 5 become 1 and 2.
                if (!numbers.contains(field.id))
                    numbers.insert(field.id, int(numbers.size()) + 1);
                ids << QString::number(numbers.value(field.id));
                // Flags are glued to the instruction with no space, as in "\\flddirtyHYPERLINK
                // ...".
                instructions << field.flags + field.instruction;
            }
            // Ids are joined with dots and instructions with '>', outer field first, so a link
            // inside a TOC result gives "#1.2[#k1]{\\fldlockTOC \\\\o>HYPERLINK \\\\l \"k1\"}".
            const QString key = u"#"_qs + ids.join(QLatin1Char('.')) + u"["_qs + f.anchorHref() + u"]{"_qs +
                                instructions.join(QLatin1Char('>')) + u"}"_qs;
            // Inserting the text just before the key appends it to the last item's text:
            // "bl#1[...]" with the fragment "au" becomes "blau#1[...]".
            if (key == lastKey)
                items.last().insert(items.last().indexOf(key), it.fragment().text());
            else
                items << it.fragment().text() + key;
            lastKey = key;
        }
        // A kept piece on the block format is listed after all of the block's runs.
        if (b.blockFormat().hasProperty(KeptRtfProperty))
            items << u"kept:"_qs + b.blockFormat().stringProperty(KeptRtfProperty);
        // Runs never merge across blocks, even when the next block's first fragment has the same
        // key.
        lastKey.clear();
    }
    // A document with neither fields, links nor kept pieces gives an empty string, as the "result
    // outside a field" row expects.
    return items.join(QLatin1Char(' '));
}

// Builds a minimal document whose font table has \\f0 Arial and \\f1 Symbol, so a body can switch
// to \\f1; the body follows \\pard and the closing brace is appended.
QByteArray rtf(const char* body)
{
    return QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}\\pard ") + body + "}";
}

} // namespace

// Each slot is one test function; a slot with a _data partner runs once per row, reading the row's
// columns through QFETCH.
class TestRtfFields : public QObject
{
    Q_OBJECT

private slots:
    void readWriteRead_data();
    void readWriteRead();
    void peerReadsOurLinks();
    void corpusKeepsFields();
    void ctrlClickOpensOnlyWebAndMail_data();
    void ctrlClickOpensOnlyWebAndMail();
    void pointingHandOnlyWithCtrl();
    void typingAtLinks_data();
    void typingAtLinks();
    void copyKeepsLinks();
};

// Each row gives RTF input, the text it must show, its describeFields string and a piece the
// written RTF must contain; an empty piece is found in any output, so those rows check only the
// round trip.
void TestRtfFields::readWriteRead_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QByteArray>("written"); // a piece our RTF must hold

    // The result text is what shows, and the href comes from the quoted address in the
    // instruction.
    QTest::newRow("link")
        << rtf("Vor {\\field{\\*\\fldinst HYPERLINK \"http://a.de/\"}{\\fldrslt Seite}} nach")
        << u"Vor Seite nach"_qs << u"Seite#1[http://a.de/]{HYPERLINK \"http://a.de/\"}"_qs
        << QByteArray("{\\field{\\*\\fldinst HYPERLINK \"http://a.de/\"}{\\fldrslt ");
    // With the \\l switch the href is the bookmark as "#ziel"; the instruction is kept in its RTF
    // spelling, the escaped backslash included.
    QTest::newRow("bookmark link") << rtf("{\\field{\\*\\fldinst HYPERLINK \\\\l \"ziel\"}{\\fldrslt hin}}")
                                   << u"hin"_qs << u"hin#1[#ziel]{HYPERLINK \\\\l \"ziel\"}"_qs
                                   << QByteArray("HYPERLINK \\\\l \"ziel\"");
    QTest::newRow("address and bookmark")
        << rtf("{\\field{\\*\\fldinst HYPERLINK \"http://a.de/x\" \\\\l \"teil\" \\\\o \"Tipp\"}{\\fldrslt "
               "a}}")
        << u"a"_qs << u"a#1[http://a.de/x#teil]{HYPERLINK \"http://a.de/x\" \\\\l \"teil\" \\\\o \"Tipp\"}"_qs
        << QByteArray();
    // Groups with their own formats inside the result split it into fragments, which
    // describeFields merges back into the one run "blau".
    QTest::newRow("formats of the result kept")
        << QByteArray("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}{\\field{\\*\\fldinst HYPERLINK "
                      "\"http://a.de/\"}{\\fldrslt {\\ul\\cf1 bl}{\\b\\plain au}}} x}")
        << u"blau x"_qs << u"blau#1[http://a.de/]{HYPERLINK \"http://a.de/\"}"_qs << QByteArray();
    // Instruction pieces spread over groups with their own formats are joined into one text with
    // \\flddirty kept as a flag, and the writer emits that text as a single group.
    QTest::newRow("instruction split over groups and runs")
        << rtf("{\\field\\flddirty{\\*\\fldinst {\\b HYPER}{LINK \"ht}{\\f1 tp://b.de\" }}{\\fldrslt b}}")
        << u"b"_qs << u"b#1[http://b.de]{\\flddirtyHYPERLINK \"http://b.de\" }"_qs
        << QByteArray("{\\field\\flddirty{\\*\\fldinst HYPERLINK \"http://b.de\" }");
    // An \\fldinst without \\* and an unquoted address are still read as a link.
    QTest::newRow("instruction without star, address without quotes")
        << rtf("{\\field{\\fldinst HYPERLINK http://c.de}{\\fldrslt c}}") << u"c"_qs
        << u"c#1[http://c.de]{HYPERLINK http://c.de}"_qs << QByteArray();
    QTest::newRow("characters of the instruction")
        << rtf("{\\field{\\*\\fldinst HYPERLINK \"http://x.de/M\\u252?ll\\'e4\"}{\\fldrslt m}}") << u"m"_qs
        << u"m#1[http://x.de/Müllä]{HYPERLINK \"http://x.de/M\\u252 ?ll\\u228 ?\"}"_qs << QByteArray();
    // Adjacent links with the same instruction keep separate numbers and are written as two
    // fields, as the piece "a}}{\\field" shows.
    QTest::newRow("neighbours with one instruction stay two")
        << rtf("{\\field{\\*\\fldinst HYPERLINK \"http://a.de\"}{\\fldrslt a}}"
               "{\\field{\\*\\fldinst HYPERLINK \"http://a.de\"}{\\fldrslt b}}")
        << u"ab"_qs
        << u"a#1[http://a.de]{HYPERLINK \"http://a.de\"} b#2[http://a.de]{HYPERLINK \"http://a.de\"}"_qs
        << QByteArray("a}}{\\field");
    // Every character of the TOC result carries the outer field, the link inside carries both, and
    // \\par inside the result breaks paragraphs without ending the field.
    QTest::newRow("link in the result of another field")
        << rtf("{\\field\\fldlock{\\*\\fldinst TOC \\\\o}{\\fldrslt Inhalt "
               "{\\field{\\*\\fldinst HYPERLINK \\\\l \"k1\"}{\\fldrslt Kapitel}}\\par\\par Ende}}")
        << u"Inhalt Kapitel\n\nEnde"_qs
        << u"Inhalt #1[]{\\fldlockTOC \\\\o} Kapitel#1.2[#k1]{\\fldlockTOC \\\\o>HYPERLINK \\\\l \"k1\"} Ende#1[]{\\fldlockTOC \\\\o}"_qs
        << QByteArray("{\\field\\fldlock{\\*\\fldinst TOC \\\\o}{\\fldrslt ");
    // A field nested in an instruction stays raw RTF inside the outer instruction and gives no
    // field of its own.
    QTest::newRow("field in an instruction")
        << rtf("{\\field{\\*\\fldinst IF {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} = 1 \"eins\"}{\\fldrslt "
               "eins}}")
        << u"eins"_qs << u"eins#1[]{IF {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} = 1 \"eins\"}"_qs
        << QByteArray();
    // With an empty result no character can carry the field, so it survives as a kept piece.
    QTest::newRow("empty result kept") << rtf("Seite {\\field{\\*\\fldinst PAGE}{\\fldrslt }}.")
                                       << u"Seite ."_qs << u"kept:{\\field{\\*\\fldinst PAGE}{\\fldrslt }}"_qs
                                       << QByteArray("{\\field{\\*\\fldinst PAGE}{\\fldrslt }}");
    // A field with no result group is kept, and written back with an empty \\fldrslt added.
    QTest::newRow("no result at all")
        << rtf("a{\\field {\\*\\fldinst import bm0.WMF}}") << u"a"_qs
        << u"kept:{\\field{\\*\\fldinst import bm0.WMF}{\\fldrslt }}"_qs << QByteArray();
    // A SYMBOL field shows its character even with an empty result, and it stays a field carried
    // by that character instead of a kept piece.
    QTest::newRow("symbol with an empty result")
        << rtf("a{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt }}b") << u"a•b"_qs
        << u"•#1[]{SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}"_qs
        << QByteArray("{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt }}");
    QTest::newRow("symbol without result, letter of Symbol")
        << rtf("{\\field{\\*\\fldinst SYMBOL 97 \\\\f \"Symbol\"}}") << u"α"_qs
        << u"α#1[]{SYMBOL 97 \\\\f \"Symbol\"}"_qs << QByteArray();
    QTest::newRow("symbol in the text's font") << rtf("{\\field{\\*\\fldinst SYMBOL 128}{\\fldrslt }}")
                                               << u"€"_qs << u"€#1[]{SYMBOL 128}"_qs << QByteArray();
    // Bookmark start and end are not fields: each becomes a kept piece around the text.
    QTest::newRow("bookmarks") << rtf("Vor {\\*\\bkmkstart ziel}Ziel{\\*\\bkmkend ziel} nach")
                               << u"Vor Ziel nach"_qs
                               << u"kept:{\\*\\bkmkstart ziel} kept:{\\*\\bkmkend ziel}"_qs
                               << QByteArray("{\\*\\bkmkstart ziel}Ziel{\\*\\bkmkend ziel}");
    QTest::newRow("bookmark with a character of the code page")
        << rtf("{\\*\\bkmkstart Gr\\'fc\\'dfe}x") << u"x"_qs
        << u"kept:{\\*\\bkmkstart Gr\\u252 ?\\u223 ?e}"_qs << QByteArray();
    // Start and end at a paragraph's end with nothing between them form a single kept piece.
    QTest::newRow("bookmark at the paragraph's end")
        << rtf("Ende{\\*\\bkmkstart x}{\\*\\bkmkend x}") << u"Ende"_qs
        << u"kept:{\\*\\bkmkstart x}{\\*\\bkmkend x}"_qs << QByteArray();
    // Input cut off before its closing braces still reads, keeping the open field with its result.
    QTest::newRow("truncated field")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://t.de\"}{\\fldrslt abc") << u"abc"_qs
        << u"abc#1[http://t.de]{HYPERLINK \"http://t.de\"}"_qs << QByteArray();
    // Result and instruction groups outside any field give no field: the result's text stays, the
    // instruction's text is dropped.
    QTest::newRow("result outside a field")
        << rtf("{\\fldrslt frei} {\\*\\fldinst weg}") << u"frei "_qs << QString() << QByteArray();
}

// Reads, writes and reads again; the second read must match the first in text, fields and every
// character's format, and writing it again must give the same bytes, so writing is stable.
void TestRtfFields::readWriteRead()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    QFETCH(QString, fields);
    QFETCH(QByteArray, written);

    QTextDocument doc;
    QVERIFY(Rtf::Read(input, doc));
    QCOMPARE(documentText(doc), text);
    QCOMPARE(describeFields(doc), fields);

    const QByteArray saved = Rtf::Write(doc);
    // On failure the whole written RTF is printed.
    QVERIFY2(saved.contains(written), saved.constData());
    QTextDocument again;
    QVERIFY(Rtf::Read(saved, again));
    QCOMPARE(documentText(again), text);
    QCOMPARE(describeFields(again), fields);
    // characterCount() includes the last paragraph separator, hence the minus one.
    for (int p = 0; p < doc.characterCount() - 1; ++p)
        QCOMPARE(describeFormat(formatAt(again, p), again.defaultFont()),
                 describeFormat(formatAt(doc, p), doc.defaultFont()));
    QCOMPARE(Rtf::Write(again), saved);
}

// LibreOffice reads the links we write as links, to the same targets.
void TestRtfFields::peerReadsOurLinks()
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_qs);
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray input = rtf(
        "{\\*\\bkmkstart ziel}Ziel{\\*\\bkmkend ziel} {\\field{\\*\\fldinst HYPERLINK \"https://a.de/x\"}"
        "{\\fldrslt {\\ul Seite}}} und {\\field{\\*\\fldinst HYPERLINK \\\\l \"ziel\"}{\\fldrslt intern}} "
        "{\\field{\\*\\fldinst HYPERLINK \"mailto:a@b.de\"}{\\fldrslt Post}}");
    QTextDocument doc;
    QVERIFY(Rtf::Read(input, doc));
    // A link pasted from HTML has no field of its own: it is written as one.
    QTextCursor(&doc).insertHtml(u"<a href=\"http://html.de/\">aus HTML</a> "_qs);
    QFile f(dir.filePath(u"links.rtf"_qs));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(Rtf::Write(doc));
    f.close();
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // The profile in the temporary directory keeps the run apart from any user profile;
    // --convert-to html writes links.html into --outdir.
    p.start(soffice,
            {u"-env:UserInstallation=file://"_qs + dir.filePath(u"profile"_qs), u"--headless"_qs,
             u"--norestore"_qs, u"--convert-to"_qs, u"html"_qs, u"--outdir"_qs, dir.path(), f.fileName()});
    // Allows 150 seconds for LibreOffice to start and convert.
    QVERIFY(p.waitForFinished(150000));
    QFile html(dir.filePath(u"links.html"_qs));
    QVERIFY(html.open(QIODevice::ReadOnly));
    // simplified() folds line breaks and runs of spaces, so the patterns below match across
    // LibreOffice's line wrapping.
    const QString out = QString::fromUtf8(html.readAll()).simplified();
    // Each link with its text, formats of LibreOffice's own between them.
    for (const QString& link :
         {u"https://a.de/x\">(<[^>]*>)*Seite"_qs, u"#ziel\">(<[^>]*>)*intern"_qs,
          u"mailto:a@b.de\">(<[^>]*>)*Post"_qs, u"http://html.de/\">(<[^>]*>)*aus HTML"_qs})
        QVERIFY2(out.contains(QRegularExpression(u"<a href=\""_qs + link)),
                 qPrintable(link + u" in "_qs + out));
    // The bookmark must arrive as an HTML anchor name, the target of the "#ziel" link.
    QVERIFY(out.contains(u"<a name=\"ziel\">"_qs));
}

// Every file of the corpus with fields writes them back: the same instructions, links and text.
void TestRtfFields::corpusKeepsFields()
{
    // Counts corpus files that still have field keys after reading; the last check fails if there
    // are none, so an empty or missing corpus cannot pass.
    int files = 0;
    for (QDirIterator it(QStringLiteral(CORPUS_DIR), {u"*.rtf"_qs}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A byte search skips files with no field instruction before any parsing.
        if (!bytes.contains("fldinst"))
            continue;
        QTextDocument doc, again;
        QVERIFY(Rtf::Read(bytes, doc));
        const QString fields = describeFields(doc);
        // A kept piece such as "kept:{\\*\\bkmkstart x}" also contains '{', so files with only
        // kept pieces are counted and tested too.
        if (!fields.contains(u"{"_qs))
            continue; // fields only in headers or footers, which a note drops
        ++files;
        // Only text and the field description are compared here, not formats or bytes.
        QVERIFY(Rtf::Read(Rtf::Write(doc), again));
        QCOMPARE(documentText(again), documentText(doc));
        QCOMPARE(describeFields(again), fields);
    }
    QVERIFY(files > 0);
}

// The scheme is matched without regard to case, as the capitals row shows, and an http address
// without "//" and a host is refused.
void TestRtfFields::ctrlClickOpensOnlyWebAndMail_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opens");
    QTest::newRow("http") << u"http://example.org/a?b=c"_qs << true;
    QTest::newRow("https") << u"https://example.org/"_qs << true;
    QTest::newRow("mailto") << u"mailto:jemand@example.org"_qs << true;
    QTest::newRow("HTTPS in capitals") << u"HTTPS://example.org/"_qs << true;
    QTest::newRow("file") << u"file:///etc/passwd"_qs << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_qs << false;
    QTest::newRow("ms-its") << u"ms-its:hilfe.chm::/a.htm"_qs << false;
    QTest::newRow("relative") << u"andere.rtf"_qs << false;
    QTest::newRow("http without host") << u"http:/nur/pfad"_qs << false;
    QTest::newRow("smb") << u"smb://server/freigabe"_qs << false;
}

void TestRtfFields::ctrlClickOpensOnlyWebAndMail()
{
    QFETCH(QString, href);
    QFETCH(bool, opens);
    TRichEdit edit;
    QList<QUrl> opened;
    // Records each URL the edit asks to open, so the test can check what would have been opened.
    edit.SetLinkOpener([&opened](const QUrl& url) { opened << url; });
    // The href goes into the instruction unescaped, which works here because no row contains a
    // quote or a backslash.
    QByteArray instruction = href.toUtf8();
    QVERIFY(edit.LoadRtf(
        rtf(("Text davor {\\field{\\*\\fldinst HYPERLINK \"" + instruction + "\"}{\\fldrslt Verweis}} danach")
                .constData())));
    edit.resize(400, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTextCursor c(edit.document());
    // "Text davor " is 11 characters, so "Verweis" spans 11 to 17 and 13 falls inside it.
    c.setPosition(13); // inside "Verweis"
    const QPoint onLink = edit.cursorRect(c).center();
    QCOMPARE(edit.LinkAt(onLink), href);

    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    QVERIFY(opened.isEmpty()); // a plain click places the caret
    QCOMPARE(edit.textCursor().position(), 13);

    // Moving the caret to 0 first shows that the Ctrl+click below leaves it there.
    edit.SetSelection(0, 0);
    // The 800 ms delay keeps this click from being paired with the previous one.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::ControlModifier, onLink, 800); // no double click
    // A refused target leaves the list empty; an accepted one appears exactly once.
    QCOMPARE(opened, opens ? QList<QUrl>{QUrl(href)} : QList<QUrl>{});
    QCOMPARE(edit.textCursor().position(), 0); // following a link leaves the caret
}

void TestRtfFields::pointingHandOnlyWithCtrl()
{
    TRichEdit edit;
    int opened = 0;
    edit.SetLinkOpener([&opened](const QUrl&) { ++opened; });
    QVERIFY(edit.LoadRtf(rtf("Ziel: {\\*\\bkmkstart k1}Kapitel{\\*\\bkmkend k1} und "
                             "{\\field{\\*\\fldinst HYPERLINK \\\\l \"k1\"}{\\fldrslt hin}} Text")));
    edit.resize(400, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTextCursor c(edit.document());
    // "Ziel: " is 6 characters, "Kapitel" 7 and " und " 5, so "hin" spans 18 to 20.
    c.setPosition(19); // inside "hin"
    const QPoint onLink = edit.cursorRect(c).center();
    // Position 2 lies inside the plain word "Ziel".
    c.setPosition(2);
    const QPoint offLink = edit.cursorRect(c).center();
    // Sends a bare mouse move with the given modifiers to the viewport and returns the cursor
    // shape the edit sets in response.
    const auto move = [&](QPoint at, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseMove, at, edit.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          modifiers);
        QApplication::sendEvent(edit.viewport(), &event);
        return edit.viewport()->cursor().shape();
    };
    // The hand needs both Ctrl and a pointer on a link; either alone gives the I-beam.
    QCOMPARE(move(onLink, Qt::ControlModifier), Qt::PointingHandCursor);
    QCOMPARE(move(onLink, Qt::NoModifier), Qt::IBeamCursor);
    QCOMPARE(move(offLink, Qt::ControlModifier), Qt::IBeamCursor);

    // A bookmark target moves the caret to the bookmark, with nothing opened.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    QCOMPARE(opened, 0);
    // 6 is where the bookmark k1 starts, right after "Ziel: ".
    QCOMPARE(edit.textCursor().position(), 6);
}

// At a link's start or end the typed character drops the link and takes the format of the text
// before the link; when the paragraph starts with the link there is no such text, so the character
// keeps the link's bold.
void TestRtfFields::typingAtLinks_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("joins");
    QTest::addColumn<bool>("bold"); // the typed character: the link is bold, the text before it not
    const QByteArray middle =
        rtf("ab {\\field{\\*\\fldinst HYPERLINK \"http://a.de\"}{\\fldrslt\\b link}} cd");
    const QByteArray first = rtf("{\\field{\\*\\fldinst HYPERLINK \"http://a.de\"}{\\fldrslt\\b link}} cd");
    // In "ab link cd" the link spans 3 to 6, so 5 is inside it and 7 is just past its end.
    QTest::newRow("inside") << middle << 5 << true << true;
    QTest::newRow("at its end") << middle << 7 << false << false;
    QTest::newRow("at its start") << middle << 3 << false << false;
    QTest::newRow("paragraph starts with it") << first << 0 << false << true;
    QTest::newRow("its end, paragraph starts with it") << first << 4 << false << true;
}

void TestRtfFields::typingAtLinks()
{
    QFETCH(QByteArray, input);
    QFETCH(int, position);
    QFETCH(bool, joins);
    QFETCH(bool, bold);
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(input));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // A collapsed selection puts the caret at the position, so the key goes in there.
    edit.SetSelection(position, position);
    QTest::keyClicks(&edit, u"x"_qs);
    QCOMPARE(edit.document()->characterAt(position), QChar(u'x'));
    const QTextCharFormat typed = formatAt(*edit.document(), position);
    QCOMPARE(typed.isAnchor(), joins);
    QCOMPARE(!fieldsOf(typed).isEmpty(), joins);
    QCOMPARE(typed.fontWeight() >= QFont::Bold, bold);
    // What was typed in a link is saved in its field, and only that.
    QTextDocument saved;
    QVERIFY(Rtf::Read(edit.SaveRtf(), saved));
    QString linked;
    // Collects the linked characters in order; only the "inside" row puts the x between "li" and
    // "nk".
    for (int p = 0; p < saved.characterCount() - 1; ++p)
        if (formatAt(saved, p).isAnchor())
            linked += saved.characterAt(p);
    QCOMPARE(linked, joins ? u"lixnk"_qs : u"link"_qs);
}

void TestRtfFields::copyKeepsLinks()
{
    QTextDocument doc;
    QVERIFY(
        Rtf::Read(rtf("ab {\\field{\\*\\fldinst HYPERLINK \"http://a.de/\"}{\\fldrslt Verweis}} cd"), doc));
    QTextCursor c(&doc);
    c.setPosition(1);
    // Selects "b Verweis c", which cuts into the plain text on both sides and holds the whole
    // link.
    c.setPosition(12, QTextCursor::KeepAnchor);
    SelectionMimeData data(c, SelectionMimeData::Kept);
    // The HTML flavour of the copy must hold the link as an anchor.
    QVERIFY(QString::fromUtf8(data.data(u"text/html"_qs)).contains(u"<a href=\"http://a.de/\">"_qs));
    QTextDocument pasted;
    QVERIFY(Rtf::Read(data.data(u"text/rtf"_qs), pasted));
    QCOMPARE(documentText(pasted), u"b Verweis c"_qs);
    // The RTF flavour rebuilds the whole field with its instruction, not only the href.
    QCOMPARE(describeFields(pasted), u"Verweis#1[http://a.de/]{HYPERLINK \"http://a.de/\"}"_qs);
}

// Generates main(), which creates the application object that the widget tests need and runs every
// slot.
QTEST_MAIN(TestRtfFields)
#include "tst_rtffields.moc"
