// The note's own document layout: it must place and draw exactly what Qt's document layout does,
// stay right through every kind of edit, and keep the view still while it finishes in idle time.
#include "BlockHeights.h"
#include "NoteLayout.h"
#include "RtfReader.h"
#include "TRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Both layouts compared in each test get this default font, so any difference comes from the
// layout alone.
QFont NoteFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

// Formats a note can hold, one paragraph each, in sizes and faces that round differently.
QByteArray MixedRtf()
{
    // Mixes the cases a layout can get wrong: inline styles, alignments, fonts of different
    // heights, indents and paragraph spacing, super- and subscript, tabs, line breaks inside a
    // paragraph, empty paragraphs, a 300-letter word with no space to break at, and right-to-left
    // text.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 MS Sans Serif;}{\\f1 Times New Roman;}{\\f2 Courier New;}}"
           "{\\colortbl;\\red200\\green0\\blue0;\\red255\\green255\\blue0;}"
           "\\f0\\fs16 Erste Zeile mit \\b fett\\b0 , \\i kursiv\\i0 , \\ul unter\\ulnone  und \\strike "
           "durch\\strike0 .\\par "
           "\\qc\\f1\\fs36 Zentriert in Times\\par "
           "\\qr\\f2\\fs20 rechts in Courier\\par "
           "\\qj\\f0\\fs16 Blocksatz: " +
           QByteArray("viele W\\'f6rter in einem langen Absatz, ").repeated(12) +
           "Ende.\\par "
           "\\ql\\li600\\ri300\\fi-300\\sb120\\sa240 Einzug links, rechts und h\\'e4ngend: " +
           QByteArray("Text, der umbricht, ").repeated(8) +
           "\\par\\pard "
           "x{\\super hoch} H{\\sub 2}O und {\\up6 versetzt}\\par "
           "Tab\\tab Spalte\\tab noch eine\\par "
           "Zeile\\line Umbruch\\line im Absatz\\par "
           "{\\cf1 rot} {\\highlight2 gelb} {\\fs72 Riesig}{\\fs10 winzig}\\par "
           "\\par\\par "
           "\\sb300 Abstand oben\\par\\pard "
           "Ein sehr langer Absatz ohne Leerzeichen: " +
           QByteArray("abcdefghij").repeated(30) +
           "\\par "
           "\\u1513?\\u1500?\\u1493?\\u1501? \\u1506?\\u1493?\\u1500?\\u1501? (hebr\\'e4isch)\\par "
           "Letzte Zeile}";
}

// Only None differs in effect: Document gives Width and Page the same wrap mode.
enum class Wrap { None, Width, Page };

// Builds a document with the note's font and wrap mode, laid out by NoteLayout when ours is true
// and by Qt's own layout otherwise, so that both layouts of one content can be compared.
std::unique_ptr<QTextDocument> Document(const QByteArray& rtf, Wrap wrap, qreal width, bool ours)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(NoteFont());
    // The load leaves no undo history; a test that needs undo turns it on afterwards.
    doc->setUndoRedoEnabled(false);
    // Content that is not RTF is taken as UTF-8 plain text, as for the plain-text rows and the
    // long "Wort" paragraphs.
    if (!Rtf::Read(rtf, *doc))
        doc->setPlainText(QString::fromUtf8(rtf));
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(wrap == Wrap::None ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    // The layout is installed before the page size is set, so the width reaches it.
    if (ours)
        doc->setDocumentLayout(new NoteLayout(doc.get()));
    // A height of -1 sets only the text width: the document is one endless page with no page
    // breaks.
    doc->setPageSize(QSizeF(width, -1));
    return doc;
}

// Null for Qt's own layout, which lets the helpers treat the two documents alike.
NoteLayout* Ours(QTextDocument& doc)
{
    return qobject_cast<NoteLayout*>(doc.documentLayout());
}

// Draws the whole document onto white, with the caret at cursor and a dark blue selection from
// selectFrom to selectTo. Equal positions draw no selection, and a cursor of -1 draws no caret.
QImage Render(QTextDocument& doc, const QSize& size, int cursor, int selectFrom, int selectTo)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(0, 0), QSizeF(size));
    context.cursorPosition = cursor;
    QTextCursor selection(&doc);
    selection.setPosition(selectFrom);
    selection.setPosition(selectTo, QTextCursor::KeepAnchor);
    QTextCharFormat selected;
    selected.setBackground(Qt::darkBlue);
    selected.setForeground(Qt::white);
    context.selections.append({selection, selected});
    doc.documentLayout()->draw(&painter, context);
    return image;
}

// Compares every paragraph's place, the size and the hits of two layouts of the same content.
void verifySameGeometry(QTextDocument& ours, QTextDocument& qt)
{
    // Our layout is finished first, so no paragraph is still waiting for idle time when compared.
    if (NoteLayout* layout = Ours(ours))
        layout->layoutAll();
    QCOMPARE(ours.documentLayout()->documentSize(), qt.documentLayout()->documentSize());
    QCOMPARE(ours.blockCount(), qt.blockCount());
    // Walks both documents in step; the equal block counts checked just before keep the second
    // iterator valid.
    for (QTextBlock a = ours.begin(), b = qt.begin(); a.isValid(); a = a.next(), b = b.next()) {
        const QRectF mine = ours.documentLayout()->blockBoundingRect(a);
        const QRectF theirs = qt.documentLayout()->blockBoundingRect(b);
        QVERIFY2(mine == theirs,
                 qPrintable(QStringLiteral("paragraph %1 \"%2\": (%3, %4 %5x%6), Qt (%7, %8 %9x%10)")
                                .arg(a.blockNumber())
                                .arg(a.text().left(20))
                                .arg(mine.x())
                                .arg(mine.y())
                                .arg(mine.width())
                                .arg(mine.height())
                                .arg(theirs.x())
                                .arg(theirs.y())
                                .arg(theirs.width())
                                .arg(theirs.height())));
        // Equal rectangles could still hide a different line split, so the line counts are
        // compared as well.
        QCOMPARE(a.layout()->lineCount(), b.layout()->lineCount());
    }
}

} // namespace

class TestNoteLayout : public QObject
{
    Q_OBJECT

private slots:
    // The rows cover no wrap at width 0 and at a view width, wrap on a narrow and a wide page,
    // plain text with empty lines and a tab, and an empty document.
    void matchesQtLayoutToThePixel_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("wrap");
        QTest::addColumn<int>("width");
        const QByteArray mixed = MixedRtf();
        QTest::newRow("no wrap, page width 0") << mixed << int(Wrap::None) << 0;
        QTest::newRow("no wrap, view width") << mixed << int(Wrap::None) << 420;
        QTest::newRow("wrap, narrow") << mixed << int(Wrap::Width) << 180;
        QTest::newRow("wrap, wide") << mixed << int(Wrap::Width) << 760;
        QTest::newRow("plain text, wrap")
            << QByteArray("eins\nzwei drei vier f\xc3\xbcnf\n\n\tTab\n").repeated(30) << int(Wrap::Width)
            << 90;
        QTest::newRow("empty") << QByteArray("{\\rtf1 }") << int(Wrap::None) << 300;
    }

    void matchesQtLayoutToThePixel()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, wrap);
        QFETCH(int, width);
        auto ours = Document(content, Wrap(wrap), width, true);
        auto qt = Document(content, Wrap(wrap), width, false);
        verifySameGeometry(*ours, *qt);

        // Wide enough for the text or for 200 pixels, plus 40. Width 180 gives an image 240 pixels
        // wide and as tall as the text plus 10.
        const QSize size(qMax(width, 200) + 40, int(qt->documentLayout()->documentSize().height()) + 10);
        const int length = qt->characterCount();
        // The caret is placed at the start, a third of the way in and at the last position, each
        // time with a selection from a fifth to half of the text.
        for (const int cursor : {0, length / 3, length - 1}) {
            const QImage a = Render(*ours, size, cursor, length / 5, length / 2);
            const QImage b = Render(*qt, size, cursor, length / 5, length / 2);
            // On a difference, both drawings are saved to the temporary folder for inspection
            // before the test fails.
            if (a != b) {
                a.save(QDir::temp().filePath(QStringLiteral("notelayout-ours.png")));
                b.save(QDir::temp().filePath(QStringLiteral("notelayout-qt.png")));
                QFAIL("the drawings differ (notelayout-ours.png, notelayout-qt.png in the temporary folder)");
            }
        }

        // Hits are probed on a 23 × 7 pixel grid that starts 5 pixels before the document and runs
        // 20 pixels past the image, with both accuracies, so points outside the text are covered
        // too.
        for (int y = -5; y < size.height() + 20; y += 7)
            for (int x = -5; x < size.width(); x += 23)
                for (const auto accuracy : {Qt::FuzzyHit, Qt::ExactHit}) {
                    const QPointF at(x, y);
                    QVERIFY2(ours->documentLayout()->hitTest(at, accuracy) ==
                                 qt->documentLayout()->hitTest(at, accuracy),
                             qPrintable(QStringLiteral("at %1, %2 (%3): %4, Qt %5")
                                            .arg(x)
                                            .arg(y)
                                            .arg(accuracy == Qt::ExactHit ? "exact" : "fuzzy")
                                            .arg(ours->documentLayout()->hitTest(at, accuracy))
                                            .arg(qt->documentLayout()->hitTest(at, accuracy))));
                }

        // A new page width, as the view's width changes; without wrap the heights are kept.
        for (const int next : {width + 137, qMax(0, width - 60)}) {
            // Width 180 is followed by 317 and then 120; width 0 by 137 and then 0, since the
            // clamp keeps the width from going negative.
            ours->setPageSize(QSizeF(next, -1));
            qt->setPageSize(QSizeF(next, -1));
            verifySameGeometry(*ours, *qt);
            // An empty selection at 0 leaves only the caret and the text to compare.
            if (Render(*ours, size, length / 3, 0, 0) != Render(*qt, size, length / 3, 0, 0))
                QFAIL(qPrintable(QStringLiteral("the drawings differ at page width %1").arg(next)));
        }
    }

    // A long line is drawn from the part the clip shows: the same pixels as Qt's full draw, with
    // formats, selections and the caret, where the line keeps its height and where a run, a tab or
    // another script make it draw in full.
    void longLineDrawsWhatTheClipShows_data()
    {
        // Each row gives a piece of RTF that is repeated into one long paragraph, a page width,
        // and whether that paragraph is centred.
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("align");
        const QByteArray formats = "Affe {\\b fett} fi ffl {\\i AVAWAY} {\\ul To.} {\\cf1 rot} {\\highlight2 gelb} "
                                   "{\\strike weg} \\'e4\\'f6\\'fc\\'df ";
        QTest::newRow("formats, page width 0") << formats << 0 << 0;
        QTest::newRow("formats, centred at view width") << formats << 420 << 1;
        QTest::newRow("a taller run") << formats + "{\\fs40 Gro\\'df} " << 0 << 0;
        QTest::newRow("tabs") << QByteArray("Spalte\\tab ") + formats << 0 << 0;
        QTest::newRow("Hebrew") << formats + "\\u1513?\\u1500?\\u1493?\\u1501? " << 0 << 0;
    }

    void longLineDrawsWhatTheClipShows()
    {
        QFETCH(QByteArray, piece);
        QFETCH(int, width);
        QFETCH(int, align);
        // The piece is repeated until the paragraph's RTF exceeds 60,000 bytes; the check below
        // requires more than 20,000 characters in the second paragraph.
        const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 MS Sans Serif;}}"
                               "{\\colortbl;\\red200\\green0\\blue0;\\red255\\green255\\blue0;}\\f0\\fs16 "
                               "Erste Zeile\\par " +
                               QByteArray(align ? "\\qc " : "") + piece.repeated(60'000 / piece.size() + 1) +
                               "Ende\\par\\pard Letzte Zeile}";
        auto ours = Document(rtf, Wrap::None, width, true);
        auto qt = Document(rtf, Wrap::None, width, false);
        const QTextBlock line = ours->findBlockByNumber(1);
        QVERIFY(line.length() > 20'000);
        const int from = line.position() + line.length() / 2;
        // Without wrap, the document is as wide as its widest line, which is the long one.
        const double lineWidth = qt->documentLayout()->documentSize().width();
        const QSize size(300, 60);
        // The clip is placed at the line's start, at a fractional offset, in the middle and 250
        // pixels before the end, so the last 300-pixel clip also reaches past the line's end.
        for (const double x : {0.0, 2'000.5, lineWidth / 2, lineWidth - 250}) {
            // The caret goes near the start, 40 characters past the selection start, and at the
            // line's last position.
            for (const int cursor : {line.position() + 3, from + 40, line.position() + line.length() - 1}) {
                QImage images[2];
                int i = 0;
                for (QTextDocument* doc : {ours.get(), qt.get()}) {
                    QImage& image = images[i++];
                    image = QImage(size, QImage::Format_ARGB32);
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    // The painter is shifted by -x and the clip starts at x, so each image shows
                    // the strip from x to x + 300 of the top 60 pixels.
                    painter.translate(-x, 0);
                    QAbstractTextDocumentLayout::PaintContext context;
                    context.clip = QRectF(QPointF(x, 0), QSizeF(size));
                    context.cursorPosition = cursor;
                    QTextCursor selection(doc);
                    selection.setPosition(from);
                    // The selection runs from the middle of the long line to 5 characters into the
                    // next paragraph.
                    selection.setPosition(line.position() + line.length() + 5, QTextCursor::KeepAnchor);
                    QTextCharFormat selected;
                    selected.setBackground(Qt::darkBlue);
                    selected.setForeground(Qt::white);
                    context.selections.append({selection, selected});
                    doc->documentLayout()->draw(&painter, context);
                }
                if (images[0] != images[1]) {
                    images[0].save(QDir::temp().filePath(QStringLiteral("notelayout-ours.png")));
                    images[1].save(QDir::temp().filePath(QStringLiteral("notelayout-qt.png")));
                    QFAIL(qPrintable(QStringLiteral("the drawings differ at x %1, caret %2 "
                                                    "(notelayout-ours.png, notelayout-qt.png in the temporary folder)")
                                         .arg(x)
                                         .arg(cursor)));
                }
            }
        }
    }

    // Long paragraphs keep their shaped text only within a budget, through edits that move, split,
    // join and remove them.
    void shapedTextStaysWithinItsBudget()
    {
        const QString paragraph = QStringLiteral("Wort ").repeated(50'000); // 250,000 characters
        QStringList lines;
        for (int i = 0; i < 16; ++i)
            lines << paragraph;
        auto doc = Document(lines.join(u'\n').toUtf8(), Wrap::None, 0, true);
        NoteLayout* layout = Ours(*doc);
        // Adds up the lengths, separators included, of the paragraphs whose layout still keeps its
        // cache. At 250,001 characters each, the bounds below allow 4 to 7 of the 16 paragraphs.
        const auto shapedCharacters = [&] {
            qint64 total = 0;
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                total += b.layout()->cacheEnabled() ? b.length() : 0;
            return total;
        };
        // Asking for a paragraph's rectangle lays it out and shapes it.
        const auto show = [&](int count) {
            for (QTextBlock b = doc->begin(); b.isValid() && b.blockNumber() < count; b = b.next())
                layout->blockBoundingRect(b);
        };
        show(16);
        QVERIFY(shapedCharacters() > 1'000'000);
        QVERIFY(shapedCharacters() <= 2'000'000);

        QTextCursor cursor(doc.get());
        // At offset 0 a short paragraph goes in first, and every long one moves down by one.
        cursor.insertText(QStringLiteral("Neu\n"));                     // all move down
        cursor.setPosition(doc->findBlockByNumber(5).position() + 100); // one is split
        cursor.insertText(QStringLiteral("\n"));
        // One character before paragraph 9 is the end of paragraph 8, so deleting that character
        // joins the two.
        cursor.setPosition(doc->findBlockByNumber(9).position() - 1);   // two are joined
        cursor.deleteChar();
        // Selecting from the start of paragraph 12 to the start of paragraph 13 removes paragraph
        // 12 together with its separator.
        cursor.setPosition(doc->findBlockByNumber(12).position());      // one is removed
        cursor.setPosition(doc->findBlockByNumber(13).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // Shown again, the first ones push the others out.
        show(9);
        QVERIFY(shapedCharacters() <= 2'000'000);
    }

    // Without wrap, idle time takes simple paragraphs' heights from their fonts: the same heights as
    // a layout gives (widths follow when a paragraph is shown).
    void idleHeightsWithoutWrapAreExact()
    {
        // The closing brace is cut, so more paragraphs can follow inside the same group.
        QByteArray rtf = MixedRtf();
        rtf.chop(1);
        rtf += "\\par ";
        int size = 10;
        // 36 paragraphs in three faces; size steps by 7 and gives the half-point sizes size % 90 +
        // 8 for the paragraph and size % 40 + 8 for an inner run. Size 10 gives 18 for both, that
        // is 9 points, and every third paragraph is not bold.
        for (const char* face : {"\\f0", "\\f1", "\\f2"})
            for (int i = 0; i < 12; ++i, size += 7)
                rtf += QByteArray(face) + "\\fs" + QByteArray::number(size % 90 + 8) + (i % 3 ? "\\b " : "\\b0 ") +
                       "Gr\\'fc\\'dfe " + QByteArray::number(size) + " {\\fs" + QByteArray::number(size % 40 + 8) +
                       " mit kleineren} und {\\i kursiven} W\\'f6rtern\\par ";
        rtf += "}";
        // Long enough not to be laid out whole at once.
        const QByteArray body = rtf.mid(rtf.indexOf("\\f0\\fs16 Erste"));
        // The header and font table stay once; the body, without its closing brace, is repeated
        // eight times and closed by one brace.
        rtf = rtf.left(rtf.indexOf("\\f0\\fs16 Erste")) + body.chopped(1).repeated(8) + "}";
        auto ours = Document(rtf, Wrap::None, 0, true);
        auto qt = Document(rtf, Wrap::None, 0, false);
        QVERIFY(ours->characterCount() > 20'000);
        NoteLayout* layout = Ours(*ours);
        // Right after loading, some paragraphs must still be left for idle time, or the test would
        // not reach that path.
        QVERIFY(!layout->isComplete());
        // Allows up to 20 seconds for the idle work to finish.
        QTRY_VERIFY_WITH_TIMEOUT(layout->isComplete(), 20000);
        QCOMPARE(layout->documentSize().height(), qt->documentLayout()->documentSize().height());
        QCOMPARE(layout->blockBoundingRect(ours->lastBlock()).top(),
                 qt->documentLayout()->blockBoundingRect(qt->lastBlock()).top());
    }

    // Every edit a note sees, at paragraph boundaries and across them, then undone and redone:
    // after each the heights kept piece by piece give what a fresh layout gives.
    void editsKeepTheLayoutRight()
    {
        // 200 paragraphs, every seventh at 20 points and the rest at 8, with two of every three
        // long enough to wrap at 230 pixels.
        QByteArray rtf = "{\\rtf1\\ansi ";
        for (int i = 0; i < 200; ++i)
            rtf += (i % 7 == 0 ? "\\fs40 " : "\\fs16 ") + QByteArray("Absatz ") + QByteArray::number(i) +
                   (i % 3 ? " mit etwas mehr Text, der bei schmaler Seite umbricht" : "") + "\\par ";
        rtf += "}";
        auto doc = Document(rtf, Wrap::Width, 230, true);
        // Undo is turned on only now, so the undo steps come from the edits below and not from the
        // load.
        doc->setUndoRedoEnabled(true);
        // The edits start from a complete layout.
        Ours(*doc)->layoutAll();
        QTextCursor cursor(doc.get());
        // Places the caret at an offset in a paragraph, clamped to before the paragraph's
        // separator: offset 4 in the paragraph "abc" gives offset 3.
        const auto at = [&](int block, int offset = 0) {
            const QTextBlock b = doc->findBlockByNumber(block);
            cursor.setPosition(b.position() + qMin(offset, b.length() - 1));
        };
        // Selects from offset 3 of one paragraph to offset 4 of another, both clamped as above.
        const auto select = [&](int fromBlock, int toBlock) {
            at(fromBlock, 3);
            const QTextBlock b = doc->findBlockByNumber(toBlock);
            cursor.setPosition(b.position() + qMin(4, b.length() - 1), QTextCursor::KeepAnchor);
        };
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        centred.setTopMargin(9);
        QTextBlockFormat spaced;
        spaced.setBottomMargin(17);
        QTextCharFormat big;
        big.setFontPointSize(30);
        // The edits run in order on the same document, each on what the earlier ones left, and the
        // undos and the redo change it once more, so the layout is checked after those too.
        const std::vector<std::pair<const char*, std::function<void()>>> edits{
            {"type in the first paragraph",
             [&] {
                 at(0, 2);
                 cursor.insertText(QStringLiteral("xyz"));
             }},
            {"break the first paragraph",
             [&] {
                 at(0, 4);
                 cursor.insertBlock();
             }},
            {"new paragraph at the start",
             [&] {
                 at(0);
                 cursor.insertBlock();
             }},
            {"new paragraph at the end",
             [&] {
                 cursor.movePosition(QTextCursor::End);
                 cursor.insertBlock();
             }},
            {"type at the very end",
             [&] {
                 cursor.movePosition(QTextCursor::End);
                 cursor.insertText(QStringLiteral("Ende"));
             }},
            {"join two paragraphs",
             [&] {
                 // At offset 0 of paragraph 50, deleting the previous character removes the
                 // separator and joins that paragraph to paragraph 49.
                 at(50);
                 cursor.deletePreviousChar();
             }},
            {"delete across ten paragraphs",
             [&] {
                 select(60, 70);
                 cursor.removeSelectedText();
             }},
            {"delete from the start across paragraphs",
             [&] {
                 at(0);
                 cursor.setPosition(doc->findBlockByNumber(3).position() + 2, QTextCursor::KeepAnchor);
                 cursor.removeSelectedText();
             }},
            {"paste many paragraphs",
             [&] {
                 // 150 new paragraph breaks arrive in one insertion.
                 at(100, 5);
                 cursor.insertFragment(
                     QTextDocumentFragment::fromPlainText(QStringLiteral("neu\n").repeated(150)));
             }},
            {"a taller font over paragraphs",
             [&] {
                 select(10, 20);
                 cursor.mergeCharFormat(big);
             }},
            {"centre with a top margin",
             [&] {
                 select(30, 33);
                 cursor.mergeBlockFormat(centred);
             }},
            {"a bottom margin moves the next paragraph",
             [&] {
                 select(40, 40);
                 cursor.mergeBlockFormat(spaced);
             }},
            {"delete everything but a little",
             [&] {
                 // Keeps the first five paragraphs and deletes from the start of the sixth to the
                 // end.
                 at(5);
                 cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                 cursor.removeSelectedText();
             }},
            {"undo", [&] { doc->undo(); }},
            {"undo again", [&] { doc->undo(); }},
            {"redo", [&] { doc->redo(); }},
            {"a new page width", [&] { doc->setPageSize(QSizeF(410, -1)); }},
            {"select all and delete",
             [&] {
                 cursor.select(QTextCursor::Document);
                 cursor.removeSelectedText();
             }},
            {"undo select all and delete", [&] { doc->undo(); }},
        };
        for (const auto& [name, edit] : edits) {
            edit();
            // The paragraph where the caret is, right away, as the view asks for it.
            const QRectF soon = doc->documentLayout()->blockBoundingRect(cursor.block());
            // The clone is laid out by Qt's own layout and serves as the reference; its page size
            // is copied over explicitly.
            auto fresh = std::unique_ptr<QTextDocument>(doc->clone());
            fresh->setPageSize(doc->pageSize());
            verifySameGeometry(*doc, *fresh);
            // A failure inside the helper returns only from the helper, so the test stops here and
            // names the edit that broke the layout.
            if (QTest::currentTestFailed())
                QFAIL(name);
            QCOMPARE(soon.height(), doc->documentLayout()->blockBoundingRect(cursor.block()).height());
        }
    }

    // A note far taller than Qt's fixed-point positions reach: it loads, Ctrl+End shows its end and a
    // key typed there lands there.
    void tallContentLoads_data()
    {
        // The rows are 120,000 empty lines at 200 points, and 25,000 one-letter paragraphs at 1000
        // points (\fs2000 counts half-points).
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("rtf");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("many lines") << 200 << false << QByteArray(120'000, '\n');
        QTest::newRow("huge font") << 8 << true
                                   << "{\\rtf1\\fs2000 " + QByteArray("x\\par ").repeated(25'000) + "}";
    }

    void tallContentLoads()
    {
        QFETCH(int, points);
        QFETCH(bool, rtf);
        QFETCH(QByteArray, bytes);
        TRichEdit edit;
        QFont font = NoteFont();
        // Only the point size of the note font differs between the rows.
        font.setPointSize(points);
        edit.SetBaseFont(font);
        edit.SetWordWrap(true);
        edit.resize(400, 300);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        if (rtf)
            QVERIFY(edit.LoadRtf(bytes));
        else
            edit.LoadPlainText(bytes);
        // Ctrl+End must scroll to the end and show the caret there.
        QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(edit.viewport()->rect().intersects(edit.cursorRect()));
        // The typed q must land at the very end of the last paragraph.
        QTest::keyClick(&edit, Qt::Key_Q);
        QVERIFY(edit.Modified());
        QCOMPARE(edit.document()->lastBlock().text().right(1), u"q"_qs);

        auto* layout = qobject_cast<NoteLayout*>(edit.document()->documentLayout());
        QVERIFY(layout);
        // Everything is laid out, so the positions below are final.
        layout->layoutAll();
        const QTextBlock last = edit.document()->lastBlock();
        const QRectF first = layout->blockBoundingRect(edit.document()->firstBlock());
        const QRectF end = layout->blockBoundingRect(last);
        // The last paragraph must lie beyond 1 << 25, that is 33,554,432 pixels.
        QVERIFY2(end.top() > (1 << 25), qPrintable(QString::number(end.top())));
        // Every paragraph is one line of the same height: the last one sits exactly that far down.
        QCOMPARE(end.top() - first.top(), first.height() * last.blockNumber());
    }

    // At printer resolution a long note is far taller than Qt's fixed-point layout reaches: its last
    // page is still found.
    void printingATallNote()
    {
        TRichEdit edit;
        QFont font = NoteFont();
        font.setPointSize(30); // about 530 printer pixels a line: 80,000 lines are 42 million
        edit.SetBaseFont(font);
        edit.LoadPlainText(QByteArray("Zeile\n").repeated(80'000));
        // The image is the paint device, set to 1200 dpi: 1200 / 0.0254 is about 47,244 dots per
        // metre.
        QImage printer(10, 10, QImage::Format_Mono);
        printer.setDotsPerMeterX(47'244); // 1200 dpi
        printer.setDotsPerMeterY(47'244);
        // An A4 page in twips: 210 mm is 210 / 25.4 * 1440 ≈ 11,906 and 297 mm ≈ 16,838.
        const QRect a4(0, 0, 11'906, 16'838);
        const int end = edit.GetTextLen();
        // Starting 30 characters before the end, which is five "Zeile" lines, the page must reach
        // the end of the text.
        QCOMPARE(edit.FormatRange(nullptr, &printer, a4, end - 30), end);
        // From the start, a page of about 14,000 printer pixels (11.7 inches at 1200 dpi) holds
        // some 26 lines of 6 characters each, far below 1,000.
        QVERIFY(edit.FormatRange(nullptr, &printer, a4, 0) < 1'000);
    }

    // Paragraphs laid out in idle time above the view change height, and the view stays on its text.
    void viewStaysWhileLayoutFinishes()
    {
        QByteArray rtf = "{\\rtf1\\ansi ";
        // 4000 paragraphs alternate between 8 and 30 points, so the paragraphs laid out later
        // differ widely in height.
        for (int i = 0; i < 4000; ++i)
            rtf +=
                "\\fs" + QByteArray::number(i % 2 ? 60 : 16) + " Absatz " + QByteArray::number(i) + "\\par ";
        rtf += "}";
        for (const bool wrap : {false, true}) {
            TRichEdit edit;
            edit.SetBaseFont(NoteFont());
            edit.SetScrollBars(TRichEdit::ssBoth);
            edit.SetWordWrap(wrap);
            edit.resize(300, 200);
            edit.show();
            QVERIFY(QTest::qWaitForWindowExposed(&edit));
            QVERIFY(edit.LoadRtf(rtf));
            auto* layout = qobject_cast<NoteLayout*>(edit.document()->documentLayout());
            // Some paragraphs must still be waiting for idle time when the view scrolls.
            QVERIFY(layout && !layout->isComplete());
            QScrollBar* bar = edit.verticalScrollBar();
            // Scrolls to the middle, far from the start, and paints, so the paragraphs shown there
            // are laid out.
            bar->setValue(bar->maximum() / 2);
            edit.viewport()->repaint();
            // The paragraph at the view's top left before the idle layout finishes.
            const int shown = edit.cursorForPosition(QPoint(10, 10)).block().blockNumber();
            QTRY_VERIFY_WITH_TIMEOUT(layout->isComplete(), 60000);
            // Lets the updates left over from the last layout step run before the view is checked
            // again.
            QCoreApplication::processEvents();
            QCOMPARE(edit.cursorForPosition(QPoint(10, 10)).block().blockNumber(), shown);
            // The scroll range must fit the final document height: the maximum equals that height
            // less the viewport's height.
            QCOMPARE(bar->maximum(), int(layout->documentSize().height()) - edit.viewport()->height());
        }
    }

    // Word wrap switched on and off in the middle of a big note: the caret's paragraph is right at
    // once, the rest follows, and the end result is Qt's.
    void wrapToggleInABigNote()
    {
        // 30,000 lines of about 70 characters, which wrap in a view 250 pixels wide.
        const QByteArray text =
            QByteArray("Eine Zeile mit einigen W\xc3\xb6rtern, die bei schmalem Fenster umbrechen.\n")
                .repeated(30'000);
        TRichEdit edit;
        edit.SetBaseFont(NoteFont());
        edit.SetScrollBars(TRichEdit::ssBoth);
        edit.resize(250, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.LoadPlainText(text);
        // At the first, the middle and the last paragraph, wrap is switched on and then off.
        for (const int block : {0, 15'000, 29'999}) {
            for (const bool wrap : {true, false}) {
                // Start and end are both offset 40 of the paragraph (-2 + 42 = 40), so the caret
                // is placed with nothing selected.
                edit.SetSelection(edit.document()->findBlockByNumber(block).position() + 40,
                                  -2 + edit.document()->findBlockByNumber(block).position() + 42);
                edit.SetWordWrap(wrap);
                edit.ensureCursorVisible();
                // The caret must be visible at once, before any idle time.
                QVERIFY(edit.viewport()->rect().contains(edit.cursorRect().center()));
                const QTextLayout* lines = edit.textCursor().block().layout();
                // The caret's paragraph must already be laid out in the new mode: it has several
                // lines only when wrapping.
                QCOMPARE(lines->lineCount() > 1, wrap);
            }
        }
        edit.SetWordWrap(true);
        auto* layout = qobject_cast<NoteLayout*>(edit.document()->documentLayout());
        // The final layout must equal a clone laid out by Qt at the same page size.
        layout->layoutAll();
        auto qt = std::unique_ptr<QTextDocument>(edit.document()->clone());
        qt->setPageSize(edit.document()->pageSize());
        QCOMPARE(layout->documentSize(), qt->documentLayout()->documentSize());
    }

    // Pasted tables and lists are paragraphs of the note's own layout.
    void pastedTableKeepsTheLayout()
    {
        TRichEdit edit;
        edit.resize(300, 200);
        auto* data = new QMimeData;
        // A table of two cells and a list of one item, given as HTML.
        data->setHtml(
            QStringLiteral("<table border=1><tr><td>a</td><td>b</td></tr></table><ul><li>Punkt</li></ul>"));
        QApplication::clipboard()->setMimeData(data);
        edit.PasteFromClipboard();
        QVERIFY(qobject_cast<NoteLayout*>(edit.document()->documentLayout()));
        // The paste leaves no frame in the document, and three paragraphs in all.
        QVERIFY(edit.document()->rootFrame()->childFrames().isEmpty());
        QCOMPARE(edit.document()->blockCount(), 3);
    }

    // The heights kept in chunks against a plain list, through random edits of every size.
    void blockHeightsAgreeWithAList()
    {
        // BlockHeights keeps the heights in chunks, while model is a plain vector updated the same
        // way; after each step the two are compared.
        BlockHeights heights;
        std::vector<double> model;
        // A fixed seed makes every run take the same steps.
        QRandomGenerator random(7);
        for (int step = 0; step < 3000; ++step) {
            const int count = int(model.size());
            // The first index affected runs from 0 up to and including count, so insertion at the
            // end is covered.
            const int first = count ? int(random.bounded(count + 1)) : 0;
            switch (random.bounded(3)) {
            case 0: {
                // Up to 1500 entries are removed, none when first is at the end; up to 39 are
                // added, or up to 4999 on every hundredth step.
                const int removed = count - first ? int(random.bounded(qMin(count - first, 1500) + 1)) : 0;
                const int added = int(random.bounded(step % 100 == 0 ? 5000 : 40));
                // Heights come in quarter steps from 0 to 15.75, with 0 included.
                const double h = random.bounded(64) / 4.0;
                // The second field gets the same value as the height, which lets maxWidth be
                // checked against the largest height.
                heights.replace(first, removed, added, {h, float(h), 0});
                model.erase(model.begin() + first, model.begin() + first + removed);
                model.insert(model.begin() + first, std::size_t(added), h);
                break;
            }
            // Two steps in three set a single entry to a height in 1/64 steps, up to 999/64.
            default:
                if (count) {
                    const int i = int(random.bounded(count));
                    const double h = random.bounded(1000) / 64.0;
                    heights.set(i, {h, float(h), 1});
                    model[std::size_t(i)] = h;
                }
            }
            QCOMPARE(heights.count(), int(model.size()));
            if (model.empty())
                continue;
            double top = 0;
            // Samples about 50 entries spread over the list.
            for (std::size_t i = 0; i < model.size(); i += 1 + model.size() / 50)
                QCOMPARE(heights.at(int(i)).height, model[i]);
            const int probe = int(random.bounded(int(model.size())));
            for (int i = 0; i < probe; ++i)
                top += model[std::size_t(i)];
            // The top of probe must equal the sum of all the heights before it.
            QCOMPARE(heights.top(probe), top);
            // The middle of an entry's span must map back to that entry; an entry of zero height
            // has no span to hit.
            if (model[std::size_t(probe)] > 0)
                QCOMPARE(heights.indexAt(top + model[std::size_t(probe)] / 2), probe);
            QCOMPARE(heights.maxWidth(), float(*std::max_element(model.begin(), model.end())));
        }
    }

    // Tab stops count from the left margin, whatever the paragraph's indents, as documents place
    // them: where the text after a tab lies (left: its start, right: its end, centre: its middle,
    // decimal: the middle of its comma), in pixels from the left margin, on screen and on paper.
    void tabStopsLineUp_data()
    {
        QTest::addColumn<QByteArray>("paragraph"); // RTF of one paragraph with text "...\tX..."
        QTest::addColumn<QString>("after");        // the text after the last tab
        QTest::addColumn<QString>("where");        // start, end, middle or comma
        QTest::addColumn<double>("x");
        // Positions are in twips from the margin: 1440 twips are one inch, 96 pixels at 96 dpi, so
        // 720 is 48 pixels and 4320 is 288.
        QTest::newRow("left stop") << QByteArray("\\tx1440 a\\tab Text") << u"Text"_qs << u"start"_qs << 96.0;
        QTest::newRow("left stop under an indent")
            << QByteArray("\\li720\\tx1440 a\\tab Text") << u"Text"_qs << u"start"_qs << 96.0;
        // The first line starts at 1440 - 1200 = 240 twips, yet the stop at 720 still counts from
        // the margin: 48 pixels.
        QTest::newRow("left stop in a hanging first line")
            << QByteArray("\\li1440\\fi-1200\\tx720 a\\tab Text") << u"Text"_qs << u"start"_qs << 48.0;
        QTest::newRow("right stop") << QByteArray("\\tqr\\tx4320 a\\tab 12345") << u"12345"_qs << u"end"_qs << 288.0;
        QTest::newRow("right stop with a leader")
            << QByteArray("\\li360\\tqr\\tldot\\tx4320 a\\tab 12345") << u"12345"_qs << u"end"_qs << 288.0;
        QTest::newRow("centre stop") << QByteArray("\\tqc\\tx4320 a\\tab Mitte") << u"Mitte"_qs << u"middle"_qs << 288.0;
        QTest::newRow("decimal stop at the comma")
            << QByteArray("\\tqdec\\tx4320 a\\tab 1234,56") << u"1234,56"_qs << u"comma"_qs << 288.0;
        QTest::newRow("decimal stop at the point without a comma")
            << QByteArray("\\tqdec\\tx4320 a\\tab 3.25") << u"3.25"_qs << u"comma"_qs << 288.0;
        QTest::newRow("the second of two stops")
            << QByteArray("\\tx1440\\tqr\\tx4320 a\\tab b\\tab 99") << u"99"_qs << u"end"_qs << 288.0;
        // The first line starts at 360 twips and the tab reaches the hanging indent at 720: 48
        // pixels.
        QTest::newRow("a list item's text starts at the hanging indent")
            << QByteArray("\\li720\\fi-360 \\bullet\\tab Punkt") << u"Punkt"_qs << u"start"_qs << 48.0;
        // "WWWW" runs past the indent at 720, so the text goes on to the next default stop at 1440
        // twips (\deftab720), which is 96 pixels.
        QTest::newRow("a long mark goes on to the next default stop")
            << QByteArray("\\li720\\fi-360 WWWW\\tab Punkt") << u"Punkt"_qs << u"start"_qs << 96.0;
        // After "a" at 360 twips, the next default stop from the margin is at 720 twips: 48
        // pixels.
        QTest::newRow("default stops from the margin")
            << QByteArray("\\li360 a\\tab b") << u"b"_qs << u"start"_qs << 48.0;
    }
    void tabStopsLineUp()
    {
        QFETCH(QByteArray, paragraph);
        QFETCH(QString, after);
        QFETCH(QString, where);
        QFETCH(double, x);
        // Runs once at screen resolution and once at 1200 dpi, where the 700-pixel page becomes
        // 8750 pixels and each result is divided by 12.5 before the comparison.
        for (const double scale : {1.0, 1200 / 96.0}) {
            auto doc = Document("{\\rtf1\\deftab720\\pard" + paragraph + "\\par}", Wrap::Page, 700, true);
            QImage printer(10, 10, QImage::Format_ARGB32);
            if (scale != 1) {
                printer.setDotsPerMeterX(qRound(1200 / 0.0254));
                printer.setDotsPerMeterY(qRound(1200 / 0.0254));
                doc->documentLayout()->setPaintDevice(&printer);
                doc->setPageSize(QSizeF(700 * scale, -1));
            }
            const QTextBlock block = doc->begin();
            doc->documentLayout()->blockBoundingRect(block); // lays it out
            QTextLayout* layout = block.layout();
            QVERIFY(layout->lineCount() > 0);
            const QString text = block.text();
            const int at = int(text.lastIndexOf(after));
            // The text starts with "a" and a tab, so the text searched for is never at offset 0.
            QVERIFY(at > 0);
            const QTextLine line = layout->lineForTextPosition(at);
            QVERIFY2(line.lineNumber() == 0, "on the first line");
            const double start = line.cursorToX(at), end = line.cursorToX(at + int(after.size()));
            // The first comma or point from the text's start; a decimal stop aligns on either.
            const int comma = int(text.indexOf(QRegularExpression(u"[,.]"_qs), at));
            // The point measured is the text's start, its end, its middle, or the middle of its
            // decimal sign.
            const double got = where == u"start"_qs ? start
                               : where == u"end"_qs ? end
                               : where == u"middle"_qs ? (start + end) / 2
                                                        : (line.cursorToX(comma) + line.cursorToX(comma + 1)) / 2;
            // Qt puts the middle of the decimal sign a little right of the stop (by half a digit less
            // half the sign): within the width of a digit.
            const double tolerance = where == u"comma"_qs ? 3.0 : 1.0;
            QVERIFY2(std::abs(got / scale - x) <= tolerance,
                     qPrintable(QStringLiteral("at %1 dpi: %2, not %3").arg(96 * scale).arg(got / scale).arg(x)));
        }
    }

    // Leaders fill the gap a tab leaves, in the paragraph's text colour; a tab without one leaves it blank.
    void tabLeadersAreDrawn_data()
    {
        QTest::addColumn<QByteArray>("leader");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("none") << QByteArray() << false;
        QTest::newRow("dots") << QByteArray("\\tldot") << true;
        QTest::newRow("hyphens") << QByteArray("\\tlhyph") << true;
        QTest::newRow("underline") << QByteArray("\\tlul") << true;
        QTest::newRow("thick line") << QByteArray("\\tlth") << true;
        QTest::newRow("equals") << QByteArray("\\tleq") << true;
    }
    void tabLeadersAreDrawn()
    {
        QFETCH(QByteArray, leader);
        QFETCH(bool, drawn);
        // A right stop at 4320 twips with the row's leader, on the text "a", a tab and "9".
        auto doc = Document("{\\rtf1\\pard\\tqr" + leader + "\\tx4320 a\\tab 9\\par}", Wrap::Page, 700, true);
        // A cursor of -1 and an empty selection leave only the text and any leader in the drawing.
        const QImage image = Render(*doc, QSize(400, 40), -1, 0, 0);
        const QTextLayout* layout = doc->begin().layout();
        const QTextLine line = layout->lineAt(0);
        // The gap the tab covers runs from after "a" to before "9", inset by 2 pixels on each side
        // so that glyph edges are not counted.
        const double left = layout->position().x() + line.cursorToX(1) + 2;
        const double right = layout->position().x() + line.cursorToX(2) - 2;
        int dark = 0;
        // Counts the dark pixels, those with a gray value below 128, in the gap over the whole
        // 40-pixel height.
        for (int y = 0; y < 40; ++y)
            for (int x = int(left); x < int(right); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        QCOMPARE(dark > 0, drawn);
    }
};

QTEST_MAIN(TestNoteLayout)
#include "tst_notelayout.moc"
