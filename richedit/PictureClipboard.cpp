/*
 * Turns pasted, dropped or addressed data into Picture records, and pictures back into PNG bytes
 * or "data:" addresses. PNG data passes through unchanged, JPEG data keeps its bytes in an
 * address, and any other kind is decoded with PictureCache::decode and written again as PNG.
 * withPictureAddresses uses pictureDataAddress to name every picture of a fragment in a scratch
 * copy.
 */
#include "PictureClipboard.h"

#include "PictureHandler.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>

#include <vector>

namespace {

const QString pngType = QStringLiteral("image/png");

} // namespace

Picture pictureFromMime(const QMimeData* data)
{
    if (!data)
        return {};
    // Raw PNG bytes come first so they stay as they were; when they make no picture, the
    // platform's image below is tried instead.
    if (data->hasFormat(pngType))
        if (Picture p = Picture::fromEncoded(data->data(pngType), PictureKind::Png); !p.isNull())
            return p;
    if (data->hasImage())
        return Picture::fromImage(qvariant_cast<QImage>(data->imageData()));
    return {};
}

Picture pictureFromDataAddress(const QString& address)
{
    static const struct
    {
        QLatin1String prefix;
        PictureKind kind;
    } kinds[] = {{QLatin1String("data:image/png;base64,"), PictureKind::Png},
                 {QLatin1String("data:image/jpeg;base64,"), PictureKind::Jpeg},
                 {QLatin1String("data:image/jpg;base64,"), PictureKind::Jpeg}};
    const QString trimmed = address.trimmed();
    for (const auto& k : kinds) {
        // The prefix match ignores case, and the first prefix that matches decides; no other is
        // tried after it.
        if (!trimmed.startsWith(k.prefix, Qt::CaseInsensitive))
            continue;
        const auto decoded = QByteArray::fromBase64Encoding(trimmed.mid(k.prefix.size()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // Any character outside base64 aborts the decoding, so the address yields a null picture.
        if (!decoded)
            return {};
        return Picture::fromEncoded(*decoded, k.kind);
    }
    return {};
}

QByteArray picturePng(const Picture& picture)
{
    if (picture.kind() == PictureKind::Png)
        return picture.data();
    // An invalid size asks for the data's own pixel size, with no scaling.
    const QImage image = PictureCache::decode(picture, QSize());
    if (image.isNull())
        return {};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? buffer.data() : QByteArray();
}

QString pictureDataAddress(const Picture& picture)
{
    if (picture.kind() == PictureKind::Jpeg)
        return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(picture.data().toBase64());
    const QByteArray png = picturePng(picture);
    if (png.isEmpty())
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QTextDocumentFragment withPictureAddresses(const QTextDocumentFragment& fragment)
{
    QTextDocument copy;
    // The scratch document takes the changes, so the caller's fragment is left as it is.
    QTextCursor(&copy).insertFragment(fragment);
    std::vector<std::pair<int, int>> pictures; // position, length
    for (QTextBlock b = copy.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (!pictureOf(it.fragment().charFormat()).isNull())
                pictures.emplace_back(it.fragment().position(), it.fragment().length());
    // Positions are collected before any format is set, since setting formats while walking could
    // merge or split the fragments being walked.
    for (const auto& [position, length] : pictures) {
        QTextCursor c(&copy);
        c.setPosition(position);
        // Selecting one character makes charFormat report the picture character's own format; the
        // selection then grows to the whole fragment before the named format is set.
        c.setPosition(position + 1, QTextCursor::KeepAnchor);
        QTextImageFormat f = c.charFormat().toImageFormat();
        f.setName(pictureDataAddress(pictureOf(f)));
        c.setPosition(position + length, QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    }
    const bool named = !pictures.empty();
    // With no pictures the fragment itself is returned, not the copy.
    if (!named)
        return fragment;
    QTextCursor all(&copy);
    all.select(QTextCursor::Document);
    return all.selection();
}
