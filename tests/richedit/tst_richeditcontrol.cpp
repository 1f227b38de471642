// The control: plain-text loading, load rejection, settings, positions, character and paragraph
// attributes, overwrite and Tab keys, the hidden selection, and the clipboard with RTF.
#include "NoteFont.h"
#include "RichEditTestSupport.h"
#include "RtfReader.h"
#include "TRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QFont noteFont()
{
    return NoteFont();
}

// Builds one entry per paragraph, as "text: " plus describeBlock of its format, walking from
// begin() while the block is valid. An empty document still yields one entry, because a
// QTextDocument always holds at least one block. copyAndPasteKeepParagraphFormats compares whole
// lists of these.
QStringList blockFormats(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << b.text() + u": "_qs + describeBlock(b.blockFormat());
    return out;
}

// Three paragraphs ("plain bold red", "second", "third") in Arial with charset 0. Colour index 1
// is pure red; index 0 is the empty default entry. \fs counts half-points, so \fs20 is 10 pt. The
// tests find "bold" and "red" by text and expect size=10 charset=0 on them.
const QByteArray sample =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\f0\\fs20 plain \\b bold\\b0  \\cf1 red\\cf0\\par second\\par third}";

} // namespace

class TestRichEditControl : public QObject
{
    Q_OBJECT
private slots:
    void plainText_data();
    void plainText();
    void plainTextTakesTheBaseFormat();
    void loadPutsTheCaretAtTheStart();
    void caretTallerThanTheViewStaysShown();
    void loadLeavesNothingToUndo();
    void rejectedRtfLeavesTheContent();
    void damagedRtfShowsItsSource();
    void settingsKeepTextFormatsAndModifiedFlag_data();
    void settingsKeepTextFormatsAndModifiedFlag();
    void scrollBarPolicies_data();
    void scrollBarPolicies();
    void positionsCountAParagraphBreakAsOne();
    void attributesOfTheSelection();
    void attributesAtTheCaretApplyToTypedText();
    void faceNameIsCutAndCharsetWritten();
    void alignmentOfTouchedParagraphs();
    void insertKeyTogglesOverwrite();
    void tabMovesTheFocus();
    void selectionHiddenWhileUnfocused();
    void pasteTakesRtfFirst_data();
    void pasteTakesRtfFirst();
    void pasteFallsBackToHtmlThenText();
    void copyOffersRtfHtmlAndText();
    void copyAndPasteKeepParagraphFormats_data();
    void copyAndPasteKeepParagraphFormats();
    void copyAndPasteKeepTheSize();
};

// Each row pairs raw bytes with the document text expected after LoadPlainText, where \n separates
// paragraphs.
void TestRichEditControl::plainText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // "a\r\nb\nc\rd\n\re": CR LF, LF and CR each give one break. The closing "\n\r" is an LF
    // followed by a CR, so it makes two breaks with an empty paragraph between d and e.
    QTest::newRow("CR LF, LF and CR each one paragraph break")
        << QByteArray("a\r\nb\nc\rd\n\re") << u"a\nb\nc\nd\n\ne"_qs;
    QTest::newRow("a final line end gives an empty last paragraph") << QByteArray("a\r\n") << u"a\n"_qs;
    QTest::newRow("UTF-8") << QByteArray("Grüße €") << u"Grüße €"_qs;
    // The UTF-8 byte order mark is dropped rather than shown as a character.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFGrüße") << u"Grüße"_qs;
    // Bytes that are not valid UTF-8 are read as Windows-1252, as the expected text shows.
    QTest::newRow("Windows-1252") << QByteArray("Gr\xFC\xDF"
                                                "e \x80")
                                  << u"Grüße €"_qs;
    // Valid UTF-8 sequences and stray single bytes in the same input are each decoded on their own
    // terms. One invalid byte therefore does not switch the whole text to another encoding.
    QTest::newRow("UTF-8 with a stray Windows-1252 byte") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                                        "e \xE4 \xE2\x82\xAC \x80")
                                                          << u"Grüße ä € €"_qs;
    // Each byte of a cut, overlong, surrogate or out-of-range sequence becomes its own character.
    // The final valid four-byte sequence still stays one character.
    QTest::newRow("cut and overlong UTF-8 sequences byte by byte")
        << QByteArray("\xE2\x82 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xF0\x9F\x98\x80")
        << u"â‚ À¯ í\u00A0€ ô\u0090€€ 😀"_qs;
    // The length is passed explicitly because the literal holds NUL bytes, and QByteArray(const
    // char*) alone would stop at the first one: 2 BOM bytes plus 9 units of 2 bytes is 20. The
    // UTF-16 CR LF pair still counts as one break.
    QTest::newRow("UTF-16 LE with BOM")
        << QByteArray("\xFF\xFEG\0r\0\xFC\0\xDF\0\r\0\n\0\xAC\x20=\xD8\0\xDE", 20) << u"Grüß\n€😀"_qs;
    // Big-endian input: 2 BOM bytes plus 4 units is 10 bytes.
    QTest::newRow("UTF-16 BE with BOM") << QByteArray("\xFE\xFF\0G\0\xFC\0\n\x20\xAC", 10) << u"Gü\n€"_qs;
    // What a save would write (U+FFFD) is what is shown; a pair stays a pair.
    QTest::newRow("lone UTF-16 surrogates replaced") << QByteArray("\xFF\xFE\x00\xD8"
                                                                   "a\0\x00\xDC\x3D\xD8\x00\xDE\x3D\xD8",
                                                                   14)
                                                     << u"\uFFFDa\uFFFD😀\uFFFD"_qs;
    // Six bytes with an explicit length, so the NUL reaches LoadPlainText and stays in the text
    // instead of ending it.
    QTest::newRow("NUL bytes do not cut the text") << QByteArray("a\0b\r\nc", 6) << QString(u"a\0b\nc"_qs);
    // LoadPlainText does not parse RTF: source that looks like RTF is shown literally.
    QTest::newRow("RTF source as text") << QByteArray("{\\rtf1 a}}") << u"{\\rtf1 a}}"_qs;
}

void TestRichEditControl::plainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    TRichEdit edit;
    edit.LoadPlainText(bytes);
    QCOMPARE(documentText(*edit.document()), expected);
}

// The sample's Arial, bold and red formats are loaded first. The plain-text load after it must
// drop all of them, so every block comes out left-aligned with zero indents and in the base font.
void TestRichEditControl::plainTextTakesTheBaseFormat()
{
    TRichEdit edit;
    edit.SetBaseFont(noteFont());
    QVERIFY(edit.LoadRtf(sample));
    edit.LoadPlainText("eins\ntwo");
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
        QCOMPARE(describeBlock(b.blockFormat()), u"left li=0 ri=0 fi=0"_qs);
        const QTextCharFormat f = b.begin().fragment().charFormat();
        QCOMPARE(describeFormat(f, edit.document()->defaultFont()), u"font=MS Sans Serif size=8"_qs);
    }
    // The base font's name is what a save writes.
    QVERIFY(edit.SaveRtf().contains("MS Sans Serif;"));
    // 8 pt is written as \fs16 in RTF half-points.
    QVERIFY(edit.SaveRtf().contains("\\fs16"));
}

// The caret is moved to the end before each load, so a position kept over from before the load
// would show up as a nonzero SelStart.
void TestRichEditControl::loadPutsTheCaretAtTheStart()
{
    TRichEdit edit;
    edit.setPlainText(u"vorher"_qs);
    edit.moveCursor(QTextCursor::End);
    QVERIFY(edit.LoadRtf(sample));
    QCOMPARE(edit.SelStart(), 0);
    QCOMPARE(edit.SelLength(), 0);
    edit.moveCursor(QTextCursor::End);
    edit.LoadPlainText("a\nb");
    QCOMPARE(edit.SelStart(), 0);
}

// A line in a font taller than the view: the note opens at its top, keys typed in it leave the view
// where it is (Qt showed the line's top and its bottom in turn), and the caret is brought into view
// as before when it moves away and back.
void TestRichEditControl::caretTallerThanTheViewStaysShown()
{
    // A 320-pixel-high view, a first line in \fs3200 (1600 pt) and 400 short lines after it. This
    // gives a caret taller than the view and a document long enough to scroll.
    TRichEdit edit;
    edit.resize(440, 320);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QByteArray rtf = "{\\rtf1\\ansi\\fs3200 Wort Wort\\par\\fs16 ";
    for (int i = 0; i < 400; ++i)
        rtf += "Zeile " + QByteArray::number(i) + "\\par ";
    QVERIFY(edit.LoadRtf(rtf + "}"));
    // Lets pending events run before the scroll bar and caret rectangle are read.
    QCoreApplication::processEvents();
    QScrollBar* bar = edit.verticalScrollBar();
    // Guards the premise: if the caret fitted in the view, the scroll checks below would prove
    // nothing.
    QVERIFY(edit.cursorRect().height() > edit.viewport()->height());
    QCOMPARE(bar->value(), 0);
    // Each of the four typed keys is checked separately, so a jump on any single key fails here.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&edit, Qt::Key_A);
        QCOMPARE(bar->value(), 0);
    }
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(bar->value() > 0);
    QVERIFY(edit.viewport()->rect().contains(edit.cursorRect()));
    QTest::keyClick(&edit, Qt::Key_Home, Qt::ControlModifier);
    // The first line starts at the document margin, so a value no larger than the margin means its
    // top is shown.
    QVERIFY(bar->value() <= edit.document()->documentMargin()); // the line's top
    QTest::keyClick(&edit, Qt::Key_Down);
    QVERIFY(edit.viewport()->rect().contains(edit.cursorRect()));
}

void TestRichEditControl::loadLeavesNothingToUndo()
{
    // Runs the same body once for an RTF load and once for a plain-text load.
    for (const bool rtf : {true, false}) {
        TRichEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // Typing before the load sets the modified flag and leaves undo steps, which the load must
        // clear.
        QTest::keyClicks(&edit, u"vorher"_qs);
        QVERIFY(edit.Modified());
        if (rtf)
            QVERIFY(edit.LoadRtf(sample));
        else
            edit.LoadPlainText("a\nb");
        QVERIFY(!edit.Modified());
        QVERIFY(!edit.document()->isUndoAvailable());
        // A single key after the load makes exactly one undo step. Ctrl+Z removing it and leaving
        // nothing to undo shows that the load itself cannot be undone.
        QTest::keyClick(&edit, Qt::Key_X);
        QVERIFY(edit.Modified());
        QVERIFY(edit.document()->isUndoAvailable());
        QVERIFY(documentText(*edit.document()).startsWith(QLatin1Char('x')));
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!documentText(*edit.document()).startsWith(QLatin1Char('x')));
        QVERIFY(!edit.document()->isUndoAvailable());
    }
}

void TestRichEditControl::rejectedRtfLeavesTheContent()
{
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(sample));
    edit.SetModified(false);
    const QByteArray before = edit.SaveRtf();
    // "\rt1" is a misspelt header and "not rtf" has no header at all. Both are refused, and the
    // saved RTF and the modified flag must be exactly as before.
    QVERIFY(!edit.LoadRtf("{\\rt1 a}"));
    QVERIFY(!edit.LoadRtf("not rtf"));
    QCOMPARE(edit.SaveRtf(), before);
    QVERIFY(!edit.Modified());
}

// As a note loads: RTF, else plain text.
void TestRichEditControl::damagedRtfShowsItsSource()
{
    // LoadRtf refuses this, so the source is shown as plain text and its CR LF becomes a single
    // paragraph break.
    const QByteArray damaged = "{\\rt1\\ansi \\b fett}\r\nweiter";
    TRichEdit edit;
    if (!edit.LoadRtf(damaged))
        edit.LoadPlainText(damaged);
    QCOMPARE(documentText(*edit.document()), u"{\\rt1\\ansi \\b fett}\nweiter"_qs);
}

void TestRichEditControl::settingsKeepTextFormatsAndModifiedFlag_data()
{
    QTest::addColumn<bool>("modified");
    QTest::newRow("modified") << true;
    QTest::newRow("not modified") << false;
}

// Word wrap and scroll bar changes are made from both modified states. They must change neither
// the saved RTF nor the modified flag.
void TestRichEditControl::settingsKeepTextFormatsAndModifiedFlag()
{
    QFETCH(bool, modified);
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(sample));
    edit.SetModified(modified);
    const QByteArray before = edit.SaveRtf();
    edit.SetWordWrap(true);
    // Turning word wrap on maps to WrapAtWordBoundaryOrAnywhere, so a word longer than the line
    // still breaks.
    QCOMPARE(edit.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit.SetScrollBars(TRichEdit::ssBoth);
    edit.SetWordWrap(false);
    QCOMPARE(edit.wordWrapMode(), QTextOption::NoWrap);
    edit.SetScrollBars(TRichEdit::ssNone);
    QCOMPARE(edit.SaveRtf(), before);
    QCOMPARE(edit.Modified(), modified);
    QVERIFY(!edit.WordWrap());
    QCOMPARE(edit.ScrollBars(), TRichEdit::ssNone);
}

// Each style maps to the Qt policy for each bar, AsNeeded or AlwaysOff. The values are kept as
// ints and cast back in scrollBarPolicies.
void TestRichEditControl::scrollBarPolicies_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::newRow("none") << int(TRichEdit::ssNone) << int(Qt::ScrollBarAlwaysOff)
                          << int(Qt::ScrollBarAlwaysOff);
    QTest::newRow("horizontal") << int(TRichEdit::ssHorizontal) << int(Qt::ScrollBarAsNeeded)
                                << int(Qt::ScrollBarAlwaysOff);
    QTest::newRow("vertical") << int(TRichEdit::ssVertical) << int(Qt::ScrollBarAlwaysOff)
                              << int(Qt::ScrollBarAsNeeded);
    QTest::newRow("both") << int(TRichEdit::ssBoth) << int(Qt::ScrollBarAsNeeded)
                          << int(Qt::ScrollBarAsNeeded);
}

void TestRichEditControl::scrollBarPolicies()
{
    QFETCH(int, style);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    TRichEdit edit;
    edit.SetScrollBars(TRichEdit::TScrollStyle(style));
    QCOMPARE(int(edit.horizontalScrollBarPolicy()), horizontal);
    QCOMPARE(int(edit.verticalScrollBarPolicy()), vertical);
}

void TestRichEditControl::positionsCountAParagraphBreakAsOne()
{
    TRichEdit edit;
    // "ab\r\ncd" gives 5 positions: a, b, one break, c, d.
    edit.LoadPlainText("ab\r\ncd");
    QCOMPARE(edit.GetTextLen(), 5);
    // Positions 1 to 4 cover "b", the break and "c", which is 3 positions. selectedText shows the
    // break as U+2029.
    edit.SetSelection(1, 4);
    QCOMPARE(edit.SelStart(), 1);
    QCOMPARE(edit.SelLength(), 3);
    QCOMPARE(edit.textCursor().selectedText(), u"b\u2029c"_qs);
    // An end of -1 reaches the end of the text: 5 - 2 = 3.
    edit.SetSelection(2, -1);
    QCOMPARE(edit.SelLength(), 3);
    // Both ends are clamped to 0..5, giving the whole text.
    edit.SetSelection(-4, 99);
    QCOMPARE(edit.SelStart(), 0);
    QCOMPARE(edit.SelLength(), 5);
    edit.SelectAllText();
    QCOMPARE(edit.SelLength(), edit.GetTextLen());
    edit.SetSelection(3, 3);
    // Clearing an empty selection at position 3 must not delete the character there.
    edit.ClearSelection(); // nothing selected: nothing happens
    QCOMPARE(edit.GetTextLen(), 5);
}

void TestRichEditControl::attributesOfTheSelection()
{
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(sample));
    const QTextDocument& doc = *edit.document();
    // "bold red" across two runs: each keeps what it had besides the new attributes.
    const int bold = documentText(doc).indexOf(u"bold"_qs);
    const int red = documentText(doc).indexOf(u"red"_qs);
    // The selection covers the bold run, the spaces and the red run, so the new attributes are
    // applied across two runs with different formats.
    edit.SetSelection(bold, red + 3);
    // The arguments are bold, italic, underline and strike in that order. Passing false clears the
    // sample's bold from "bold", as the expected strings show.
    edit.SetSelStyle(false, true, true, true);
    // The size is given in twentieths of a point: 300 / 20 = 15 pt, saved as \fs30.
    edit.SetSelSizeTwentieths(300);
    QCOMPARE(describeFormat(formatAt(doc, bold), doc.defaultFont()),
             u"font=Arial size=15 charset=0 italic underline strike"_qs);
    QCOMPARE(describeFormat(formatAt(doc, red), doc.defaultFont()),
             u"font=Arial size=15 charset=0 italic underline strike color=#ff0000"_qs);
    edit.SetSelColor(QColor(0, 0, 255));
    QCOMPARE(describeFormat(formatAt(doc, bold), doc.defaultFont()),
             u"font=Arial size=15 charset=0 italic underline strike color=#0000ff"_qs);
    // std::nullopt removes the colour property entirely rather than setting black.
    edit.SetSelColor(std::nullopt);
    QVERIFY(!formatAt(doc, red).hasProperty(QTextFormat::ForegroundBrush));
    // Text outside the selection is untouched.
    QCOMPARE(describeFormat(formatAt(doc, 0), doc.defaultFont()), u"font=Arial size=10 charset=0"_qs);
    const QByteArray rtf = edit.SaveRtf();
    // "bold" is saved with the new size and styles and no \b, since bold was cleared.
    QVERIFY(rtf.contains("\\fs30\\i\\ul\\strike bold"));
}

void TestRichEditControl::attributesAtTheCaretApplyToTypedText()
{
    TRichEdit edit;
    edit.SetBaseFont(noteFont());
    edit.LoadPlainText("ab");
    // With only a caret, the attributes are stored for the next typed text. GetTextLen staying 2
    // shows that nothing is inserted yet.
    edit.SetSelection(1, 1);
    edit.SetSelStyle(true, false, false, false);
    edit.SetSelColor(QColor(255, 0, 0));
    // 240 / 20 = 12 pt, which the typed "x" must carry. The following "b" keeps the base 8 pt.
    edit.SetSelSizeTwentieths(240);
    QCOMPARE(edit.GetTextLen(), 2); // nothing changes before typing
    QTest::keyClicks(&edit, "x");
    QCOMPARE(documentText(*edit.document()), u"axb"_qs);
    QCOMPARE(describeFormat(formatAt(*edit.document(), 1), edit.document()->defaultFont()),
             u"font=MS Sans Serif size=12 bold color=#ff0000"_qs);
    QCOMPARE(describeFormat(formatAt(*edit.document(), 2), edit.document()->defaultFont()),
             u"font=MS Sans Serif size=8"_qs);
    QVERIFY(edit.Modified());
}

void TestRichEditControl::faceNameIsCutAndCharsetWritten()
{
    TRichEdit edit;
    edit.LoadPlainText("Text");
    edit.SelectAllText();
    // A 40-character face name is kept as its first 31 characters, both in the format and in the
    // saved font table.
    edit.SetSelFaceName(QString(40, QLatin1Char('F')));
    // The charset is stored under CharsetProperty and written as \fcharset238.
    edit.SetSelCharset(238);
    const QTextCharFormat f = formatAt(*edit.document(), 0);
    QCOMPARE(f.property(QTextFormat::FontFamilies).toStringList(),
             QStringList{QString(31, QLatin1Char('F'))});
    QCOMPARE(f.intProperty(CharsetProperty), 238);
    QVERIFY(edit.SaveRtf().contains("\\fcharset238 " + QByteArray(31, 'F') + ";"));
}

void TestRichEditControl::alignmentOfTouchedParagraphs()
{
    TRichEdit edit;
    edit.LoadPlainText("eins\nzwei\ndrei");
    // In "eins\nzwei\ndrei", "eins" is 0-3, the break is 4 and "zwei" is 5-8. Positions 2 to 6
    // therefore touch two paragraphs, and both are aligned.
    edit.SetSelection(2, 6); // from inside "eins" into "zwei"
    edit.SetParaAlignment(Qt::AlignHCenter);
    QStringList aligned;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        aligned << describeBlock(b.blockFormat()).section(QLatin1Char(' '), 0, 0);
    QCOMPARE(aligned, (QStringList{"center", "center", "left"}));
    // "drei" spans positions 10 to 13, so a caret at 12 aligns only the last paragraph.
    edit.SetSelection(12, 12); // caret only: its paragraph
    edit.SetParaAlignment(Qt::AlignRight);
    QCOMPARE(describeBlock(edit.document()->lastBlock().blockFormat()).section(QLatin1Char(' '), 0, 0),
             u"right"_qs);
}

void TestRichEditControl::insertKeyTogglesOverwrite()
{
    TRichEdit edit;
    edit.LoadPlainText("abc");
    QVERIFY(!edit.overwriteMode());
    QTest::keyClick(&edit, Qt::Key_Insert);
    QVERIFY(edit.overwriteMode());
    // In overwrite mode "x" replaces "a". After toggling back, "y" is inserted after "x" and
    // replaces nothing.
    QTest::keyClicks(&edit, "x");
    QCOMPARE(documentText(*edit.document()), u"xbc"_qs);
    QTest::keyClick(&edit, Qt::Key_Insert);
    QVERIFY(!edit.overwriteMode());
    QTest::keyClicks(&edit, "y");
    QCOMPARE(documentText(*edit.document()), u"xybc"_qs);
}

void TestRichEditControl::tabMovesTheFocus()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TRichEdit(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    window.show();
    // The window is made active before waiting on it, so that focus and key events reach the edit.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Tab);
    // Tab adds no character, so the length stays 0 while focus moves on.
    QCOMPARE(edit->GetTextLen(), 0);
    QTRY_VERIFY(next->hasFocus());
}

void TestRichEditControl::selectionHiddenWhileUnfocused()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TRichEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    edit->LoadPlainText("Auswahl sichtbar oder nicht");
    window.resize(300, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // The reference image is taken while another widget has focus. Selecting text while unfocused
    // must leave the painted view identical.
    const QImage unselected = edit->viewport()->grab().toImage();
    edit->SetSelection(0, 7);
    QCOMPARE(edit->viewport()->grab().toImage(), unselected);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QVERIFY(edit->viewport()->grab().toImage() != unselected);
    QCOMPARE(edit->SelLength(), 7); // the selection itself stays
}

void TestRichEditControl::pasteTakesRtfFirst_data()
{
    QTest::addColumn<QString>("mimeType");
    // Three MIME names are all accepted as RTF.
    QTest::newRow("text/rtf") << u"text/rtf"_qs;
    QTest::newRow("application/rtf") << u"application/rtf"_qs;
    QTest::newRow("text/richtext") << u"text/richtext"_qs;
}

// RTF put on the clipboard as another program puts it, beside HTML and text that say otherwise.
void TestRichEditControl::pasteTakesRtfFirst()
{
    QFETCH(QString, mimeType);
    auto* data = new QMimeData;
    // The RTF is offered beside HTML and text that say something else, so the pasted content shows
    // which one was taken. \fs24 is 12 pt, colour 1 is #008000, and \'fc is a hex-escaped byte
    // that the expected text shows as ü.
    data->setData(mimeType,
                  "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green128\\blue0;}"
                  "\\f0\\fs24 \\b\\cf1 Fett gr\\'fcn\\b0\\cf0  normal}");
    data->setHtml(u"<i>html</i>"_qs);
    data->setText(u"text"_qs);
    QApplication::clipboard()->setMimeData(data);

    TRichEdit edit;
    edit.LoadPlainText("[]");
    edit.SetSelection(1, 1);
    QVERIFY(edit.canPaste());
    edit.PasteFromClipboard();
    QCOMPARE(documentText(*edit.document()), u"[Fett grün normal]"_qs);
    // Position 1 is "F" after "[", which is bold and green. Position 12 is inside "normal", which
    // comes after \b0\cf0 and so is plain.
    QCOMPARE(describeFormat(formatAt(*edit.document(), 1), edit.document()->defaultFont()),
             u"font=Arial size=12 bold color=#008000"_qs);
    QCOMPARE(describeFormat(formatAt(*edit.document(), 12), edit.document()->defaultFont()),
             u"font=Arial size=12"_qs);
}

void TestRichEditControl::pasteFallsBackToHtmlThenText()
{
    TRichEdit edit;
    auto* data = new QMimeData;
    // "\rt" is not a valid header, so the RTF is refused and the bold HTML is pasted instead of
    // the plain text.
    data->setData(u"text/rtf"_qs, "{\\rt damaged}"); // rejected: the HTML is taken
    data->setHtml(u"<b>html</b>"_qs);
    data->setText(u"text"_qs);
    QApplication::clipboard()->setMimeData(data);
    edit.PasteFromClipboard();
    QCOMPARE(documentText(*edit.document()), u"html"_qs);
    QVERIFY(formatAt(*edit.document(), 1).fontWeight() >= QFont::DemiBold);

    // With only text on the clipboard, the paste replaces the selected text with it.
    QApplication::clipboard()->setText(u"nur Text"_qs);
    edit.SelectAllText();
    edit.PasteFromClipboard();
    QCOMPARE(documentText(*edit.document()), u"nur Text"_qs);
}

void TestRichEditControl::copyOffersRtfHtmlAndText()
{
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(sample));
    edit.SetSelection(0, 0);
    QApplication::clipboard()->setText(u"unchanged"_qs);
    // An empty selection must leave the clipboard untouched.
    edit.CopyToClipboard(); // nothing selected: the clipboard stays
    QCOMPARE(QApplication::clipboard()->text(), u"unchanged"_qs);

    const int bold = documentText(*edit.document()).indexOf(u"bold"_qs);
    // bold + 8 covers "bold red": the bold run, one space and the red run.
    edit.SetSelection(bold, bold + 8);
    edit.CopyToClipboard();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data->hasFormat(u"text/rtf"_qs));
    QVERIFY(data->hasHtml());
    QCOMPARE(data->text(), u"bold red"_qs);
    QTextDocument copy;
    // Reading the copied RTF back checks that each run keeps its own format, bold on "bold" and
    // red on "red", along with Arial, 10 pt and charset 0.
    QVERIFY(Rtf::Read(data->data(u"text/rtf"_qs), copy));
    QCOMPARE(documentText(copy), u"bold red"_qs);
    QCOMPARE(describeFormat(formatAt(copy, 0), copy.defaultFont()), u"font=Arial size=10 charset=0 bold"_qs);
    QCOMPARE(describeFormat(formatAt(copy, 5), copy.defaultFont()),
             u"font=Arial size=10 charset=0 color=#ff0000"_qs);

    // Cutting those 8 characters leaves "plain " and the space that followed "bold".
    edit.CutToClipboard();
    QCOMPARE(documentText(*edit.document()), u"plain \nsecond\nthird"_qs);
    edit.SetSelection(0, 0);
    edit.PasteFromClipboard();
    // Pasting at 0 puts "bold red" before "plain". Position 5 is the "r" of "red", which must
    // still be red.
    QVERIFY(documentText(*edit.document()).startsWith(u"bold redplain"_qs));
    QCOMPARE(describeFormat(formatAt(*edit.document(), 5), edit.document()->defaultFont()),
             u"font=Arial size=10 charset=0 color=#ff0000"_qs);
}

void TestRichEditControl::copyAndPasteKeepParagraphFormats_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Source positions are counted in the RTF loaded below: "Titel" is 0-4, the break is 5, "Zwei"
    // is 6-9.
    QTest::addColumn<QByteArray>("target"); // plain text; the paste goes to its start
    QTest::addColumn<QStringList>("expected");
    // Source: "Titel" centred, "Zwei" centred and indented, "drei" left.
    const QString centred = u"center li=0 ri=0 fi=0"_qs;
    // 0 to 5 selects "Titel" alone, which pastes as one centred paragraph.
    QTest::newRow("a centred heading into an empty note")
        << 0 << 5 << QByteArray() << QStringList{u"Titel: "_qs + centred};
    // 0 to 10 ends at the end of "Zwei". Both paragraphs arrive, the second with its 720-twip left
    // indent.
    QTest::newRow("two centred paragraphs into an empty note")
        << 0 << 10 << QByteArray()
        << QStringList{u"Titel: "_qs + centred, u"Zwei: center li=720 ri=0 fi=0"_qs};
    // 2 to 8 copies "tel", a break and "Zw". Pasted at the start of "alt", the "Zw" joins "alt"
    // and that paragraph takes the second copied paragraph's format.
    QTest::newRow("two paragraphs into the start of a paragraph")
        << 2 << 8 << QByteArray("alt")
        << QStringList{u"tel: "_qs + centred, u"Zwalt: center li=720 ri=0 fi=0"_qs};
}

// A copy within the program goes through the clipboard's RTF.
void TestRichEditControl::copyAndPasteKeepParagraphFormats()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QByteArray, target);
    QFETCH(QStringList, expected);
    TRichEdit source;
    source.SetBaseFont(noteFont());
    // \li720 adds an indent to "Zwei" while \qc still applies, because paragraph properties carry
    // across \par until \pard resets them for "drei".
    QVERIFY(source.LoadRtf("{\\rtf1\\qc Titel\\par\\li720 Zwei\\par\\pard drei}"));
    source.SetSelection(from, to);
    source.CopyToClipboard();
    QTextDocument copied;
    // The clipboard's RTF is read back first, so that a wrong first paragraph format is caught at
    // the copy and not only at the paste.
    QVERIFY(Rtf::Read(QApplication::clipboard()->mimeData()->data(u"text/rtf"_qs), copied));
    QCOMPARE(describeBlock(copied.begin().blockFormat()),
             describeBlock(source.document()->findBlock(from).blockFormat()));

    TRichEdit edit;
    edit.SetBaseFont(noteFont());
    edit.LoadPlainText(target);
    edit.SetSelection(0, 0);
    edit.PasteFromClipboard();
    QCOMPARE(blockFormats(*edit.document()), expected);
}

// Text typed in the note's font keeps the size it is shown in through a copy and a paste.
void TestRichEditControl::copyAndPasteKeepTheSize()
{
    TRichEdit edit;
    edit.SetBaseFont(noteFont());
    // The text is typed in the note font rather than loaded, so its size comes from the base font
    // alone.
    QTest::keyClicks(&edit, u"klein"_qs);
    edit.SelectAllText();
    edit.CopyToClipboard();
    // The copied RTF must state the size explicitly as \fs16, which is 8 pt.
    QVERIFY(QApplication::clipboard()->mimeData()->data(u"text/rtf"_qs).contains("\\fs16 klein"));
    edit.SetSelection(5, 5);
    edit.PasteFromClipboard();
    QCOMPARE(documentText(*edit.document()), u"kleinklein"_qs);
    // Position 0 is in the original and position 7 in the pasted copy. Both must describe as 8 pt
    // MS Sans Serif.
    for (int i : {0, 7})
        QCOMPARE(describeFormat(formatAt(*edit.document(), i), edit.BaseFont()),
                 u"font=MS Sans Serif size=8"_qs);
    // Besides the point size, the pixel size is compared, so both copies are drawn at the same
    // height.
    QCOMPARE(formatAt(*edit.document(), 7).font().pixelSize(),
             formatAt(*edit.document(), 0).font().pixelSize());
}

QTEST_MAIN(TestRichEditControl)
#include "tst_richeditcontrol.moc"
