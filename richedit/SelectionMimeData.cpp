/*
 * Offers a text cursor's selection as clipboard data, making each format only when a program asks
 * for it. The constructor records the document, range, default font and first paragraph's format.
 * A Kept object copies the fragment at once, while a Followed one watches the document and stops
 * offering anything after its first change. retrieveData checks availability and the offered list,
 * then takes bytes from this object's cache or from produce, which builds the fragment lazily and
 * dispatches on the MIME type. Followed objects also share bytes through a per-document cache
 * keyed by range and font and emptied at every document change.
 */
#include "SelectionMimeData.h"

#include "PictureClipboard.h"
#include "RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>

namespace {

const QString textType = QStringLiteral("text/plain");
const QString htmlType = QStringLiteral("text/html");
const QString markdownType = QStringLiteral("text/markdown");
const QString odfType = QStringLiteral("application/vnd.oasis.opendocument.text");
const QString rtfType = QStringLiteral("text/rtf");
const QString pngType = QStringLiteral("image/png");
const QString imageType = QStringLiteral("application/x-qt-image");

// Built once per process. ODF is listed only when Qt's document writer supports it, and RTF always
// comes last.
const QStringList& offeredFormats()
{
    static const QStringList formats = [] {
        QStringList list{textType, htmlType, markdownType};
        if (QTextDocumentWriter::supportedDocumentFormats().contains("ODF"))
            list << odfType;
        list << rtfType;
        return list;
    }();
    return formats;
}

// What was made of one range of a document, kept until the document's next change. The X11 selection
// takes a new data object at every selection change, and programs that watch it (clipboard managers)
// ask each one again: a range made once is not made again for them. One range per document.
class ProducedForDocument : public QObject
{
public:
    // The cache is a child of the document and is found again through a dynamic property, so it is
    // deleted with the document; the first call for a document creates it.
    static ProducedForDocument& Of(QTextDocument* document)
    {
        static const char* const name = "tolvaneProducedSelection";
        if (auto* kept = document->property(name).value<QObject*>())
            return *static_cast<ProducedForDocument*>(kept);
        auto* produced = new ProducedForDocument(document);
        document->setProperty(name, QVariant::fromValue<QObject*>(produced));
        return *produced;
    }

    // The formats made of start..end in the default font, emptied first when another range is asked for.
    QHash<QString, QByteArray>& Range(int start, int end, const QFont& font)
    {
        // Bytes made for another range or font no longer apply: bytes made for 3..10 are dropped
        // when 3..11 is asked for.
        if (start != m_start || end != m_end || font != m_font) {
            m_data.clear();
            m_start = start;
            m_end = end;
            m_font = font;
        }
        return m_data;
    }

private:
    explicit ProducedForDocument(QTextDocument* document) : QObject(document)
    {
        // Any edit empties the cache; -1..-1 matches no real selection, so the next Range call
        // starts afresh.
        connect(document, &QTextDocument::contentsChange, this, [this] {
            m_data.clear();
            m_start = m_end = -1;
        });
    }
    int m_start = -1;
    int m_end = -1;
    QFont m_font;
    QHash<QString, QByteArray> m_data;
};

} // namespace

SelectionMimeData::SelectionMimeData(const QTextCursor& selection, Mode mode)
    : m_mode(mode), m_document(selection.document()), m_start(selection.selectionStart()),
      m_end(selection.selectionEnd()),
      m_font(selection.document() ? selection.document()->defaultFont() : QFont()),
      m_firstBlock(selection.document() ? selection.document()->findBlock(m_start).blockFormat()
                                        : QTextBlockFormat())
{
    // Without a document or a selected character there is no fragment and the object counts as
    // changed, so it offers no formats.
    if (!m_document || m_start == m_end) {
        m_changed = true;
        return;
    }
    // A picture selected alone is offered as a picture, too.
    if (m_end - m_start == 1) {
        QTextCursor one(m_document);
        one.setPosition(m_end);
        m_picture = pictureOf(one.charFormat());
    }
    if (mode == Kept) {
        m_fragment = selection.selection();
        return;
    }
    // Only the first change matters, so the connection drops itself once it has marked the object.
    m_watch = connect(m_document, &QTextDocument::contentsChange, this, [this](int, int, int) {
        m_changed = true;
        disconnect(m_watch);
    });
}

SelectionMimeData::~SelectionMimeData() = default;

bool SelectionMimeData::available() const
{
    // A kept fragment outlives its document; a followed selection needs a live, unchanged
    // document.
    return m_fragment || (!m_changed && m_document);
}

QStringList SelectionMimeData::formats() const
{
    if (!available())
        return {};
    if (m_picture.isNull())
        return offeredFormats();
    // Picture formats are listed before the text formats.
    return QStringList{pngType, imageType} + offeredFormats();
}

bool SelectionMimeData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QStringList SelectionMimeData::producedFormats() const
{
    QStringList list = m_produced.keys();
    list.sort();
    return list;
}

const QTextDocumentFragment& SelectionMimeData::fragment() const
{
    // Built from the document as it is at the first request, then reused for every later format.
    if (!m_fragment) {
        QTextCursor cursor(m_document);
        cursor.setPosition(m_start);
        cursor.setPosition(m_end, QTextCursor::KeepAnchor);
        m_fragment = cursor.selection();
    }
    return *m_fragment;
}

QByteArray SelectionMimeData::produce(const QString& mimeType) const
{
    if (mimeType == textType)
        return fragment().toPlainText().toUtf8();
    if (mimeType == htmlType)
        return withPictureAddresses(fragment()).toHtml().toUtf8();
    if (mimeType == pngType)
        return picturePng(m_picture);
    if (mimeType == markdownType)
        return fragment().toMarkdown().toUtf8();
    if (mimeType == odfType) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QTextDocumentWriter writer(&buffer, "ODF");
        writer.write(withPictureAddresses(fragment()));
        return buffer.data();
    }
    // By now only RTF is left: retrieveData accepts offered types only and answers the Qt image
    // type itself.
    return Rtf::writeFragment(fragment(), m_font, m_firstBlock);
}

QVariant SelectionMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    Q_UNUSED(type);
    if (!available() || !formats().contains(mimeType))
        return QVariant();
    // Decoded from the PNG bytes, which are cached under the PNG type.
    if (mimeType == imageType)
        return QImage::fromData(retrieveData(pngType, QMetaType()).toByteArray(), "png");
    auto it = m_produced.constFind(mimeType);
    if (it == m_produced.constEnd()) {
        if (m_mode == Kept || !m_document) {
            it = m_produced.insert(mimeType, produce(mimeType));
        } else {
            // A followed selection reads the document as it is now: what another object of the same
            // range made since its last change is the same.
            QHash<QString, QByteArray>& shared =
                ProducedForDocument::Of(m_document).Range(m_start, m_end, m_font);
            auto made = shared.constFind(mimeType);
            if (made == shared.constEnd())
                made = shared.insert(mimeType, produce(mimeType));
            // Copied into this object's own cache, so a later document change that empties the
            // shared cache does not take these bytes from this object.
            it = m_produced.insert(mimeType, *made);
        }
    }
    return *it;
}
