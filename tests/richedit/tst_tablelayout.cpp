// Tables in the note's own layout: cells side by side at the widths of the file, rows as tall as their
// tallest cell, nested tables inside their cell, borders drawn, hit tests and keys in the right cell.
#include "NoteLayout.h"
#include "RichEditTestSupport.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The note's default font, in pixels; every layout number below is measured with it.
QFont noteFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

// Wraps the body in an RTF header where f0 is Arial at 10 pt and color 1 is red, then lays it out
// with NoteLayout with no document margin, so block coordinates start at 0. It returns null if
// reading fails.
std::unique_ptr<QTextDocument> tableDocument(const QByteArray& body, bool wrap = true)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(noteFont());
    if (!Rtf::Read(
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs20 " +
                body + "}",
            *doc))
        return nullptr;
    // Without wrap, the page width is 0 as well, so the cells must keep their widths from the file
    // by themselves.
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    doc->setDefaultTextOption(option);
    doc->setDocumentMargin(0);
    // The layout is installed after the options and margin are set; setting the page size last
    // lays the document out at its final width.
    doc->setDocumentLayout(new NoteLayout(doc.get()));
    doc->setPageSize(QSizeF(wrap ? 800 : 0, -1));
    return doc;
}

// First paragraph whose text equals the argument, or an invalid block if there is none.
QTextBlock blockWithText(const QTextDocument& doc, const QString& text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text() == text)
            return b;
    return {};
}

// "B.left" of a paragraph's rectangle, "B.top+100", or a number.
double value(const QTextDocument& doc, QString term, bool* ok)
{
    *ok = true;
    if (const qsizetype plus = term.lastIndexOf(u'+'); plus > 0)
        return value(doc, term.left(plus), ok) + term.mid(plus + 1).toDouble();
    bool number = false;
    const double n = term.toDouble(&number);
    // A term is tried as a number first, so "10" and "1.5" never reach the paragraph lookup below.
    if (number)
        return n;
    // Everything before the last dot names the paragraph and the part after it names the side; any
    // side other than left, right or top means bottom.
    const QString text = term.section(u'.', 0, -2), side = term.section(u'.', -1);
    const QTextBlock b = blockWithText(doc, text);
    *ok = b.isValid();
    const QRectF r = doc.documentLayout()->blockBoundingRect(b);
    return side == u"left"_qs    ? r.left()
           : side == u"right"_qs ? r.right()
           : side == u"top"_qs   ? r.top()
                                 : r.bottom();
}

// Gap 150 twips (10 px), cells ending at 1500 and 4500 twips, then "nach" after the row.
const QByteArray twoCells =
    "\\trowd\\trgaph150\\cellx1500\\cellx4500\\pard\\intbl A\\cell B\\cell\\row\\pard nach";

} // namespace

class TestTableLayout : public QObject
{
    Q_OBJECT
private slots:
    void cellsStandWhereTheRowPutsThem_data();
    void cellsStandWhereTheRowPutsThem();
    void aCellGrowsByTyping();
    void hitTestsLandInTheirCell();
    void bordersAndShadingAreDrawn();
    void keysMoveThroughCells();
    void printedRowsStayWhole();
    void outsideTablesLayOut_data();
    void outsideTablesLayOut();
};

// Geometry of the paragraphs, as "X.side op value" with op one of = < > (= within half a pixel).
void TestTableLayout::cellsStandWhereTheRowPutsThem_data()
{
    // Each row's checks compare two terms as understood by value(), after its RTF is laid out with
    // or without wrap.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QStringList>("checks");
    // 15 twips a pixel; a cell's text starts its gap (or padding) after its left edge.
    QTest::newRow("two cells side by side, the next paragraph below the row")
        << twoCells << true
        << QStringList{u"A.left = 10"_qs,  u"B.left = 110"_qs,        u"B.top = A.top"_qs,
                       u"A.right = 90"_qs, u"nach.top = A.bottom"_qs, u"nach.left = 0"_qs};
    QTest::newRow("left edge, padding instead of the gap")
        << QByteArray("\\trowd\\trgaph150\\trleft-"
                      "150\\trpaddl300\\trpaddfl3\\cellx1500\\cellx3000\\pard\\intbl A\\cell "
                      "B\\cell\\row")
        << true << QStringList{u"A.left = 10"_qs, u"B.left = 120"_qs};
    // A 3000-twip (200 px) row on an 800-px page: centred it starts at (800 − 200) / 2 = 300,
    // right-aligned at 600.
    QTest::newRow("centred and right-aligned rows")
        << QByteArray("\\trowd\\trqc\\cellx3000\\pard\\intbl "
                      "A\\cell\\row\\trowd\\trqr\\cellx3000\\pard\\intbl B\\cell\\row")
        << true << QStringList{u"A.left = 300"_qs, u"B.left = 600"_qs, u"B.top = A.bottom"_qs};
    // The first row is as tall as A's three paragraphs. \trrh1500 makes the second row 100 px tall
    // even though C is only one line, so D starts 100 below C.
    QTest::newRow("a row as tall as its tallest cell, or its height")
        << QByteArray("\\trowd\\cellx1500\\cellx3000\\pard\\intbl A\\par A2\\par A3\\cell B\\cell\\row"
                      "\\trowd\\trrh1500\\cellx1500\\pard\\intbl C\\cell\\row\\pard D")
        << true << QStringList{u"C.top = A3.bottom"_qs, u"B.top = A.top"_qs, u"D.top = C.top+100"_qs};
    QTest::newRow("cells aligned at the middle and bottom")
        << QByteArray(
               "\\trowd\\cellx1500\\clvertalc\\cellx3000\\clvertalb\\cellx4500\\pard\\intbl A\\par A2\\par "
               "A3\\cell B\\cell C\\cell\\row")
        << true << QStringList{u"B.top = A2.top"_qs, u"C.top = A3.top"_qs};
    QTest::newRow("merged cells span their columns")
        << QByteArray("\\trowd\\clmgf\\cellx1500\\clmrg\\cellx3000\\cellx4500\\pard\\intbl "
                      "ein Text, der breiter ist als eine Spalte\\cell\\cell C\\cell\\row")
        << true
        << QStringList{u"ein Text, der breiter ist als eine Spalte.right > 100"_qs, u"C.left = 200"_qs};
    QTest::newRow("a nested table inside its cell")
        << QByteArray(
               "\\trowd\\trgaph150\\cellx1500\\cellx6000\\pard\\intbl A\\cell\\pard\\intbl\\itap1 vor\\par"
               "\\pard\\intbl\\itap2 x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd\\trgaph150\\cellx1500"
               "\\cellx3000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 nach innen\\cell\\row")
        << true
        << QStringList{u"vor.left = 110"_qs,       u"x.left = 120"_qs,  u"y.left = 220"_qs,
                       u"x.top = vor.bottom"_qs,   u"y.top = x.top"_qs, u"nach innen.top = x.bottom"_qs,
                       u"nach innen.left = 110"_qs};
    QTest::newRow("without word wrap the cells keep their widths and wrap inside")
        << QByteArray(
               "\\trowd\\cellx1500\\cellx3000\\pard\\intbl ein Text, der breiter ist als eine Spalte\\cell "
               "B\\cell\\row")
        << false
        << QStringList{u"B.left = 100"_qs, u"ein Text, der breiter ist als eine Spalte.right < 101"_qs,
                       u"ein Text, der breiter ist als eine Spalte.bottom > B.bottom"_qs};
}

void TestTableLayout::cellsStandWhereTheRowPutsThem()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, wrap);
    QFETCH(QStringList, checks);
    auto doc = tableDocument(rtf, wrap);
    QVERIFY(doc);
    // The first group is greedy, so the operator matched is the last " = ", " < " or " > " in the
    // check.
    static const QRegularExpression check(u"^(.+) ([=<>]) (.+)$"_qs);
    for (const QString& c : checks) {
        const QRegularExpressionMatch m = check.match(c);
        QVERIFY2(m.hasMatch(), qPrintable(c));
        bool ok1 = false, ok2 = false;
        const double a = value(*doc, m.captured(1), &ok1), b = value(*doc, m.captured(3), &ok2);
        QVERIFY2(ok1 && ok2, qPrintable(c));
        const QString op = m.captured(2);
        // "=" allows a difference below half a pixel, since positions may be fractional.
        const bool holds = op == u"="_qs ? std::abs(a - b) < 0.5 : op == u"<"_qs ? a < b : a > b;
        QVERIFY2(holds, qPrintable(u"%1: %2 against %3"_qs.arg(c).arg(a).arg(b)));
    }
}

// Typing in a cell until it wraps makes the row taller: what follows moves down by as much, the other
// cell stays at the row's top, and the file still holds the same row.
void TestTableLayout::aCellGrowsByTyping()
{
    // The check compares against the positions before the edit, so it proves that layout is
    // recomputed as text is added.
    auto doc = tableDocument(twoCells);
    QVERIFY(doc);
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const double afterBefore = layout->blockBoundingRect(blockWithText(*doc, u"nach"_qs)).top();
    const double rowTop = layout->blockBoundingRect(blockWithText(*doc, u"B"_qs)).top();
    QTextCursor cursor(blockWithText(*doc, u"A"_qs));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(u" und noch viel mehr Text, bis die Zelle umbricht"_qs);
    const QTextBlock a = cursor.block();
    const QRectF grown = layout->blockBoundingRect(a);
    // More than two lines tall proves that the typed text actually wrapped inside its cell.
    QVERIFY(grown.height() > 2 * QFontMetricsF(noteFont()).height());
    QCOMPARE(layout->blockBoundingRect(blockWithText(*doc, u"B"_qs)).top(), rowTop);
    const double afterNow = layout->blockBoundingRect(blockWithText(*doc, u"nach"_qs)).top();
    // A is now the tallest cell, so the row ends at A's bottom, and "nach" starts exactly there.
    QCOMPARE(afterNow, grown.bottom());
    QVERIFY(afterNow > afterBefore);
    // The document height ends exactly at the bottom of "nach", so nothing stays reserved for the
    // row's old height.
    QCOMPARE(layout->documentSize().height(),
             afterNow + layout->blockBoundingRect(blockWithText(*doc, u"nach"_qs)).height());
    // Editing the cell's text leaves the row's structure as it was read.
    QVERIFY(Rtf::Write(*doc).contains("\\cell\r\n\\pard\\intbl B\\cell\\row"));
}

void TestTableLayout::hitTestsLandInTheirCell()
{
    auto doc = tableDocument(
        "\\trowd\\trgaph150\\cellx1500\\cellx4500\\pard\\intbl A\\par A2\\par A3\\cell B\\cell\\row"
        "\\pard nach");
    QVERIFY(doc);
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // Maps a point to the text of the paragraph that holds the hit position, using FuzzyHit so
    // that points beside the text still resolve.
    const auto blockAt = [&](QPointF p) { return doc->findBlock(layout->hitTest(p, Qt::FuzzyHit)).text(); };
    const QRectF a2 = layout->blockBoundingRect(blockWithText(*doc, u"A2"_qs));
    const QRectF b = layout->blockBoundingRect(blockWithText(*doc, u"B"_qs));
    QCOMPARE(blockAt(a2.center()), u"A2"_qs);
    QCOMPARE(blockAt(QPointF(b.left() + 2, b.center().y())), u"B"_qs);
    // Below B's text, still in its cell beside A2, and in the gap between the cells.
    QCOMPARE(blockAt(QPointF(b.left() + 2, a2.center().y())), u"B"_qs);
    QCOMPARE(blockAt(QPointF(b.left() - 3, a2.center().y())), u"B"_qs);
    QCOMPARE(blockAt(QPointF(b.left() - 12, a2.center().y())), u"A2"_qs);
    // Below the row, at the left, the hit falls in the paragraph after the table.
    QCOMPARE(blockAt(QPointF(5, a2.bottom() + 40)), u"nach"_qs);
    QCOMPARE(layout->hitTest(QPointF(b.left() + 1, b.top() + 1), Qt::FuzzyHit),
             blockWithText(*doc, u"B"_qs).position());
}

void TestTableLayout::bordersAndShadingAreDrawn()
{
    auto doc = tableDocument(
        "\\trowd\\trgaph150\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs"
        "\\cellx1500\\clbrdrl\\brdrs\\brdrw30\\brdrcf1\\clcbpat1\\cellx3000\\pard\\intbl A\\cell "
        "B\\cell\\row\\pard nach");
    QVERIFY(doc);
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const QRectF a = layout->blockBoundingRect(blockWithText(*doc, u"A"_qs));
    // 400 × 100 white image; the table lies at the origin, since the document margin is 0.
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QAbstractTextDocumentLayout::PaintContext context;
        // Text is black, so only borders and shading can leave any colour other than black and
        // white.
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
    }
    const int y = int(a.center().y());
    const int top = int(doc->documentMargin());
    QCOMPARE(image.pixelColor(int(doc->documentMargin()), y), QColor(Qt::black)); // A's left edge
    QCOMPARE(image.pixelColor(50, top), QColor(Qt::black));                       // A's top edge
    // y = 0 across B finds its red shading, not a border, because B sets only a left border.
    QCOMPARE(image.pixelColor(150, top), QColor(Qt::red).lighter(100));           // B is shaded, no top edge
    // The edge A and B share is drawn once, in the stronger border: B's red one, 2 pixels wide.
    const int shared = int(doc->documentMargin()) + 100;
    // B's border is 30 twips, which is 2 px, in colour 1 (red); it wins over A's thinner right
    // border, so the column just left of it stays white.
    QCOMPARE(image.pixelColor(shared, y + 4), QColor(Qt::red));
    QCOMPARE(image.pixelColor(shared - 2, y + 4), QColor(Qt::white));
    QCOMPARE(image.pixelColor(60, y + 4), QColor(Qt::white)); // inside A
}

// Tab and Shift+Tab select the next or previous cell's text and wrap into the next row; Up and
// Down follow screen lines. Outside a table, Tab moves the focus on.
void TestTableLayout::keysMoveThroughCells()
{
    // As in a note's window, another widget could take the focus.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    // Owned by window through its parent; the line edit placed before it gives Tab somewhere to
    // go.
    TRichEdit& edit = *new TRichEdit(&window);
    layout->addWidget(other);
    layout->addWidget(&edit);
    edit.SetBaseFont(noteFont());
    QVERIFY(edit.LoadRtf(
        "{\\rtf1 vor\\par\\trowd\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl A\\cell Bb\\cell C\\cell\\row"
        "\\trowd\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl D\\cell E\\cell F\\cell\\row\\pard nach}"));
    window.resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit.setFocus();
    // at() gives a paragraph's start position; put() moves the editor's caret there without
    // selecting anything.
    const auto at = [&](const QString& text) { return blockWithText(*edit.document(), text).position(); };
    const auto put = [&](int position) {
        QTextCursor c = edit.textCursor();
        c.setPosition(position);
        edit.setTextCursor(c);
    };
    const auto blockOfCaret = [&] { return edit.textCursor().block().text(); };

    put(at(u"A"_qs));
    QTest::keyClick(&edit, Qt::Key_Tab);
    // Tab selects the whole text of the next cell rather than inserting a tab.
    QCOMPARE(edit.textCursor().selectedText(), u"Bb"_qs);
    QTest::keyClick(&edit, Qt::Key_Tab);
    QTest::keyClick(&edit, Qt::Key_Tab);
    QCOMPARE(edit.textCursor().selectedText(), u"D"_qs); // on into the next row
    QTest::keyClick(&edit, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(edit.textCursor().selectedText(), u"C"_qs);
    put(at(u"F"_qs));
    // In the very last cell Tab does nothing: no selection, and the caret stays in F.
    QTest::keyClick(&edit, Qt::Key_Tab); // the last cell: the caret stays
    QCOMPARE(blockOfCaret(), u"F"_qs);
    QVERIFY(!edit.textCursor().hasSelection());

    // Up and Down go by the lines on screen: from B to E below it, not to C after it.
    put(at(u"Bb"_qs) + 1);
    QTest::keyClick(&edit, Qt::Key_Down);
    QCOMPARE(blockOfCaret(), u"E"_qs);
    QTest::keyClick(&edit, Qt::Key_Down);
    QCOMPARE(blockOfCaret(), u"nach"_qs);
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_Up);
    QCOMPARE(blockOfCaret(), u"Bb"_qs);
    QTest::keyClick(&edit, Qt::Key_Up);
    QCOMPARE(blockOfCaret(), u"vor"_qs);

    // Outside a table Tab moves the focus on, as it did; Enter in a cell adds a paragraph to the cell,
    // not a cell.
    put(at(u"vor"_qs));
    QTest::keyClick(&edit, Qt::Key_Tab);
    // Tab outside a table moves the focus to the line edit and leaves the text unchanged.
    QVERIFY(other->hasFocus());
    QVERIFY(blockWithText(*edit.document(), u"vor"_qs).isValid());
    edit.setFocus();
    put(at(u"E"_qs) + 1);
    // Return in E adds a paragraph within the same cell, so the row keeps three cells and the file
    // keeps six boundaries over its two rows.
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, u"zwei"_qs);
    const QByteArray rtf = Rtf::Write(*edit.document());
    QVERIFY2(rtf.contains("\\pard\\intbl E\\par\r\n\\pard\\intbl zwei\\cell\r\n\\pard\\intbl F\\cell\\row"),
             rtf.constData());
    QCOMPARE(rtf.count("\\cellx"), 6);
}

// A page ends before a row or after it, never inside it; the rows' borders are printed.
void TestTableLayout::printedRowsStayWhole()
{
    // 40 identical rows, each with a three-line left cell and a bottom border, followed by a
    // closing paragraph.
    TRichEdit edit;
    edit.SetBaseFont(noteFont());
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < 40; ++i)
        rtf += "\\trowd\\clbrdrb\\brdrs\\cellx2000\\cellx4000\\pard\\intbl eins\\par zwei\\par drei\\cell "
               "rechts\\cell\\row";
    QVERIFY(edit.LoadRtf(rtf + "\\pard nach}"));
    QImage page(800, 1200, QImage::Format_RGB32);
    // 11811 dots per metre is about 300 dpi, so the page is measured at printer resolution.
    page.setDotsPerMeterX(11'811); // 300 dpi
    page.setDotsPerMeterY(11'811);
    // A page of 4000 × 3000 twips.
    const QRect pageTwips(0, 0, 4000, 3000); // a little more than 8 rows a page
    std::vector<int> rowStarts;
    // Positions where a row begins, taken from each row's first paragraph "eins", sorted in
    // document order.
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        if (b.text() == u"eins"_qs)
            rowStarts.push_back(b.position());
    int pages = 0;
    // FormatRange returns the position where the next page must start; every page has to move
    // forward, otherwise the loop would never end.
    for (int start = 0, end = 0; start < edit.GetTextLen(); start = end, ++pages) {
        page.fill(Qt::white);
        QPainter painter(&page);
        end = edit.FormatRange(&painter, &page, pageTwips, start);
        QVERIFY(end > start);
        // The first row start at or after the page end must be the page end itself, unless no row
        // begins after it or the page reaches the end of the text.
        const auto next = std::lower_bound(rowStarts.begin(), rowStarts.end(), end);
        QVERIFY2(next == rowStarts.end() || *next == end || end >= edit.GetTextLen(),
                 qPrintable(QString::number(end)));
        painter.end();
        if (pages == 0) {
            // A row's bottom border crosses the page at the cells' left edge.
            int dark = 0;
            // Counts dark pixels in column 2, where each row's bottom border crosses the cells'
            // left edge; eight or more means borders were printed on page one.
            for (int y = 0; y < page.height(); ++y)
                dark += qGray(page.pixel(2, y)) < 128;
            QVERIFY(dark >= 8);
        }
    }
    // 40 rows at a little more than 8 per page need at least five pages.
    QVERIFY(pages >= 5);
    edit.ReleaseFormatRange();
}

// Files of other programs with tables: every paragraph of a table is laid out inside the document,
// the point at its centre hits it, and a save keeps the rows.
void TestTableLayout::outsideTablesLayOut_data()
{
    QTest::addColumn<QString>("file");
    // Collects every .rtf file under both folders, recursively, that contains \trowd; each is
    // named by its path relative to its folder.
    for (const QString& folder : {QStringLiteral(CORPUS_DIR), QStringLiteral(FIXTURES_DIR)}) {
        QDirIterator it(folder, {u"*.rtf"_qs}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("\\trowd"))
                QTest::newRow(qPrintable(file.mid(folder.size() + 1))) << file;
        }
    }
}

void TestTableLayout::outsideTablesLayOut()
{
    QFETCH(QString, file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    QTextDocument doc;
    doc.setDefaultFont(noteFont());
    QVERIFY(Rtf::Read(rtf, doc));
    // A page width of 600 and layoutAll() lay out the whole document before any rectangle is
    // queried.
    auto* layout = new NoteLayout(&doc);
    doc.setDocumentLayout(layout);
    doc.setPageSize(QSizeF(600, -1));
    layout->layoutAll();
    const QSizeF size = layout->documentSize();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Only non-empty paragraphs inside a table are checked; tableDepth 0 means outside any
        // table.
        if (tableDepth(b.blockFormat()) == 0 || b.text().isEmpty())
            continue;
        const QRectF r = layout->blockBoundingRect(b);
        QVERIFY2(r.isValid() && r.bottom() <= size.height() + 0.5, qPrintable(b.text()));
        // One pixel inside the left edge, halfway down the first line: the hit must fall within
        // the paragraph, its separator included.
        const QPointF centre(r.left() + 1, r.top() + b.layout()->lineAt(0).height() / 2);
        const int hit = layout->hitTest(centre, Qt::FuzzyHit);
        QVERIFY2(hit >= b.position() && hit < b.position() + b.length(), qPrintable(b.text()));
    }
    const QByteArray saved = Rtf::Write(doc);
    // Counts \row and \nestrow as whole control words; \b stops a longer word that begins with
    // them from counting.
    static const QRegularExpression row(u"\\\\(nest)?row\\b"_qs);
    // The save must have exactly as many rows and nested rows as the source file.
    QCOMPARE(QString::fromLatin1(saved).count(row), QString::fromLatin1(rtf).count(row));
}

QTEST_MAIN(TestTableLayout)
#include "tst_tablelayout.moc"
