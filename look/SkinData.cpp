/*
 * Holds the compressed skin stream, either the built-in bytes or a replacement, and decodes it
 * into pictures and a table of sections and keys. TbsSkinData reads that table through typed
 * getters. Decoding inflates the stream with zlib and then reads it as little-endian words: a
 * version, a picture count, name and BMP block pairs, and a description block that must end the
 * stream. The description is parsed as text lines of sections and key=value pairs. Sections and
 * keys are stored in upper case, so lookups ignore case. The helpers at the end paint skin
 * pictures tiled, stretched or in nine parts.
 */
#include "SkinData.h"

#include <QPainter>

#include <zlib.h>

extern const unsigned char BuiltInSkinData[];
extern const std::size_t BuiltInSkinSize;

TbsCompressedStoredSkin::TbsCompressedStoredSkin(QObject* owner) : QObject(owner) {}

QByteArrayView TbsCompressedStoredSkin::CompressedData() const
{
    // Once set, the replacement wins, even when it is empty.
    if (m_replaced)
        return m_replacement;
    return QByteArrayView(reinterpret_cast<const char*>(BuiltInSkinData), qsizetype(BuiltInSkinSize));
}

void TbsCompressedStoredSkin::SetCompressedData(const QByteArray& data)
{
    m_replacement = data;
    m_replaced = true;
}

namespace {

// 64 MiB. Output may go past this by at most one chunk before the loop stops.
constexpr qsizetype MaxInflated = 64 * 1024 * 1024;

// True only when zlib reports the end of the stream. On any other exit, out holds a partial
// result. The loop also stops when all input is used but output room is left, which means a
// truncated stream that cannot progress.
bool Inflate(QByteArrayView in, QByteArray& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    out.clear();
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        if (out.size() > MaxInflated || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

class Reader
{
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}
    // Little-endian: the bytes 01 02 00 00 read as 513.
    bool UInt32(quint32& value)
    {
        if (m_data.size() - m_pos < 4)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        value = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        m_pos += 4;
        return true;
    }
    // A 32-bit length followed by that many bytes. A length longer than the rest of the data
    // fails; callers then give up on the whole stream.
    bool Block(QByteArray& block)
    {
        quint32 size = 0;
        if (!UInt32(size) || quint64(size) > quint64(m_data.size() - m_pos))
            return false;
        block = m_data.mid(m_pos, size);
        m_pos += size;
        return true;
    }
    // Lets Decode reject bytes that trail the description.
    bool AtEnd() const { return m_pos == m_data.size(); }

private:
    // Holds a reference, so the Reader must not outlive the data it reads.
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

// Blank lines, ';' lines and pairs before any section are skipped. A value keeps any later '='
// characters, and a repeated key overwrites the earlier one. For example "[Bar]" then "fontname =
// Arial" stores sections["BAR"]["FONTNAME"] = "Arial".
void parseDescription(const QByteArray& text, SkinContent& content)
{
    QString section;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toUpper();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !section.isEmpty())
            content.sections[section][line.left(eq).trimmed().toUpper()] = line.mid(eq + 1).trimmed();
    }
}

// "3, 4" gives {3,4}. A single bad part, including empty text, gives an empty list.
QList<int> Numbers(const QString& text)
{
    QList<int> numbers;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            return {};
        numbers.append(n);
    }
    return numbers;
}

} // namespace

bool SkinContent::Decode(QByteArrayView compressed, SkinContent& content)
{
    // Reset first, so every failure leaves content empty.
    content = SkinContent();
    QByteArray raw;
    if (!Inflate(compressed, raw))
        return false;
    Reader reader(raw);
    quint32 version = 0;
    quint32 count = 0;
    // More than 256 pictures rejects the skin.
    if (!reader.UInt32(version) || !reader.UInt32(count) || count > 256)
        return false;
    SkinContent decoded;
    decoded.version = int(version);
    decoded.inflatedSize = raw.size();
    for (quint32 i = 0; i < count; ++i) {
        QByteArray name;
        QByteArray bitmap;
        if (!reader.Block(name) || !reader.Block(bitmap))
            return false;
        QImage image = QImage::fromData(bitmap, "BMP");
        // A single unreadable bitmap rejects the whole skin.
        if (image.isNull())
            return false;
        decoded.pictures.insert(QString::fromUtf8(name), image.convertToFormat(QImage::Format_RGB32));
    }
    QByteArray description;
    if (!reader.Block(description) || !reader.AtEnd())
        return false;
    parseDescription(description, decoded);
    // The result is assigned only after every block has parsed.
    content = std::move(decoded);
    return true;
}

TbsSkinData::TbsSkinData(QObject* owner) : QObject(owner) {}

namespace {

// Every window decodes the same stored skin: the stream decoded last is kept with its content, which
// the next window with that stream shares (pictures and tables share their data when copied).
void decodeShared(QByteArrayView compressed, SkinContent& content)
{
    // These statics are shared by all TbsSkinData objects and compared by bytes. A failed decode
    // is not cached and is tried again each time.
    static QByteArray lastStream;
    static SkinContent lastContent;
    if (!lastContent.Empty() && compressed == lastStream) {
        content = lastContent;
        return;
    }
    if (SkinContent::Decode(compressed, content)) {
        lastStream = compressed.toByteArray();
        lastContent = content;
    }
}

} // namespace

void TbsSkinData::SetCompressedStoredSkin(TbsCompressedStoredSkin* skin)
{
    m_stored = skin;
    // Cleared first, so a null skin or a failed decode leaves no content. SkinChanged is emitted
    // in every case.
    m_content = SkinContent();
    if (skin)
        decodeShared(skin->CompressedData(), m_content);
    emit SkinChanged();
}

QString TbsSkinData::Value(const QString& section, const QString& key, const QString& fallback) const
{
    const auto s = m_content.sections.constFind(section.toUpper());
    if (s == m_content.sections.cend())
        return fallback;
    return s->value(key.toUpper(), fallback);
}

int TbsSkinData::Int(const QString& section, const QString& key, int fallback) const
{
    bool ok = false;
    const int n = Value(section, key).toInt(&ok);
    // A missing key or text that is not a number gives the fallback.
    return ok ? n : fallback;
}

QPoint TbsSkinData::Point(const QString& section, const QString& key) const
{
    const QList<int> n = Numbers(Value(section, key));
    // Anything other than exactly two numbers gives a null point.
    return n.size() == 2 ? QPoint(n[0], n[1]) : QPoint();
}

QRect TbsSkinData::Rect(const QString& section, const QString& key) const
{
    const QList<int> n = Numbers(Value(section, key));
    // x, y, width, height; any other count gives a null rect.
    return n.size() == 4 ? QRect(n[0], n[1], n[2], n[3]) : QRect();
}

QColor TbsSkinData::Color(const QString& section, const QString& key, const QColor& fallback) const
{
    bool ok = false;
    const qulonglong bgr = Value(section, key).toULongLong(&ok);
    if (!ok)
        return fallback;
    // A decimal number with red in the low byte. For example 16711680 (0xFF0000) gives blue. Bits
    // above 24 are ignored.
    return QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
}

QFont TbsSkinData::Font(const QString& section, const QFont& fallback) const
{
    const QString name = Value(section, QStringLiteral("FontName"));
    const int height = Int(section, QStringLiteral("FontHeight"));
    // Needs both a name and a positive pixel height. Bold is set when the style contains "Bold" in
    // any case.
    if (name.isEmpty() || height <= 0)
        return fallback;
    QFont font(name);
    font.setPixelSize(height);
    font.setBold(
        Value(section, QStringLiteral("FontStyle")).contains(QLatin1String("Bold"), Qt::CaseInsensitive));
    return font;
}

QImage TbsSkinData::Picture(const QString& section, const QString& key) const
{
    // The key names a picture; an unknown name gives a null image.
    return m_content.pictures.value(Value(section, key));
}

void drawTiled(QPainter& painter, const QRect& dst, const QImage& image, const QRect& src)
{
    if (image.isNull() || src.isEmpty() || dst.isEmpty())
        return;
    painter.save();
    // The clip cuts off the last partial tile, and restore() removes it again. For example a dst
    // 100 wide with a src 30 wide draws at 0, 30, 60 and 90, and the last tile shows only 10
    // columns.
    painter.setClipRect(dst, Qt::IntersectClip);
    for (int y = dst.top(); y <= dst.bottom(); y += src.height())
        for (int x = dst.left(); x <= dst.right(); x += src.width())
            painter.drawImage(QPoint(x, y), image, src);
    painter.restore();
}

void drawStretched(QPainter& painter, const QRect& dst, const QImage& image, int ends)
{
    if (image.isNull() || dst.isEmpty())
        return;
    // The ends keep their width and the middle is stretched, while height is always scaled. For
    // example with ends 8, dst 100 wide and an image 40 wide, the middle 24 columns fill 84.
    const int e = std::min({ends, dst.width() / 2, image.width() / 2});
    const int h = image.height();
    painter.drawImage(QRect(dst.left(), dst.top(), e, dst.height()), image, QRect(0, 0, e, h));
    painter.drawImage(QRect(dst.left() + e, dst.top(), dst.width() - 2 * e, dst.height()), image,
                      QRect(e, 0, image.width() - 2 * e, h));
    painter.drawImage(QRect(dst.right() - e + 1, dst.top(), e, dst.height()), image,
                      QRect(image.width() - e, 0, e, h));
}

void drawNinePart(QPainter& painter, const QRect& dst, const QImage& image, int ends)
{
    if (image.isNull() || dst.isEmpty())
        return;
    // Corners stay e by e, edges stretch along one axis and the centre stretches both ways. The +1
    // turns QRect's inclusive right and bottom into exclusive bounds.
    const int e = std::min({ends, image.width() / 2, image.height() / 2});
    const int xs[] = {0, e, image.width() - e, image.width()};
    const int ys[] = {0, e, image.height() - e, image.height()};
    const int xd[] = {dst.left(), dst.left() + e, dst.right() + 1 - e, dst.right() + 1};
    const int yd[] = {dst.top(), dst.top() + e, dst.bottom() + 1 - e, dst.bottom() + 1};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            painter.drawImage(QRect(QPoint(xd[col], yd[row]), QPoint(xd[col + 1] - 1, yd[row + 1] - 1)),
                              image,
                              QRect(QPoint(xs[col], ys[row]), QPoint(xs[col + 1] - 1, ys[row + 1] - 1)));
}
