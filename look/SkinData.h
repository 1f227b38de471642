#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

// The skin stored in the program: one zlib stream (RFC 1950) compiled in by the build.
class TbsCompressedStoredSkin : public QObject
{
    Q_OBJECT
public:
    explicit TbsCompressedStoredSkin(QObject* owner = nullptr);

    QString Description = QStringLiteral("XSystem");
    // Name of the description the stored skin was made from; never opened.
    QString FileName = QStringLiteral("skin.ini");

    QByteArrayView CompressedData() const;
    // Replaces the built-in stream (tests feed damaged streams through this).
    void SetCompressedData(const QByteArray& data);

private:
    QByteArray m_replacement;
    bool m_replaced = false;
};

// The decoded skin: pictures by name and the INI-style description.
struct SkinContent
{
    int version = 0;
    QHash<QString, QImage> pictures;
    QHash<QString, QHash<QString, QString>> sections; // section and key in upper case
    qsizetype inflatedSize = 0;

    bool Empty() const { return pictures.isEmpty(); }
    // Fills content from a compressed stream; false (content empty) when the stream is damaged.
    static bool Decode(QByteArrayView compressed, SkinContent& content);
};

// Decodes the stored skin of its form and answers the form's questions about it.
class TbsSkinData : public QObject
{
    Q_OBJECT
public:
    explicit TbsSkinData(QObject* owner = nullptr);

    bool EnableSkinEffects = true;

    // Assigning the stored skin decodes it at once.
    void SetCompressedStoredSkin(TbsCompressedStoredSkin* skin);
    TbsCompressedStoredSkin* CompressedStoredSkin() const { return m_stored; }

    bool Empty() const { return m_content.Empty(); }
    const SkinContent& Content() const { return m_content; }

    QString Value(const QString& section, const QString& key, const QString& fallback = {}) const;
    int Int(const QString& section, const QString& key, int fallback = 0) const;
    QPoint Point(const QString& section, const QString& key) const;
    QRect Rect(const QString& section, const QString& key) const;
    // Colours are written as Windows colour numbers (0x00BBGGRR).
    QColor Color(const QString& section, const QString& key, const QColor& fallback = Qt::black) const;
    // FontName, FontHeight (pixels) and FontStyle of a section.
    QFont Font(const QString& section, const QFont& fallback = QFont()) const;
    // The picture a key of a section names.
    QImage Picture(const QString& section, const QString& key) const;

signals:
    void SkinChanged();

private:
    TbsCompressedStoredSkin* m_stored = nullptr;
    SkinContent m_content;
};

// Draws part src of image into dst, tiled from dst's top-left corner.
class QPainter;
void drawTiled(QPainter& painter, const QRect& dst, const QImage& image, const QRect& src);
// Draws image stretched into dst, keeping `ends` pixels at the left and right fixed.
void drawStretched(QPainter& painter, const QRect& dst, const QImage& image, int ends);
// Draws image into dst as nine parts: corners of `ends` pixels fixed, edges and middle stretched.
void drawNinePart(QPainter& painter, const QRect& dst, const QImage& image, int ends);
