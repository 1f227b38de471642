#pragma once

#include "RichEditFormat.h"
#include "TRichEdit.h"
#include "TableFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QMimeData>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

// Puts data on the clipboard and pastes it into edit, shown at 300 × 200, which then lays out and
// draws whatever was pasted. False when the window was not shown.
inline bool pasteIntoShownEdit(TRichEdit& edit, QMimeData* data)
{
    QApplication::clipboard()->setMimeData(data);
    edit.resize(300, 200);
    edit.show();
    if (!QTest::qWaitForWindowExposed(&edit))
        return false;
    edit.PasteFromClipboard();
    edit.document()->documentLayout()->documentSize();
    edit.viewport()->grab();
    return true;
}

// The text of a document, paragraphs joined by '\n', without Qt's plain-text conversions.
inline QString documentText(const QTextDocument& doc)
{
    QStringList paragraphs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        paragraphs << b.text();
    return paragraphs.join(QLatin1Char('\n'));
}

// The effective character attributes of a format, as one comparable string.
inline QString describeFormat(const QTextCharFormat& f, const QFont& base)
{
    return describeCharFormat(f, base);
}

// The format of the character at a position (the fragment that holds it).
inline QTextCharFormat formatAt(const QTextDocument& doc, int position)
{
    const QTextBlock b = doc.findBlock(position);
    for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(position))
            return it.fragment().charFormat();
    return b.charFormat();
}

inline QString describeBlock(const QTextBlockFormat& f)
{
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    const char* align = (a & Qt::AlignRight)     ? "right"
                        : (a & Qt::AlignHCenter) ? "center"
                        : (a & Qt::AlignJustify) ? "justify"
                                                 : "left";
    return QStringLiteral("%1 li=%2 ri=%3 fi=%4")
        .arg(QLatin1String(align))
        .arg(qRound(f.leftMargin() * TwipsPerPixel))
        .arg(qRound(f.rightMargin() * TwipsPerPixel))
        .arg(qRound(f.textIndent() * TwipsPerPixel));
}

// A paragraph with its table rows, outermost first, and what it ends: "A [1000 2500] 1", "x [] 0";
// full: the rows' whole definitions, else their cells' boundaries only.
inline QString describeTableParagraph(const QTextBlock& b, bool full = false)
{
    QStringList rows;
    for (const TableRow& row : tableNesting(b.blockFormat())) {
        if (full) {
            rows << describeTableRow(row);
            continue;
        }
        QStringList bounds;
        for (const TableCell& cell : row.cells)
            bounds << QString::number(cell.bound);
        rows << bounds.join(QLatin1Char(' '));
    }
    return QStringLiteral("%1 [%2] %3")
        .arg(b.text(), rows.join(QLatin1String(" / ")))
        .arg(b.blockFormat().intProperty(CellEndProperty));
}
