// Pasted HTML that nests too deeply for Qt's reader (thousands of nested elements) is pasted as its
// text; everything a page really holds is pasted as HTML, tables nested deeper than the note shows as
// the text of their cell. What such pastes cost is measured by bench/paste.

#include "PasteGuard.h"
#include "RichEditTestSupport.h"
#include "TRichEdit.h"
#include "TableFormat.h"

#include <QApplication>
#include <QClipboard>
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
QString nestedTables(int depth)
{
    return repeated(u"<table><tr><td>"_qs, depth) + u"innen"_qs + repeated(u"</td></tr></table>"_qs, depth);
}
QString nested(const QString& name, int depth)
{
    return repeated(u"<%1>"_qs.arg(name), depth) + u"innen"_qs + repeated(u"</%1>"_qs.arg(name), depth);
}
// The most rows a paragraph stands in.
int tableDepth(const QTextDocument& doc)
{
    int depth = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        depth = std::max(depth, int(b.blockFormat().property(TableProperty).value<TableNesting>().size()));
    return depth;
}

} // namespace

class TestPasteGuard : public QObject
{
    Q_OBJECT

private slots:
    void hostilePastes_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("asText");
        QTest::addColumn<int>("depth"); // of the tables in the note after the paste
        QTest::newRow("3 nested tables") << nestedTables(3) << false << 3;
        QTest::newRow("8 nested tables, as a page may have") << nestedTables(8) << false << 4;
        QTest::newRow("30 nested tables, 1 KB") << nestedTables(30) << false << 4;
        QTest::newRow("70 nested tables, past the elements' limit") << nestedTables(70) << true << 0;
        QTest::newRow("200 nested divs") << nested(u"div"_qs, 200) << false << 0;
        QTest::newRow("201 nested spans") << nested(u"span"_qs, 201) << true << 0;
        QTest::newRow("100,000 nested divs") << nested(u"div"_qs, 100000) << true << 0;
        QTest::newRow("100,000 unclosed bold tags") << repeated(u"<b>x"_qs, 100000) << true << 0;
        QTest::newRow("tables side by side are no nesting")
            << repeated(u"<table><tr><td>a<td>b</table>"_qs, 300) << false << 1;
        QTest::newRow("unclosed list items and cells end at the next")
            << u"<ul>"_qs + repeated(u"<li>x"_qs, 500) + u"</ul><table>"_qs +
                   repeated(u"<tr><td>a<td>b"_qs, 300) + u"</table>"_qs
            << false << 1;
        QTest::newRow("20,000 list items in two lists")
            << u"<ol>"_qs + repeated(u"<li>x"_qs, 10000) + u"</ol><ul>"_qs + repeated(u"<li>y</li>"_qs, 10000)
            << false << 0;
        QTest::newRow("50,000 cells in one row")
            << u"<table><tr>"_qs + repeated(u"<td>x"_qs, 50000) + u"</table>"_qs << false << 1;
        QTest::newRow("50,000 open <dt> and stray end tags in a cell")
            << u"<table><tr><td>"_qs + repeated(u"<dt>x"_qs, 50000) + repeated(u"</b>"_qs, 50000) << false
            << 1;
        QTest::newRow("1,000 cells spanning 65,534 rows above 20,000 empty rows")
            << u"<table><tr>"_qs + repeated(u"<td rowspan=65534>a"_qs, 1000) + repeated(u"<tr>"_qs, 20000)
            << false << 1;
        QTest::newRow("tags in comments and quotes do not count")
            << u"<!-- "_qs + nestedTables(30) + u" --><p title=\"<table><table>\">innen</p>"_qs << false << 0;
        QTest::newRow("nested tables in Qt's own format") << nestedTables(12) << false << 4;
        // Rows whose start tags are lost: Qt would make a table of each, inside the last cell of the
        // one before (18 deep here, 15 s of layout; 1 KB); a browser, and the paste, see cells, and
        // tables outside cells side by side.
        QTest::newRow("rows without their start tags, 3 tables")
            << repeated(u"<table>"_qs + repeated(u"tr><td>Befehl</td><td>Wirkung</td></tr>>"_qs, 6), 3)
            << false << 1;
        QTest::newRow("one table, its rows without start tags")
            << u"<table>"_qs + repeated(u"tr><td>Befehl</td><td>Wirkung</td></tr>>"_qs, 8) << false << 1;
    }
    void hostilePastes()
    {
        QFETCH(QString, html);
        QFETCH(bool, asText);
        QFETCH(int, depth);
        QCOMPARE(PasteGuard::tooDeep(html), asText);

        auto* data = new QMimeData;
        if (QByteArray(QTest::currentDataTag()).contains("Qt's own"))
            data->setData(u"application/x-qrichtext"_qs, html.toUtf8());
        else
            data->setHtml(html);
        data->setText(u"Klartext"_qs);
        TRichEdit edit;
        QVERIFY(pasteIntoShownEdit(edit, data));
        QVERIFY(edit.document()->rootFrame()->childFrames().isEmpty());
        QCOMPARE(tableDepth(*edit.document()), depth);
        if (asText)
            QCOMPARE(edit.toPlainText(), u"Klartext"_qs); // the source's own text
    }

    // Without a text of the source's, the HTML's own text is pasted.
    void textOfHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("blocks on lines, space collapsed")
            << u"<html><head><title>T</title><style>p{}</style></head><body><p>eins\n  zwei</p><div>drei</div></body>"_qs
            << u"eins zwei\ndrei"_qs;
        QTest::newRow("cells by tabs")
            << u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"_qs << u"\ta\tb\n\tc"_qs;
        QTest::newRow("references decoded")
            << u"a &amp; b &lt;c&gt; &#252;&#x20AC;&auml; &unbekannt;"_qs << u"a & b <c> ü€ä &unbekannt;"_qs;
        QTest::newRow("scripts left out, stray < kept")
            << u"1 < 2<script>var a = '</p>';</script> ok"_qs << u"1 < 2 ok"_qs;
        QTest::newRow("preformatted kept") << u"<pre>a\n  b</pre>"_qs << u"a\n  b"_qs;
        QTest::newRow("100,000 nested divs") << nested(u"div"_qs, 100000) << u"innen"_qs;
    }
    void textOfHtml()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(PasteGuard::HtmlText(html), text);
        if (PasteGuard::tooDeep(html)) {
            QMimeData data;
            data.setHtml(html);
            QCOMPARE(PasteGuard::TextInstead(html, &data), text);
        }
    }
};

QTEST_MAIN(TestPasteGuard)
#include "tst_pasteguard.moc"
