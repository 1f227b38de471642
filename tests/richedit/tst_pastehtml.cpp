// Pasted HTML tables, lists, frames and rulers become the note's own paragraphs: cells carry their rows
// and cell ends, list items their list, mark and hanging indent; no Qt table, list, frame or ruler is
// left, and the note keeps its own layout. What big pastes cost is measured by bench/paste.
#include "ListFormat.h"
#include "NoteLayout.h"
#include "RichEditTestSupport.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TRichEdit.h"
#include "TableFormat.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QtTest>

namespace {

QString repeated(const QString& part, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// A paragraph as one line: its text (tabs as "→"), then its rows' cell bounds in twips, outermost
// first ("^" a cell that starts a vertical merge, "v" one that continues it), where it ends a cell or
// row, and its list item with the margins in pixels.
QString describe(const QTextBlock& b)
{
    QString line = b.text().replace(u'\t', u'→');
    const QTextBlockFormat f = b.blockFormat();
    if (f.hasProperty(TableProperty)) {
        QStringList rows;
        for (const TableRow& row : f.property(TableProperty).value<TableNesting>()) {
            QStringList cells;
            for (const TableCell& cell : row.cells)
                cells << QString::number(cell.bound) + (cell.vertical == CellMerge::First       ? u"^"_qs
                                                        : cell.vertical == CellMerge::Continued ? u"v"_qs
                                                                                                : QString());
            rows << cells.join(u' ');
        }
        line += u" [%1]"_qs.arg(rows.join(u" / "_qs));
    }
    if (f.hasProperty(CellEndProperty))
        line += f.intProperty(CellEndProperty) == RowEnds ? u" row"_qs : u" cell"_qs;
    if (f.hasProperty(ListProperty)) {
        const ListItem item = f.property(ListProperty).value<ListItem>();
        line += u" {%1/%2 %3 %4}"_qs.arg(item.list).arg(item.level).arg(f.leftMargin()).arg(f.textIndent());
    }
    return line;
}

// Whatever Qt's reader would make of it, the document holds only paragraphs of its root frame.
void verifyOnlyParagraphs(const QTextDocument& doc)
{
    QVERIFY(doc.rootFrame()->childFrames().isEmpty());
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QVERIFY2(!b.textList(), qPrintable(b.text()));
        QVERIFY(!b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
        QVERIFY(!b.blockFormat().hasProperty(QTextFormat::ObjectIndex));
    }
}

} // namespace

class TestPasteHtml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TableNesting>();
        qRegisterMetaType<ListItem>();
    }

    void pasted_data()
    {
        QTest::addColumn<QString>("before"); // the note, the cursor at '|'
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("widths in pixels and percent, the rest shares the table's width")
            << u"|"_qs
            << u"<table width=600><tr><td width=100>a</td><td width='50%'>b</td><td> c </td></tr></table>"_qs
            << QStringList{u"a [1500 6000 9000] cell"_qs, u"b [1500 6000 9000] cell"_qs,
                           u"c [1500 6000 9000] row"_qs};
        QTest::newRow("columns from <col>, rows without their end tags")
            << u"|"_qs << u"<table><col width=50><col width=80><tr><td>a<td>b<tr><td>c<td>d</table>"_qs
            << QStringList{u"a [750 1950] cell"_qs, u"b [750 1950] row"_qs, u"c [750 1950] cell"_qs,
                           u"d [750 1950] row"_qs};
        QTest::newRow("colspan widens a cell, rowspan merges downwards")
            << u"|"_qs << u"<table width=300><tr><td rowspan=2>a<td colspan=2>b<tr><td>c<td>d</table>"_qs
            << QStringList{u"a [1500^ 4500] cell"_qs, u"b [1500^ 4500] row"_qs, u" [1500v 3000 4500] cell"_qs,
                           u"c [1500v 3000 4500] cell"_qs, u"d [1500v 3000 4500] row"_qs};
        QTest::newRow("a row wider than 63 cells goes on in a row of its own")
            << u"|"_qs << u"<table><tr>"_qs + repeated(u"<td>"_qs, 63) + u"<td>a<td>b</table>"_qs << []() {
                   QStringList rows(62, u" [%1] cell"_qs);
                   rows << u" [%1] row"_qs << u"a [%2] cell"_qs << u"b [%2] row"_qs;
                   QStringList bounds;
                   for (int i = 1; i <= 63; ++i)
                       bounds << QString::number(i * 148); // 9360 twips shared by 63 columns
                   for (QString& row : rows)
                       row.replace(u"%1"_qs, bounds.join(u' ')).replace(u"%2"_qs, u"148 296"_qs);
                   return rows;
               }();
        QTest::newRow("a nested table shares its cell's width; its cell ends after it")
            << u"|"_qs << u"<table width=300><tr><td>x<table><tr><td>y<td>z</table></td><td>w</table>"_qs
            << QStringList{u"x [2250 4500]"_qs, u"y [2250 4500 / 1050 2100] cell"_qs,
                           u"z [2250 4500 / 1050 2100] row"_qs, u" [2250 4500] cell"_qs,
                           u"w [2250 4500] row"_qs};
        QTest::newRow("tables deeper than four are the text of their cell")
            << u"|"_qs
            << u"<table width=600><tr><td>"_qs + repeated(u"<table><tr><td>"_qs, 3) +
                   u"<table><tr><td>p<td><b>q</b><tr><td>r</table>"_qs + repeated(u"</table>"_qs, 4)
            << QStringList{u"p→q [9000 / 8850 / 8700 / 8550]"_qs, u"r [9000 / 8850 / 8700 / 8550] row"_qs,
                           u" [9000 / 8850 / 8700] row"_qs, u" [9000 / 8850] row"_qs, u" [9000] row"_qs};
        QTest::newRow("cells with paragraphs and empty cells")
            << u"|"_qs
            << u"<table width=200><tr><td><p>a</p><p>b</p></td><td></td></tr></table><p>danach</p>"_qs
            << QStringList{u"a [1500 3000]"_qs, u"b [1500 3000] cell"_qs, u" [1500 3000] row"_qs,
                           u"danach"_qs};
        QTest::newRow("a table pasted within a line stands apart from it")
            << u"vor|nach"_qs << u"<table width=100><tr><td>1<td>2</table>"_qs
            << QStringList{u"vor"_qs, u"1 [750 1500] cell"_qs, u"2 [750 1500] row"_qs, u"nach"_qs};
        QTest::newRow("bullets by level, numbers with start and value")
            << u"|"_qs
            << u"<ul><li>a<ul><li>b</ul><li>c</ul><ol start=3><li>d<li value=7>e<li>f</ol>"
               "<ol type=a><li>g</ol><ol style='list-style-type:upper-roman'><li>h</li></ol>"_qs
            << QStringList{u"•→a {1/0 24 -24}"_qs,  u"◦→b {1/1 48 -24}"_qs,  u"•→c {1/0 24 -24}"_qs,
                           u"3.→d {2/0 24 -24}"_qs, u"7.→e {2/0 24 -24}"_qs, u"8.→f {2/0 24 -24}"_qs,
                           u"a.→g {3/0 24 -24}"_qs, u"I.→h {4/0 24 -24}"_qs};
        QTest::newRow("a list item's later paragraphs keep its indent")
            << u"|"_qs << u"<ol><li><p>eins</p><p>mehr</p></li><li></li></ol><p>aus</p>"_qs
            << QStringList{u"1.→eins {1/0 24 -24}"_qs, u"mehr"_qs, u"2.→ {1/0 24 -24}"_qs, u"aus"_qs};
        QTest::newRow("a list in a cell")
            << u"|"_qs << u"<table width=100><tr><td><ul><li>x<li>y</ul></td></tr></table>"_qs
            << QStringList{u"•→x [1500] {1/0 24 -24}"_qs, u"•→y [1500] row {1/0 24 -24}"_qs};
        QTest::newRow("a frame is its paragraphs")
            << u"|"_qs
            << u"<p>vor</p><div style='float: right; border: 2px solid red; width: 100px'>im Rahmen</div>"
               "<p>nach</p>"_qs
            << QStringList{u"vor"_qs, u"im Rahmen"_qs, u"nach"_qs};
        QTest::newRow("a ruler is a centred line")
            << u"|"_qs << u"<p>oben</p><hr><p>unten</p>"_qs
            << QStringList{u"oben"_qs, QString(20, QChar(0x2500)), u"unten"_qs};
        QTest::newRow("only the marked fragment of a page")
            << u"|"_qs
            << u"<html><body><p>Seite</p><!--StartFragment--><table><tr><td>kopiert</table><!--EndFragment-->"
               "<p>Rest</p></body></html>"_qs
            << QStringList{u"kopiert [9360] row"_qs};
        QTest::newRow("markers spelled in the page are text")
            << u"|"_qs << u"<p>&#xE001;7&#57344;\uE002x</p>"_qs << QStringList{u"\uFFFD7\uFFFD\uFFFDx"_qs};
    }
    void pasted()
    {
        QFETCH(QString, before);
        QFETCH(QString, html);
        QFETCH(QStringList, paragraphs);
        TRichEdit edit;
        edit.setPlainText(QString(before).remove(u'|'));
        QTextCursor cursor(edit.document());
        cursor.setPosition(int(before.indexOf(u'|')));
        edit.setTextCursor(cursor);
        auto* data = new QMimeData;
        data->setHtml(html);
        QVERIFY(pasteIntoShownEdit(edit, data));
        QTextDocument& doc = *edit.document();
        verifyOnlyParagraphs(doc);
        QVERIFY(qobject_cast<NoteLayout*>(doc.documentLayout()));
        QStringList got;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            got << describe(b);
        QCOMPARE(got, paragraphs);

        // Marks are marked, the text after them is not.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const int markEnd =
                b.blockFormat().hasProperty(ListProperty) ? int(b.text().indexOf(u'\t')) + 1 : 0;
            for (int i = 0; i < b.length() - 1; ++i)
                QCOMPARE(formatAt(doc, b.position() + i).boolProperty(ListMarkProperty), i < markEnd);
        }

        // Saved, nothing is lost: text, alignment and indents (the hanging indent of list items) read
        // back the same. One undo takes the paste back.
        QTextDocument read;
        QVERIFY(Rtf::Read(Rtf::Write(doc), read));
        // A note that ends in a table row reads back with a paragraph after it: RTF ends no document
        // inside a row, and readers (LibreOffice too) start a paragraph after the last \row.
        const bool endsInRow = tableDepth(doc.lastBlock().blockFormat()) > 0;
        QCOMPARE(documentText(read), documentText(doc) + (endsInRow ? u"\n"_qs : QString()));
        for (QTextBlock a = doc.begin(), b = read.begin(); a.isValid() && b.isValid();
             a = a.next(), b = b.next())
            QCOMPARE(describeBlock(b.blockFormat()), describeBlock(a.blockFormat()));
        doc.undo();
        QCOMPARE(edit.toPlainText(), QString(before).remove(u'|'));
    }

    // Qt's own rich text (from another Qt program) goes the same way.
    void qtRichText()
    {
        TRichEdit edit;
        auto* data = new QMimeData;
        data->setData(u"application/x-qrichtext"_qs, "<table><tr><td>a</td></tr></table><ul><li>b</li></ul>");
        QVERIFY(pasteIntoShownEdit(edit, data));
        verifyOnlyParagraphs(*edit.document());
        QCOMPARE(edit.document()->firstBlock().blockFormat().intProperty(CellEndProperty), int(RowEnds));
        QVERIFY(edit.document()->lastBlock().blockFormat().hasProperty(ListProperty));
    }
};

QTEST_MAIN(TestPasteHtml)
#include "tst_pastehtml.moc"
