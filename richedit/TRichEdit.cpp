// Placeholder implementation; the real control and its RTF codec replace it.
#include "TRichEdit.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

struct TRichEdit::PageLayout {};

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setTabChangesFocus(true);
    SetWordWrap(false);
    SetScrollBars(ssNone);
}

TRichEdit::~TRichEdit() = default;

bool TRichEdit::WordWrap() const { return m_wordWrap; }
void TRichEdit::SetWordWrap(bool on)
{
    m_wordWrap = on;
    setLineWrapMode(on ? WidgetWidth : NoWrap);
}
TRichEdit::TScrollStyle TRichEdit::ScrollBars() const { return m_scrollBars; }
void TRichEdit::SetScrollBars(TScrollStyle style)
{
    m_scrollBars = style;
    const bool h = style == ssHorizontal || style == ssBoth;
    const bool v = style == ssVertical || style == ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
QFont TRichEdit::BaseFont() const { return m_baseFont; }
void TRichEdit::SetBaseFont(const QFont& font)
{
    m_baseFont = font;
    document()->setDefaultFont(font);
}
bool TRichEdit::Modified() const { return document()->isModified(); }
void TRichEdit::SetModified(bool modified) { document()->setModified(modified); }
bool TRichEdit::LoadRtf(const QByteArray& bytes)
{
    if (!bytes.trimmed().startsWith("{\\rtf"))
        return false;
    setPlainText(QString::fromLatin1(bytes));
    return true;
}
void TRichEdit::LoadPlainText(const QByteArray& bytes) { setPlainText(QString::fromUtf8(bytes)); }
QByteArray TRichEdit::SaveRtf() const { return "{\\rtf1 " + toPlainText().toUtf8() + "}"; }
int TRichEdit::GetTextLen() const { return document()->characterCount() - 1; }
int TRichEdit::SelStart() const { return textCursor().selectionStart(); }
int TRichEdit::SelLength() const { return textCursor().selectionEnd() - textCursor().selectionStart(); }
void TRichEdit::SetSelection(int start, int end)
{
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(end < 0 ? GetTextLen() : end, QTextCursor::KeepAnchor);
    setTextCursor(c);
}
void TRichEdit::SelectAllText() { selectAll(); }
void TRichEdit::CutToClipboard() { cut(); }
void TRichEdit::CopyToClipboard() { copy(); }
void TRichEdit::PasteFromClipboard() { paste(); }
void TRichEdit::ClearSelection() { textCursor().removeSelectedText(); }
void TRichEdit::SetParaAlignment(Qt::Alignment alignment) { setAlignment(alignment); }
void TRichEdit::SetSelColor(std::optional<QColor>) {}
void TRichEdit::SetSelFaceName(const QString&) {}
void TRichEdit::SetSelCharset(int) {}
void TRichEdit::SetSelStyle(bool, bool, bool, bool) {}
void TRichEdit::SetSelSizeTwentieths(int) {}
int TRichEdit::FormatRange(QPainter*, QPaintDevice*, const QRect&, int) { return GetTextLen(); }
void TRichEdit::ReleaseFormatRange() {}
void TRichEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        return;
    }
    QTextEdit::keyPressEvent(event);
}
