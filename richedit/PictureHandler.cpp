/*
 * Sizes and draws the image objects of a document layout. intrinsicSize takes a picture's size
 * from its record or format without decoding, scaled to the paint device. drawObject asks
 * PictureCache for an image decoded at the device size of its rectangle and draws the framed box
 * when it gets a null one. The cache keeps images least recently used first, evicting from the
 * front while over its byte budget or entry count, and keeps failed decodes so they are not tried
 * again. Only PNG, JPEG, DIB and device-bitmap data decode; every other kind gives a null image.
 */
#include "PictureHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextImageFormat>

#include <algorithm>
#include <cmath>
#include <cstring>

QByteArray pictureBmpFile(const QByteArray& dib); // Picture.cpp

namespace {

// Pictures shown at 96 dpi are drawn at the paint device's resolution (a printer's, when printing).
double deviceScale(QTextDocument* doc)
{
    const QPaintDevice* device =
        doc && doc->documentLayout() ? doc->documentLayout()->paintDevice() : nullptr;
    // A 600 dpi printer gives 6.25, so a picture 96 pixels wide covers 600 device pixels; with no
    // device the scale is 1.
    return device ? device->logicalDpiY() / 96.0 : 1.0;
}

QImage readEncoded(const QByteArray& bytes, const char* format, const QSize& size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Orientation tags in the data are not applied, so the image keeps the size its header states.
    reader.setAutoTransform(false);
    // The header's size decides before anything is allocated: a decompression bomb claims its size.
    const QSize own = reader.size();
    if (!own.isValid() || own.isEmpty() || qint64(own.width()) * own.height() > PictureCache::MaxPixels)
        return {};
    // Data is only scaled down, and only when it is wider or taller than asked; a smaller picture
    // is read at its own size.
    if (size.isValid() && !size.isEmpty() && (own.width() > size.width() || own.height() > size.height()))
        reader.setScaledSize(size);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// A device bitmap: rows of the given bytes, top to bottom, in 1, 24 or 32 bits a pixel.
QImage deviceBitmap(const Picture& picture)
{
    const PictureMetrics& m = picture.metrics();
    const QByteArray& data = picture.data();
    const int w = m.width, h = m.height, bpl = m.bytesPerLine;
    if (w <= 0 || h <= 0 || qint64(w) * h > PictureCache::MaxPixels || bpl <= 0)
        return {};
    QImage::Format format;
    switch (m.bitsPerPixel) {
    case 1:
        format = QImage::Format_Mono;
        break;
    case 24:
        format = QImage::Format_BGR888;
        break;
    case 32:
        format = QImage::Format_RGB32;
        break;
    default:
        return {};
    }
    // Whole bytes per row, rounded up: 10 pixels at 1 bit give 2 bytes, at 24 bits 30 bytes.
    const qint64 rowBytes = (qint64(w) * m.bitsPerPixel + 7) / 8;
    // Rows may be padded beyond rowBytes, but all h rows of bpl bytes must lie inside the data;
    // the padding is skipped when copying.
    if (bpl < rowBytes || qint64(bpl) * h > data.size())
        return {};
    QImage image(w, h, format);
    if (image.isNull())
        return {};
    if (format == QImage::Format_Mono)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), data.constData() + qint64(y) * bpl, size_t(rowBytes));
    return image;
}

} // namespace

QSizeF PictureHandler::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    const QTextImageFormat image = format.toImageFormat();
    QSizeF size(image.width(), image.height());
    if (const Picture p = pictureOf(format); !p.isNull())
        size = p.shownSize();
    // Written as negations so that a NaN size also falls back.
    if (!(size.width() > 0) || !(size.height() > 0))
        size = QSizeF(16, 16); // an image object of no size (pasted from elsewhere) is still seen
    return size * deviceScale(doc);
}

void PictureHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                const QTextFormat& format)
{
    const Picture p = pictureOf(format);
    QImage image;
    if (!p.isNull()) {
        const QRectF onDevice = painter->deviceTransform().mapRect(rect);
        // The decode size is capped at 16000 per side and rounded up, so the image is not smaller
        // than the area it fills.
        const QSize size(int(std::ceil(std::min(onDevice.width(), 16000.0))),
                         int(std::ceil(std::min(onDevice.height(), 16000.0))));
        image = PictureCache::instance().image(p, size);
    }
    if (image.isNull()) {
        drawBox(painter, rect);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, image);
    painter->restore();
}

void PictureHandler::drawBox(QPainter* painter, const QRectF& rect)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(QColor(245, 245, 245));
    painter->setPen(QPen(QColor(128, 128, 128), 0));
    // Shrinking by one keeps the right and bottom edges inside rect; a pen of width 0 is one
    // device pixel wide under any transform.
    const QRectF box = rect.adjusted(0, 0, -1, -1);
    painter->drawRect(box);
    painter->setPen(QPen(QColor(200, 200, 200), 0));
    painter->drawLine(box.topLeft(), box.bottomRight());
    painter->drawLine(box.bottomLeft(), box.topRight());
    painter->restore();
}

PictureHandler* PictureHandler::instance()
{
    static PictureHandler* handler = new PictureHandler; // lives as long as the program
    return handler;
}

void PictureHandler::registerWith(QAbstractTextDocumentLayout* layout)
{
    if (layout)
        layout->registerHandler(QTextFormat::ImageObject, instance());
}

PictureCache& PictureCache::instance()
{
    static PictureCache cache;
    return cache;
}

QImage PictureCache::decode(const Picture& picture, const QSize& size)
{
    switch (picture.kind()) {
    case PictureKind::Png:
        return readEncoded(picture.data(), "png", size);
    case PictureKind::Jpeg:
        return readEncoded(picture.data(), "jpeg", size);
    case PictureKind::Dib:
        return readEncoded(pictureBmpFile(picture.data()), "bmp", size);
    case PictureKind::DeviceBitmap:
        // A device bitmap is built at its own size; the requested size is not used.
        return deviceBitmap(picture);
    default:
        return {};
    }
}

QImage PictureCache::image(const Picture& picture, const QSize& size)
{
    const int id = picture.id();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // A hit is the same picture at the same size, or a failed decode of it at any size, so a
        // picture that did not decode is not tried again at another size.
        if (it->id != id || (it->size != size && !it->failed))
            continue;
        Entry entry = std::move(*it);
        m_entries.erase(it);
        m_entries.push_back(std::move(entry));
        return m_entries.back().image;
    }
    QImage image = decode(picture, size);
    const qint64 cost = image.sizeInBytes();
    // An image costing more than the whole budget is returned without being stored; null images
    // cost 0 and are always stored.
    if (cost > m_budget)
        return image; // shown once, not kept
    m_entries.push_back({id, size, image, image.isNull()});
    m_used += cost;
    // The new entry at the back survives this loop: its cost is within the budget, so eviction
    // stops before reaching it.
    while ((m_used > m_budget || m_entries.size() > MaxEntries) && !m_entries.empty()) {
        m_used -= m_entries.front().image.sizeInBytes();
        m_entries.erase(m_entries.begin());
    }
    return image;
}

void PictureCache::setBudget(qint64 bytes)
{
    m_budget = bytes;
    // Lowering the budget evicts least recently used entries at once; raising it evicts nothing.
    while (m_used > m_budget && !m_entries.empty()) {
        m_used -= m_entries.front().image.sizeInBytes();
        m_entries.erase(m_entries.begin());
    }
}

void PictureCache::clear()
{
    m_entries.clear();
    m_used = 0;
}
