// Keys in tables: Tab and Shift+Tab move between cells, Up and Down follow the lines on screen, Enter
// adds a paragraph to the cell.
#include "RichEditFormat.h"
#include "TRichEdit.h"
#include "TableFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

int depthOf(const QTextBlock& b)
{
    return b.isValid() ? tableDepth(b.blockFormat()) : 0;
}

bool endsCell(const QTextBlock& b, int depth)
{
    return depthOf(b) == depth && cellEndOf(b.blockFormat()) != NoCellEnd;
}

struct Cell
{
    QTextBlock first, last;
};

// The cell at depth that block stands in: its paragraphs, nested tables included.
Cell cellOf(const QTextBlock& block, int depth)
{
    Cell cell{block, block};
    while (!endsCell(cell.last, depth) && depthOf(cell.last.next()) >= depth)
        cell.last = cell.last.next();
    for (QTextBlock b = cell.first.previous(); depthOf(b) >= depth && !endsCell(b, depth); b = b.previous())
        cell.first = b;
    return cell;
}

// The line of position, as (block number, line number).
std::pair<int, int> lineOf(const QTextDocument& doc, int position)
{
    const QTextBlock block = doc.findBlock(position);
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout ? layout->lineForTextPosition(position - block.position()) : QTextLine();
    return {block.blockNumber(), line.isValid() ? line.lineNumber() : 0};
}

} // namespace

// Tab and Shift+Tab move the focus on, except in a table, where they move between cells.
bool TRichEdit::focusNextPrevChild(bool next)
{
    if (!isReadOnly() && depthOf(textCursor().block()) > 0)
        return false; // the key goes to keyPressEvent
    return QTextEdit::focusNextPrevChild(next);
}

bool TRichEdit::tableKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int depth = depthOf(block);
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        m_verticalAt = -1;
    if (isReadOnly() && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;

    if ((key == Qt::Key_Tab && modifiers == Qt::NoModifier) || (key == Qt::Key_Backtab) ||
        (key == Qt::Key_Tab && modifiers == Qt::ShiftModifier)) {
        if (depth == 0)
            return false;
        const bool back = key == Qt::Key_Backtab || modifiers == Qt::ShiftModifier;
        const Cell here = cellOf(block, depth);
        const QTextBlock beyond = back ? here.first.previous() : here.last.next();
        if (depthOf(beyond) < depth)
            return true; // the first or last cell of its table: the caret stays
        const Cell to = cellOf(beyond, depth);
        cursor.setPosition(to.first.position());
        cursor.setPosition(to.last.position() + to.last.length() - 1, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        return true;
    }

    if ((key == Qt::Key_Up || key == Qt::Key_Down) &&
        (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        const bool up = key == Qt::Key_Up;
        const QTextBlock neighbour = up ? block.previous() : block.next();
        if (depth == 0 && depthOf(neighbour) == 0)
            return false;
        return moveVertically(up, modifiers == Qt::ShiftModifier);
    }

    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier && depth > 0 &&
        cellEndOf(block.blockFormat()) != NoCellEnd) {
        // A new paragraph in the cell: the paragraph before it no longer ends the cell.
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        cursor.insertBlock();
        QTextCursor before(cursor.block().previous());
        QTextBlockFormat format = before.blockFormat();
        format.clearProperty(CellEndProperty);
        before.setBlockFormat(format);
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        return true;
    }
    return false;
}

// To the line above or below on screen, at the caret's place across: from a cell into the cell above
// or below, out of the table, into it. False when there is no line there.
bool TRichEdit::moveVertically(bool up, bool select)
{
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    QTextCursor cursor = textCursor();
    const int position = cursor.position();
    const QTextBlock block = cursor.block();
    const QRectF box = layout->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return false;
    const double caretX = box.left() + line.cursorToX(position - block.position());
    if (m_verticalAt != position)
        m_verticalX = caretX;
    const double x = m_verticalX;
    const std::pair<int, int> here = lineOf(*document(), position);
    double y = up ? box.top() + line.y() - 1 : box.top() + line.y() + line.height() + 1;
    const double end = layout->documentSize().height();
    for (int step = 0; step < 256 && y >= 0 && y <= end; ++step) {
        const int to = layout->hitTest(QPointF(x, y), Qt::FuzzyHit);
        if (to >= 0 && lineOf(*document(), to) != here) {
            cursor.setPosition(to, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            setTextCursor(cursor);
            ensureCursorVisible();
            m_verticalAt = to;
            return true;
        }
        y += up ? -4 : 4;
    }
    // The first or last line: as the control moves there, to the start or end.
    cursor.movePosition(up ? QTextCursor::Start : QTextCursor::End,
                        select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    m_verticalAt = -1;
    return true;
}
