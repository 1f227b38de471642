// Links in the note: following them on Ctrl+click, the pointing hand, and typing at their ends.
#include "FieldFormat.h"
#include "RichEditFormat.h"
#include "TRichEdit.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// The format of the character at a position (a paragraph end has none of its own).
QTextCharFormat characterFormat(const QTextBlock& block, int position)
{
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(position))
            return it.fragment().charFormat();
    return {};
}

// What makes a character part of a link or field: the innermost field's id, else the link target.
QString linkKey(const QTextCharFormat& format)
{
    const QList<Field> fields = fieldsOf(format);
    if (!fields.isEmpty())
        return QString::number(fields.last().id);
    return format.isAnchor() ? format.anchorHref() : QString();
}

} // namespace

void TRichEdit::SetLinkOpener(LinkOpener opener)
{
    m_linkOpener = std::move(opener);
}

QString TRichEdit::LinkAt(const QPoint& point) const
{
    return anchorAt(point);
}

bool TRichEdit::FollowLink(const QString& href)
{
    if (href.startsWith(QLatin1Char('#'))) {
        // The bookmark is kept as a piece of RTF on the character after its start.
        const QString mark = QLatin1String("{\\*\\bkmkstart ") + asciiRtf(href.mid(1)) + QLatin1Char('}');
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (!it.fragment().charFormat().stringProperty(KeptRtfProperty).contains(mark))
                    continue;
                QTextCursor c(document());
                c.setPosition(it.fragment().position());
                setTextCursor(c);
                ensureCursorVisible();
                return true;
            }
            if (b.blockFormat().stringProperty(KeptRtfProperty).contains(mark)) {
                QTextCursor c(b);
                c.movePosition(QTextCursor::EndOfBlock);
                setTextCursor(c);
                ensureCursorVisible();
                return true;
            }
        }
        return false;
    }
    if (!opensExternally(href))
        return false;
    const QUrl url(href.trimmed());
    if (m_linkOpener)
        m_linkOpener(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void TRichEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control)
        updateLinkCursor(viewport()->mapFromGlobal(QCursor::pos()), event->modifiers());
    QTextEdit::keyReleaseEvent(event);
}

void TRichEdit::updateLinkCursor(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    const bool hand =
        (modifiers & Qt::ControlModifier) && viewport()->rect().contains(point) && !LinkAt(point).isEmpty();
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

// Text typed at a link's start or end is no part of it: it takes the format of the text before the
// link in the paragraph, or the link's own without the link when the paragraph starts with it.
void TRichEdit::typingFormatAtLinks()
{
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return;
    const QTextBlock block = cursor.block();
    const int pos = cursor.position();
    const int start = block.position(), end = start + block.length() - 1;
    const QTextCharFormat before = pos > start ? characterFormat(block, pos - 1) : QTextCharFormat();
    const QTextCharFormat after = pos < end ? characterFormat(block, pos) : QTextCharFormat();
    const QString beforeKey = linkKey(before), afterKey = linkKey(after);
    const QTextCharFormat& typed = pos > start ? before : after; // what Qt gives typed text
    const QString key = pos > start ? beforeKey : afterKey;
    if (key.isEmpty() || beforeKey == afterKey)
        return;
    // The last run before the caret that is no part of the link is the one before the link.
    QTextCharFormat format = typed;
    for (auto it = block.begin(); !it.atEnd() && it.fragment().position() < pos; ++it)
        if (const QTextCharFormat f = it.fragment().charFormat(); linkKey(f) != key)
            format = f;
    if (!linkKey(format).isEmpty())
        clearFields(format); // the link starts its paragraph, or links follow each other
    setCurrentCharFormat(format);
}
