#include "TRichEdit.h"

#include "NoteLayout.h"
#include "PasteGuard.h"
#include "PastedParagraphs.h"
#include "PictureClipboard.h"
#include "PictureHandler.h"
#include "PlainText.h"
#include "RichEditFormat.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "SelectionMimeData.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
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
        // Symbol and Wingdings text is held as its Unicode equivalents, which these faces draw.
        for (const char* face : {"Symbol", "Wingdings"})
            QFont::insertSubstitutions(QString::fromLatin1(face),
                                       {QStringLiteral("DejaVu Sans"), QStringLiteral("OpenSymbol")});
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
        return true;
    }();
    (void)done;
}

// What a picture or style sheet that names anything outside the document gets: an empty picture
// (a null one would make Qt load the name as a file itself), or no text.
QVariant emptyResource(int type)
{
    if (type == QTextDocument::ImageResource) {
        static const QImage empty = [] {
            QImage image(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            return image;
        }();
        return empty;
    }
    return QByteArray("");
}

// A document for reading pasted HTML whose style sheets come from nowhere. (Qt's own loading would
// open any file name: a FIFO hangs it and /dev/zero never ends.)
class SealedDocument : public QTextDocument
{
protected:
    QVariant loadResource(int type, const QUrl&) override { return emptyResource(type); }
};

// Follows the selection instead of copying it for as long as it lives.
struct FollowSelection
{
    int& depth;
    explicit FollowSelection(int& d) : depth(d) { ++depth; }
    ~FollowSelection() { --depth; }
};

// Whether a paragraph of the document may be right-aligned or centred: the format collection holds
// every paragraph format in use (and some no longer used), so this never misses one. Justified lines
// that do not wrap are laid out as left-aligned ones.
bool mayHaveAlignedParagraphs(const QTextDocument& document)
{
    const QList<QTextFormat> formats = document.allFormats();
    return std::any_of(formats.begin(), formats.end(), [](const QTextFormat& format) {
        return format.isBlockFormat() &&
               (format.toBlockFormat().alignment() & (Qt::AlignRight | Qt::AlignHCenter));
    });
}

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent)
{
    installFontSubstitutions();
    setAcceptRichText(true);
    setTabChangesFocus(true);
    installLayout(document());
    SetWordWrap(false);
    SetScrollBars(ssNone);
    // A document handed over whole is met by textChanged; the document's own signal comes before its
    // layout takes in a change, so that new content is laid out once, at its final width.
    connect(this, &QTextEdit::textChanged, this, &TRichEdit::updateNoWrapWidth);
    // The inner text control asks the view to show the caret through a signal of its own.
    for (QObject* child : children()) {
        if (qstrcmp(child->metaObject()->className(), "QWidgetTextControl") == 0 &&
            disconnect(child, SIGNAL(visibilityRequest(QRectF)), this, SLOT(_q_ensureVisible(QRectF))))
            connect(child, SIGNAL(visibilityRequest(QRectF)), this, SLOT(bringIntoView(QRectF)));
    }
}

void TRichEdit::bringIntoView(const QRectF& area)
{
    const QRect rect = area.toRect();
    QScrollBar* across = horizontalScrollBar();
    QScrollBar* down = verticalScrollBar();
    if ((down->isVisible() && down->maximum() < rect.bottom()) ||
        (across->isVisible() && across->maximum() < rect.right()))
        QMetaObject::invokeMethod(this, "_q_adjustScrollbars", Qt::DirectConnection);

    const int width = viewport()->width();
    const bool rtl = isRightToLeft();
    const int left = rtl ? across->maximum() - across->value() : across->value();
    int x = left;
    if (rect.x() < left)
        x = rect.x();
    else if (rect.right() + 1 > left + width)
        x = rect.right() + 1 - width;
    if (x != left)
        across->setValue(rtl ? across->maximum() - x : x);

    const int height = viewport()->height();
    const int top = down->value();
    const int shown = std::min(rect.bottom() + 1, top + height) - std::max(rect.top(), top);
    if (rect.height() > height && shown >= height / 2)
        return; // fills most of the view already
    if (rect.top() < top)
        down->setValue(rect.top());
    else if (rect.bottom() + 1 > top + height)
        down->setValue(rect.bottom() + 1 - height);
}

bool TRichEdit::WordWrap() const
{
    return m_wordWrap;
}

// With word wrap, lines break at the view's width. Without it every line is laid out in a width of its
// own: the view's width, or its natural width where that is wider. So right-aligned and centred
// paragraphs align at the view's right edge, and longer lines start at the left and scroll sideways.
// Qt's layout does exactly this for lines that do not wrap when the page is as wide as the view.
void TRichEdit::SetWordWrap(bool on)
{
    m_wordWrap = on;
    setWordWrapMode(on ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    setLineWrapMode(on ? WidgetWidth : FixedPixelWidth);
    updateNoWrapWidth();
}

// The page width without word wrap. A note without right-aligned or centred paragraphs keeps width 0,
// where each line is as wide as its text: the same layout, but no relayout when the view's width changes.
void TRichEdit::updateNoWrapWidth()
{
    if (m_watched != document()) {
        if (m_watched)
            disconnect(m_watched, nullptr, this, nullptr);
        m_watched = document();
        connect(m_watched, &QTextDocument::contentsChange, this, &TRichEdit::updateNoWrapWidth);
    }
    if (m_wordWrap)
        return;
    int width = lineWrapColumnOrWidth();
    if (width > 0 || mayHaveAlignedParagraphs(*document()))
        width = viewport()->width();
    if (width != lineWrapColumnOrWidth())
        setLineWrapColumnOrWidth(width);
}

void TRichEdit::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    updateNoWrapWidth();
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

void TRichEdit::showDocument(std::unique_ptr<QTextDocument> doc)
{
    doc->setUndoRedoEnabled(true); // with an empty history
    doc->setModified(false);
    installLayout(doc.get());
    const QPointer<QTextDocument> old = document(); // the first one the inner control owns and deletes
    doc->setParent(this);
    setDocument(doc.release());
    delete old.data();
    setTextCursor(QTextCursor(document()));
}

void TRichEdit::installLayout(QTextDocument* doc)
{
    auto* layout = new NoteLayout(doc);
    doc->setDocumentLayout(layout);
    connect(layout, &NoteLayout::scrollShift, this, &TRichEdit::keepView);
}

void TRichEdit::keepView(double dy)
{
    m_keptFraction += dy;
    const int step = int(std::lround(m_keptFraction));
    m_keptFraction -= step;
    if (step == 0)
        return;
    // The text at the new offset is the text shown now: nothing to scroll, only to paint again.
    QScrollBar* bar = verticalScrollBar();
    m_keepingView = true;
    bar->setValue(bar->value() + step);
    m_keepingView = false;
}

void TRichEdit::scrollContentsBy(int dx, int dy)
{
    if (m_keepingView) {
        viewport()->update();
        return;
    }
    QTextEdit::scrollContentsBy(dx, dy);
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
    showDocument(std::move(doc));
}

qint64 TRichEdit::LoadMemory(const QByteArray& bytes)
{
    // Per byte: the bytes, the decoded text and the document's text. Per paragraph: the document's
    // block, its fragment and its height in the layout (bench/bignote measures both).
    constexpr qint64 perByte = 6;
    constexpr qint64 perParagraph = 200;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qint64 paragraphs = 1;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(data + size - p))));
         ++p)
        ++paragraphs;
    // Old Mac text ends lines with a carriage return alone; RTF's paragraphs are \par.
    if (paragraphs == 1)
        paragraphs += bytes.count('\r');
    qint64 pictures = 0;
    if (bytes.trimmed().startsWith("{\\rtf")) {
        paragraphs += bytes.count("\\par");
        pictures = pictureMemory(bytes, PictureCache::instance().budget());
    }
    return perByte * size + perParagraph * paragraphs + pictures;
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
    FollowSelection follow(m_followSelection);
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
    if (event->key() == Qt::Key_Control)
        updateLinkCursor(viewport()->mapFromGlobal(QCursor::pos()), event->modifiers());
    if (!event->text().isEmpty())
        typingFormatAtLinks();
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        return;
    }
    // Copy and cut keep what they copy; other keys only move the selection.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    FollowSelection follow(m_followSelection);
    if (tableKey(event))
        return;
    QTextEdit::keyPressEvent(event);
}

// A press inside the selection may start a drag, whose data must be a copy: a move removes the
// selection before the drop reads it.
void TRichEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        if (const QString href = LinkAt(event->position().toPoint()); !href.isEmpty()) {
            m_linkPressed = true;
            FollowLink(href);
            event->accept();
            return;
        }
    }
    const QTextCursor cursor = textCursor();
    const int at = cursorForPosition(event->position().toPoint()).position();
    m_pressInSelection = event->button() == Qt::LeftButton && cursor.hasSelection() &&
                         at >= cursor.selectionStart() && at <= cursor.selectionEnd();
    QTextEdit::mousePressEvent(event);
}

void TRichEdit::mouseMoveEvent(QMouseEvent* event)
{
    updateLinkCursor(event->position().toPoint(), event->modifiers());
    if (m_linkPressed)
        return;
    if (m_pressInSelection) {
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    FollowSelection follow(m_followSelection);
    QTextEdit::mouseMoveEvent(event);
}

void TRichEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (std::exchange(m_linkPressed, false)) {
        event->accept();
        return;
    }
    m_pressInSelection = false;
    FollowSelection follow(m_followSelection);
    QTextEdit::mouseReleaseEvent(event);
}

void TRichEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    FollowSelection follow(m_followSelection);
    QTextEdit::mouseDoubleClickEvent(event);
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
    auto* layout = qobject_cast<NoteLayout*>(document()->documentLayout());
    if (layout)
        layout->setViewTop(verticalScrollBar()->value());
    if (hasFocus() || !textCursor().hasSelection()) {
        if (layout)
            layout->setViewport(viewport()->rect());
        QTextEdit::paintEvent(event);
        if (layout)
            layout->setViewport(QRectF());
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
    return new SelectionMimeData(textCursor(), m_followSelection > 0 ? SelectionMimeData::Followed
                                                                     : SelectionMimeData::Kept);
}

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const
{
    for (const char* type : rtfMimeTypes)
        if (source->hasFormat(QString::fromLatin1(type)))
            return true;
    return source->hasImage() || source->hasFormat(QStringLiteral("image/png")) ||
           QTextEdit::canInsertFromMimeData(source);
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

    // HTML as Qt reads it, but with style sheets and pictures from nowhere, and tables and lists
    // made into the note's own paragraphs; else plain text.
    QString markup;
    QString plain;
    const QString qtRichText = QStringLiteral("application/x-qrichtext");
    // A picture alone (no HTML that places it): one picture character.
    if (!source->hasHtml() && !source->hasFormat(qtRichText))
        if (const Picture picture = pictureFromMime(source); !picture.isNull()) {
            QTextCursor cursor = textCursor();
            QTextCharFormat base = cursor.charFormat();
            base.clearProperty(QTextFormat::ObjectIndex);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), pictureFormat(picture, base));
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
    bool html = acceptRichText();
    if (html && source->hasFormat(qtRichText)) {
        markup = QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />") +
                 QString::fromUtf8(source->data(qtRichText));
    } else if (html && source->hasHtml()) {
        markup = source->html();
    } else {
        html = false;
        plain = source->text();
        if (plain.isNull())
            return;
    }
    if (html && PasteGuard::tooDeep(markup)) {
        html = false;
        plain = PasteGuard::TextInstead(markup, source);
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    const int from = cursor.selectionStart();
    // Plain text goes in directly: through a fragment it would be built twice.
    if (html) {
        pasteHtml(cursor, markup);
        keepPastedPictures(from, cursor.position(), source);
    } else {
        cursor.insertText(plain);
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TRichEdit::pasteHtml(QTextCursor& cursor, const QString& html)
{
    // Pasted lists are numbered after the note's own.
    int firstList = 1;
    if (html.contains(u"<li", Qt::CaseInsensitive)) {
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
            if (const QVariant item = b.blockFormat().property(ListProperty); item.isValid())
                firstList = std::max(firstList, item.value<ListItem>().list + 1);
    }
    // Columns without a width share the text width (an inch at least, 6.5 inches without wrapping).
    const QTextDocument* doc = document();
    const double width = doc->textWidth() > 0 ? doc->textWidth() - 2 * doc->documentMargin() : 624;
    const int twips = int(std::clamp(width, 96.0, 624.0) * TwipsPerPixel);
    const FlatHtml::Result flat = FlatHtml::flatten(html, twips, firstList);
    SealedDocument read;
    read.setHtml(flat.html);
    cursor.removeSelectedText();
    PastedParagraphs::insert(cursor, read, flat);
}

void TRichEdit::keepPastedPictures(int from, int to, const QMimeData* source)
{
    std::vector<int> pictures;
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() < to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.charFormat().isImageFormat() || !pictureOf(frag.charFormat()).isNull())
                continue;
            for (int p = qMax(from, frag.position()); p < qMin(to, frag.position() + frag.length()); ++p)
                pictures.push_back(p);
        }
    if (pictures.empty())
        return;

    QTextCursor edit(document());
    const Picture clipboardPicture = pictures.size() == 1 ? pictureFromMime(source) : Picture();
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        edit.setPosition(*it);
        edit.setPosition(*it + 1, QTextCursor::KeepAnchor);
        const QTextImageFormat format = edit.charFormat().toImageFormat();
        Picture picture = pictureFromDataAddress(format.name());
        if (picture.isNull())
            picture = clipboardPicture;
        if (picture.isNull())
            edit.removeSelectedText();
        else
            edit.setCharFormat(pictureFormat(picture, format));
    }
}

// The document asks its control before it would open a name as a file itself.
QVariant TRichEdit::loadResource(int type, const QUrl& name)
{
    Q_UNUSED(name);
    return emptyResource(type);
}
