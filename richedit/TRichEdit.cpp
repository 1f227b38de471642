#include "TRichEdit.h"

#include "PlainText.h"
#include "RichEditFormat.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Clipboard spellings of RTF, the first one ours.
const char* const rtfMimeTypes[] = {"text/rtf", "application/rtf", "text/richtext"};

// Windows faces that notes name, mapped to faces that Debian ships. The names stay in the documents.
void installFontSubstitutions()
{
    static const bool done = [] {
        const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
        for (const char* face :
             {"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Tahoma", "Verdana", "Calibri"})
            QFont::insertSubstitutions(QString::fromLatin1(face), sans);
        QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                                   {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
        return true;
    }();
    (void)done;
}

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent)
{
    installFontSubstitutions();
    setAcceptRichText(true);
    setTabChangesFocus(true);
    SetWordWrap(false);
    SetScrollBars(ssNone);
}

bool TRichEdit::WordWrap() const
{
    return m_wordWrap;
}

void TRichEdit::SetWordWrap(bool on)
{
    m_wordWrap = on;
    setLineWrapMode(on ? WidgetWidth : NoWrap);
}

TRichEdit::TScrollStyle TRichEdit::ScrollBars() const
{
    return m_scrollBars;
}

void TRichEdit::SetScrollBars(TScrollStyle style)
{
    m_scrollBars = style;
    const bool h = style == ssHorizontal || style == ssBoth;
    const bool v = style == ssVertical || style == ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QFont TRichEdit::BaseFont() const
{
    return m_baseFont;
}

void TRichEdit::SetBaseFont(const QFont& font)
{
    m_baseFont = font;
    setFont(font);
    document()->setDefaultFont(font);
}

bool TRichEdit::Modified() const
{
    return document()->isModified();
}
void TRichEdit::SetModified(bool modified)
{
    document()->setModified(modified);
}

// New content is built in a document of its own that no view lays out yet, then handed to the view
// at once: the view lays out a whole new document lazily, a screen at a time, while a document filled
// under a live view is laid out in full, and ever slower as the paragraphs grow in number.
std::unique_ptr<QTextDocument> TRichEdit::newDocument() const
{
    const QTextDocument* shown = document();
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(shown->defaultFont());
    doc->setDocumentMargin(shown->documentMargin());
    doc->setUseDesignMetrics(shown->useDesignMetrics());
    doc->setDefaultTextOption(shown->defaultTextOption());
    return doc;
}

void TRichEdit::showDocument(std::unique_ptr<QTextDocument> doc, bool lineBreaks)
{
    if (UnwrappedHeight(*doc, lineBreaks) > MaxContentHeight)
        throw std::length_error("content taller than the layout can place");
    doc->setUndoRedoEnabled(true); // with an empty history
    doc->setModified(false);
    const QPointer<QTextDocument> old = document(); // the first one the inner control owns and deletes
    doc->setParent(this);
    setDocument(doc.release());
    delete old.data();
    setTextCursor(QTextCursor(document()));
}

bool TRichEdit::LoadRtf(const QByteArray& bytes)
{
    std::unique_ptr<QTextDocument> doc = newDocument();
    if (!Rtf::Read(bytes, *doc))
        return false;
    showDocument(std::move(doc));
    return true;
}

void TRichEdit::LoadPlainText(const QByteArray& bytes)
{
    std::unique_ptr<QTextDocument> doc = newDocument();
    const QString text = PlainText::Decode(bytes);
    QTextCursor(doc.get()).insertText(text, QTextCharFormat());
    showDocument(std::move(doc), text.contains(QChar::LineSeparator));
}

qreal TRichEdit::UnwrappedHeight(const QTextDocument& doc, bool lineBreaks)
{
    // Line height by character format; a line is as tall as the tallest format in its paragraph.
    QHash<int, qreal> heights;
    const auto lineHeight = [&](const QTextFormat& format, int index) {
        auto it = heights.constFind(index);
        if (it == heights.cend()) {
            const QFont font = format.toCharFormat().font().resolve(doc.defaultFont());
            it = heights.insert(index, std::ceil(QFontMetricsF(font).lineSpacing()));
        }
        return *it;
    };
    qreal height = 2 * doc.documentMargin();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        qreal line = lineHeight(b.charFormat(), b.charFormatIndex());
        int lines = 1;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            line = qMax(line, lineHeight(frag.charFormat(), frag.charFormatIndex()));
            if (lineBreaks)
                lines += int(frag.text().count(QChar::LineSeparator));
        }
        const QTextBlockFormat format = b.blockFormat();
        height += line * lines + format.topMargin() + format.bottomMargin();
    }
    return height;
}

QByteArray TRichEdit::SaveRtf() const
{
    return Rtf::Write(*document());
}

int TRichEdit::GetTextLen() const
{
    return document()->characterCount() - 1;
}
int TRichEdit::SelStart() const
{
    return textCursor().selectionStart();
}
int TRichEdit::SelLength() const
{
    return textCursor().selectionEnd() - textCursor().selectionStart();
}

void TRichEdit::SetSelection(int start, int end)
{
    const int length = GetTextLen();
    start = qBound(0, start, length);
    end = end < 0 ? length : qBound(0, end, length);
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TRichEdit::SelectAllText()
{
    selectAll();
}
void TRichEdit::CutToClipboard()
{
    cut();
}
void TRichEdit::CopyToClipboard()
{
    copy();
}
void TRichEdit::PasteFromClipboard()
{
    paste();
}

void TRichEdit::ClearSelection()
{
    QTextCursor c = textCursor();
    if (c.hasSelection())
        c.removeSelectedText();
}

void TRichEdit::SetParaAlignment(Qt::Alignment alignment)
{
    QTextBlockFormat f;
    f.setAlignment(alignment);
    textCursor().mergeBlockFormat(f); // every block the selection touches
}

void TRichEdit::changeCharFormat(const std::function<void(QTextCharFormat&)>& change)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat f = cursor.charFormat();
        change(f);
        setCurrentCharFormat(f);
        return;
    }
    // Each run keeps its other attributes, so the selection is changed run by run.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    struct Piece
    {
        int from, to;
        QTextCharFormat format;
    };
    std::vector<Piece> pieces;
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int from = qMax(start, frag.position());
            const int to = qMin(end, frag.position() + frag.length());
            if (from < to)
                pieces.push_back({from, to, frag.charFormat()});
        }
    }
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (Piece& p : pieces) {
        change(p.format);
        edit.setPosition(p.from);
        edit.setPosition(p.to, QTextCursor::KeepAnchor);
        edit.setCharFormat(p.format);
    }
    edit.endEditBlock();
}

void TRichEdit::SetSelColor(std::optional<QColor> color)
{
    changeCharFormat([&color](QTextCharFormat& f) {
        if (color)
            f.setForeground(*color);
        else
            f.clearForeground();
    });
}

void TRichEdit::SetSelFaceName(const QString& face)
{
    const QString name = face.left(MaxFaceNameLength);
    changeCharFormat([&name](QTextCharFormat& f) { f.setFontFamilies(QStringList{name}); });
}

void TRichEdit::SetSelCharset(int charset)
{
    changeCharFormat([charset](QTextCharFormat& f) { f.setProperty(CharsetProperty, charset); });
}

void TRichEdit::SetSelStyle(bool bold, bool italic, bool underline, bool strikeOut)
{
    changeCharFormat([=](QTextCharFormat& f) {
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(italic);
        f.setFontUnderline(underline);
        f.setFontStrikeOut(strikeOut);
    });
}

void TRichEdit::SetSelSizeTwentieths(int twentieths)
{
    if (twentieths <= 0)
        return;
    changeCharFormat([twentieths](QTextCharFormat& f) { f.setFontPointSize(twentieths / 20.0); });
}

void TRichEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TRichEdit::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    viewport()->update();
}

void TRichEdit::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    viewport()->update();
}

// Without the focus the document is drawn without its selection.
void TRichEdit::paintEvent(QPaintEvent* event)
{
    if (hasFocus() || !textCursor().hasSelection()) {
        QTextEdit::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect rect = event->rect().translated(offset);
    painter.translate(-offset);
    painter.setClipRect(rect);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = rect;
    context.palette = palette();
    context.cursorPosition = -1;
    document()->documentLayout()->draw(&painter, context);
}

QMimeData* TRichEdit::createMimeDataFromSelection() const
{
    // Qt's own mime data answers only for its own formats, so its data is copied over.
    const std::unique_ptr<QMimeData> own(QTextEdit::createMimeDataFromSelection());
    auto* data = new QMimeData;
    for (const QString& format : own->formats())
        data->setData(format, own->data(format));
    QTextDocument selection;
    selection.setDefaultFont(document()->defaultFont());
    QTextCursor(&selection).insertFragment(textCursor().selection());
    data->setData(QString::fromLatin1(rtfMimeTypes[0]), Rtf::Write(selection));
    return data;
}

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const
{
    for (const char* type : rtfMimeTypes)
        if (source->hasFormat(QString::fromLatin1(type)))
            return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void TRichEdit::insertFromMimeData(const QMimeData* source)
{
    for (const char* type : rtfMimeTypes) {
        const QString mime = QString::fromLatin1(type);
        if (!source->hasFormat(mime))
            continue;
        QTextDocument pasted;
        pasted.setDefaultFont(document()->defaultFont());
        if (Rtf::Read(source->data(mime), pasted)) {
            QTextCursor cursor = textCursor();
            cursor.insertFragment(QTextDocumentFragment(&pasted));
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
    }
    QTextEdit::insertFromMimeData(source);
}
