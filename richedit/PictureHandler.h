#pragma once

#include "Picture.h"

#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

#include <vector>

class QAbstractTextDocumentLayout;

// Draws the pictures of a note (image objects with a Picture record) for a document layout: their
// size comes from the record without decoding anything; a picture is decoded when it is drawn, by
// PictureCache. What cannot be drawn (a metafile, damaged or oversized data, an image object without
// a record) is a framed box of its size.
class PictureHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    // The handler every layout of notes draws pictures with.
    static PictureHandler* instance();
    static void registerWith(QAbstractTextDocumentLayout* layout);
    // The framed box a picture that cannot be drawn is shown as.
    static void drawBox(QPainter* painter, const QRectF& rect);
};

// Decoded pictures, the most recently drawn ones within a memory budget. Decoding reads the size
// from the data's header first: a picture of more than MaxPixels, or whose data does not decode,
// stays undecoded (a null image) and is not tried again.
class PictureCache
{
public:
    static constexpr qint64 MaxPixels = 64'000'000; // 16000 × 4000
    static constexpr qint64 DefaultBudget = 256LL << 20;
    static constexpr size_t MaxEntries = 4096;

    static PictureCache& instance();

    // The picture decoded for drawing at about size (device pixels; larger data is scaled down to
    // it while it is read); null when it cannot be drawn.
    QImage image(const Picture& picture, const QSize& size);
    void setBudget(qint64 bytes);
    qint64 budget() const { return m_budget; }
    qint64 used() const { return m_used; }
    void clear();

    // Decodes without the cache.
    static QImage decode(const Picture& picture, const QSize& size);

private:
    struct Entry
    {
        int id;
        QSize size;
        QImage image;
        bool failed;
    };
    std::vector<Entry> m_entries; // least recently used first
    qint64 m_used = 0;
    qint64 m_budget = DefaultBudget;
};
