// Where the control puts its lines without word wrap: right-aligned and centred paragraphs at the
// view's right edge and in its middle, longer lines from the left edge on, scrolling sideways.
#include "TRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

enum class Place { Left, Centre, Right };

// The first line of a paragraph, in viewport coordinates.
QRectF lineRect(const TRichEdit& edit, int paragraph)
{
    const QTextBlock block = edit.document()->findBlockByNumber(paragraph);
    const QPointF origin = edit.document()->documentLayout()->blockBoundingRect(block).topLeft();
    return block.layout()->lineAt(0).naturalTextRect().translated(origin).translated(
        -edit.horizontalScrollBar()->value(), -edit.verticalScrollBar()->value());
}

// Checks that the line sits where place says in a view of the control's width, within a pixel.
void verifyPlace(const TRichEdit& edit, int paragraph, Place place)
{
    const QRectF line = lineRect(edit, paragraph);
    const qreal margin = edit.document()->documentMargin();
    const qreal view = edit.viewport()->width();
    const QString where = QStringLiteral("paragraph %1: line from %2 to %3 in a view %4 wide")
                              .arg(paragraph)
                              .arg(line.left())
                              .arg(line.right())
                              .arg(view);
    switch (place) {
    case Place::Left:
        QVERIFY2(qAbs(line.left() - margin) <= 1, qPrintable(where));
        break;
    case Place::Centre:
        QVERIFY2(qAbs(line.center().x() - view / 2) <= 1, qPrintable(where));
        break;
    case Place::Right:
        QVERIFY2(qAbs(line.right() - (view - margin)) <= 1, qPrintable(where));
        break;
    }
}

QString longLine()
{
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("Wort%1").arg(i);
    return words.join(u' ');
}

} // namespace

class TestRichEditLayout : public QObject
{
    Q_OBJECT

private slots:
    void alignedParagraphsWithoutWordWrap_data()
    {
        QTest::addColumn<QByteArray>("rtf"); // empty: typed after the alignment command
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("place");
        QTest::newRow("right-aligned by the command, then typed")
            << QByteArray() << int(Qt::AlignRight) << int(Place::Right);
        QTest::newRow("centred by the command, then typed")
            << QByteArray() << int(Qt::AlignHCenter) << int(Place::Centre);
        QTest::newRow("left-aligned stays at the left")
            << QByteArray() << int(Qt::AlignLeft) << int(Place::Left);
        QTest::newRow("a file's centred heading")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\qc Titel\\par\\ql Text}") << 0
            << int(Place::Centre);
        QTest::newRow("a file's right-aligned date")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\qr 1. Mai\\par\\ql Text}") << 0
            << int(Place::Right);
    }
    void alignedParagraphsWithoutWordWrap()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(int, alignment);
        QFETCH(int, place);
        TRichEdit edit;
        edit.SetScrollBars(TRichEdit::ssBoth);
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QVERIFY(!edit.WordWrap());
        if (rtf.isEmpty()) {
            edit.setFocus();
            edit.SetParaAlignment(Qt::Alignment(alignment));
            QTest::keyClicks(&edit, QStringLiteral("Kurz"));
        } else {
            QVERIFY(edit.LoadRtf(rtf));
        }
        verifyPlace(edit, 0, Place(place));

        // The place follows the view's width, also after word wrap was switched on and off again.
        edit.resize(600, 200);
        QTRY_COMPARE(edit.viewport()->width() > 500, true);
        verifyPlace(edit, 0, Place(place));
        edit.SetWordWrap(true);
        verifyPlace(edit, 0, Place(place));
        edit.SetWordWrap(false);
        edit.resize(300, 200);
        QTRY_COMPARE(edit.viewport()->width() < 300, true);
        verifyPlace(edit, 0, Place(place));

        // A vertical scroll bar that appears narrows the view; the place follows.
        const int wide = edit.viewport()->width();
        QTextCursor end(edit.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString(40, u'\n'));
        QTRY_VERIFY(edit.verticalScrollBar()->isVisible());
        QVERIFY(edit.viewport()->width() < wide);
        verifyPlace(edit, 0, Place(place));
    }

    // A line longer than the view starts at its left edge whatever its alignment, and the view scrolls
    // to its end; a short paragraph of the same note still aligns at the view's edge, not the line's.
    void longerLinesRunOnAndScroll_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::newRow("right-aligned") << int(Qt::AlignRight);
        QTest::newRow("centred") << int(Qt::AlignHCenter);
        QTest::newRow("left-aligned") << int(Qt::AlignLeft);
    }
    void longerLinesRunOnAndScroll()
    {
        QFETCH(int, alignment);
        TRichEdit edit;
        edit.SetScrollBars(TRichEdit::ssBoth);
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setPlainText(longLine() + QStringLiteral("\nkurz"));
        edit.SelectAllText();
        edit.SetParaAlignment(Qt::Alignment(alignment));
        edit.SetSelection(0, 0);

        verifyPlace(edit, 0, Place::Left);
        verifyPlace(edit, 1,
                    alignment == Qt::AlignRight     ? Place::Right
                    : alignment == Qt::AlignHCenter ? Place::Centre
                                                    : Place::Left);
        const QRectF line = lineRect(edit, 0);
        QVERIFY(line.width() > 2 * edit.viewport()->width());
        QScrollBar* bar = edit.horizontalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        bar->setValue(bar->maximum());
        const QRectF scrolled = lineRect(edit, 0);
        QVERIFY2(scrolled.right() <= edit.viewport()->width() &&
                     scrolled.right() > edit.viewport()->width() - 20,
                 qPrintable(QStringLiteral("end of the line at %1").arg(scrolled.right())));

        // The caret at the end of the long line is scrolled into view.
        bar->setValue(0);
        edit.SetSelection(longLine().size(), longLine().size());
        edit.ensureCursorVisible();
        QVERIFY(bar->value() > 0);
        QVERIFY(edit.viewport()->rect().contains(edit.cursorRect().center()));
    }

    // A document handed to the control whole keeps its paragraphs' places.
    void aDocumentSetWholeIsAligned()
    {
        TRichEdit edit;
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        auto* document = new QTextDocument(&edit);
        QTextCursor cursor(document);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.insertText(QStringLiteral("Mitte"));
        cursor.mergeBlockFormat(centred);
        edit.setDocument(document);
        verifyPlace(edit, 0, Place::Centre);
    }
};

QTEST_MAIN(TestRichEditLayout)
#include "tst_richeditlayout.moc"
