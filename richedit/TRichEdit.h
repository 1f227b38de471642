#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QPainter;
class QTextCharFormat;
class QPaintDevice;
class QTextDocument;
class QUrl;

// The note's editing control. Positions count a paragraph break as one character, the same in every
// operation (text length, selection, format range).
class TRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

    explicit TRichEdit(QWidget* parent = nullptr);
    ~TRichEdit() override;

    // Settings. Changing wrap or scroll bars keeps text, formats and the modified flag.
    bool WordWrap() const;
    void SetWordWrap(bool on);
    TScrollStyle ScrollBars() const;
    void SetScrollBars(TScrollStyle style);
    QFont BaseFont() const;
    void SetBaseFont(const QFont& font);

    // The control's change flag.
    bool Modified() const;
    void SetModified(bool modified);

    // Whole content. LoadRtf returns false, leaving the content as it was, when the bytes are not RTF.
    // After a load the caret is at the start, the content is not modified and there is nothing to
    // undo.
    bool LoadRtf(const QByteArray& bytes);
    void LoadPlainText(const QByteArray& bytes);
    // About the memory that showing bytes as a note takes: the text, its paragraphs and their layout.
    static qint64 LoadMemory(const QByteArray& bytes);
    QByteArray SaveRtf() const;

    // Text length and selection.
    int GetTextLen() const;
    int SelStart() const;
    int SelLength() const;
    void SetSelection(int start, int end); // end -1: to the end of the text
    void SelectAllText();

    // Clipboard and deletion; nothing happens for an empty selection.
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void ClearSelection();

    // Alignment of every paragraph the selection touches, else of the caret's paragraph.
    void SetParaAlignment(Qt::Alignment alignment);

    // Character attributes of the selection, else at the caret for the text typed next.
    void SetSelColor(std::optional<QColor> color); // nullopt: the automatic colour
    void SetSelFaceName(const QString& face);      // cut to 31 characters
    void SetSelCharset(int charset);
    void SetSelStyle(bool bold, bool italic, bool underline, bool strikeOut);
    void SetSelSizeTwentieths(int twentieths);

    // Lays the document out into pageTwips on the target device (once, kept between calls) and draws
    // the part from position start that fits the page, when painter is set. Returns the position after
    // the last character drawn. ReleaseFormatRange drops the kept layout.
    int FormatRange(QPainter* painter, QPaintDevice* target, const QRect& pageTwips, int start);
    void ReleaseFormatRange();

    // Links: Ctrl+click on one opens an http, https or mailto target with the opener (by default the
    // desktop's handler) and moves the caret to the bookmark of a "#name" target; other targets
    // open nothing. The pointing hand shows while Ctrl is held over a link.
    using LinkOpener = std::function<void(const QUrl&)>;
    void SetLinkOpener(LinkOpener opener);
    // The link target at a point of the viewport; empty where there is no link.
    QString LinkAt(const QPoint& point) const;
    // Follows a link's target as Ctrl+click does. Returns whether it was opened or found.
    bool FollowLink(const QString& href);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override; // Tab in a table goes to the next cell
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Copies carry RTF besides HTML and plain text, made when asked for; pasting takes RTF first.
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // Nothing outside the document is loaded: names of pictures and style sheets give nothing.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void updateNoWrapWidth();
    // Typed text joins a link only between two of its characters, as in word processors.
    void typingFormatAtLinks();
    void updateLinkCursor(const QPoint& point, Qt::KeyboardModifiers modifiers);
    // Gives doc the note's own layout, and the view follows it.
    void installLayout(QTextDocument* doc);
    // Keeps the view on the same text when paragraphs above it changed height by dy.
    void keepView(double dy);
    // Scrolls the caret's rectangle into view, as QTextEdit does, except that a caret taller than
    // the view that already fills most of it stays put (Qt shows its top and its bottom in turn, one
    // key each, and a note opened with a big first line showed the blank bottom of that line).
    Q_SLOT void bringIntoView(const QRectF& area);
    std::unique_ptr<QTextDocument> newDocument() const;
    void showDocument(std::unique_ptr<QTextDocument> doc);
    // Applies change to the format of every run in the selection, else to the format typed next.
    void changeCharFormat(const std::function<void(QTextCharFormat&)>& change);

    struct PageLayout;
    struct PageLayoutDeleter
    {
        void operator()(PageLayout* layout) const; // defined beside the page layout
    };
    // The pictures that a paste of HTML put between from and to become pictures of the note: from
    // their "data:" address, or a single one from the clipboard's own picture; the rest are removed.
    void keepPastedPictures(int from, int to, const QMimeData* source);
    // Inserts pasted HTML at cursor as the note's own paragraphs (no Qt tables, lists or frames).
    void pasteHtml(QTextCursor& cursor, const QString& html);
    // Keys in tables (TRichEditTables.cpp): Tab and Shift+Tab to the next or previous cell, Up and Down
    // to the line above or below on screen, Enter a new paragraph in the cell. Returns whether handled.
    bool tableKey(QKeyEvent* event);
    bool moveVertically(bool up, bool select);
    double m_verticalX = 0; // where Up and Down keep the caret, while they move it
    int m_verticalAt = -1;  // the position they moved it to

    std::unique_ptr<PageLayout, PageLayoutDeleter> m_pages;
    // Set while a selection change may hand the selection to the X11 selection: its data then
    // follows the document instead of copying the selection.
    int m_followSelection = 0;
    bool m_pressInSelection = false;
    QPointer<QTextDocument> m_watched; // the document whose changes updateNoWrapWidth follows
    bool m_wordWrap = false;
    bool m_keepingView = false;
    double m_keptFraction = 0; // of a pixel, from earlier shifts
    TScrollStyle m_scrollBars = ssNone;
    QFont m_baseFont;
    LinkOpener m_linkOpener;
    bool m_linkPressed = false;
};
