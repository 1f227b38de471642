/*
 * Reads the small tables and texts of a CHM help file. It maps context numbers to topics through
 * the #IVB pairs and #STRINGS, picks contents, index, default topic, title and language out of
 * #SYSTEM records, and flattens .hhc/.hhk sitemaps into entries tagged with their list depth.
 * decodeHelpText chooses an encoding in this order: byte order mark, the page's meta charset, the
 * encoding of the file's language, UTF-8, then Windows-1252 or Latin-1. Long loops tick
 * HelpProgress.
 */
#include "ChmTables.h"

#include "HelpProgress.h"
#include "HelpText.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <vector>

namespace {

// Callers make sure four bytes lie at pos. The bytes are read unsigned so that high bits do not
// sign-extend; for example 01 02 00 00 gives 0x201.
quint32 readLe32(const QByteArray& data, qsizetype pos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + pos);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 readLe16(const QByteArray& data, qsizetype pos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + pos);
    return quint16(p[0] | p[1] << 8);
}

// A NUL-terminated string inside data, or nothing when it starts or runs outside.
std::optional<QByteArray> stringAt(const QByteArray& data, quint32 offset)
{
    // The comparison is done in 64 bits so that a large offset cannot wrap. A string with no NUL
    // before the end of data is rejected, not cut short.
    if (offset >= quint64(data.size()))
        return std::nullopt;
    const qsizetype end = data.indexOf('\0', offset);
    if (end < 0)
        return std::nullopt;
    return data.mid(offset, end - offset);
}

// Fields of #SYSTEM may carry their terminating NUL and padding; only the bytes before the first
// NUL count.
QByteArray cutAtNul(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

QString attributeValue(const QString& attributes, const QString& name)
{
    // Matches name=value with double, single or no quotes. Only one of groups 2 to 4 is filled, so
    // joining them gives the value. The first attribute with that name, compared without case,
    // wins; if there is none, the result is empty.
    static const QRegularExpression attribute(
        QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    for (auto it = attribute.globalMatch(attributes); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        return decodeEntities(QString(m.captured(2) + m.captured(3) + m.captured(4)));
    }
    return {};
}

} // namespace

std::optional<QByteArray> topicForContext(const QByteArray& ivb, const QByteArray& strings, quint32 context)
{
    // Without the 4-byte length field there are no pairs to read.
    if (ivb.size() < 4)
        return std::nullopt;
    // The declared length may claim more than the object holds; only whole pairs inside both count.
    const qint64 declared = readLe32(ivb, 0);
    // For example, a declared length of 16 in a 16-byte object gives end = 4 + 12 = 16. Only the
    // pair at 4 is read; the 4 bytes after it are too few for another pair.
    const qint64 end = 4 + std::min<qint64>(declared, ivb.size() - 4);
    for (qint64 pos = 4; pos + 8 <= end; pos += 8) {
        if (readLe32(ivb, pos) != context)
            continue;
        // An offset outside #STRINGS, or one pointing to an empty string, skips that pair, and a
        // later pair with the same context can still match.
        if (auto topic = stringAt(strings, readLe32(ivb, pos + 4)); topic && !topic->isEmpty())
            return topic;
    }
    return std::nullopt;
}

ChmSystemInfo parseSystem(const QByteArray& system)
{
    ChmSystemInfo info;
    // A 4-byte version, then records of a 16-bit code, a 16-bit length and that many bytes.
    qsizetype pos = 4;
    while (pos + 4 <= system.size()) {
        const quint16 code = readLe16(system, pos);
        const quint16 length = readLe16(system, pos + 2);
        pos += 4;
        // A record whose length runs past the end stops parsing; the fields read before it are
        // kept.
        if (length > system.size() - pos)
            break;
        const QByteArray value = cutAtNul(system.mid(pos, length));
        pos += length;
        // A later record with the same code overwrites an earlier one.
        switch (code) {
        case 0:
            info.ContentsFile = value;
            break;
        case 1:
            info.IndexFile = value;
            break;
        case 2:
            info.defaultTopic = value;
            break;
        case 3:
            info.Title = value;
            break;
        // pos has already moved past the value, so pos - length is its start. A record shorter
        // than 4 bytes leaves Lcid at its default.
        case 4:
            // The language first, then search and font settings.
            if (length >= 4)
                info.Lcid = readLe32(system, pos - length);
            break;
        default:
            break;
        }
    }
    return info;
}

QList<SitemapEntry> parseSitemap(const QByteArray& hhc, const QByteArray& fileEncoding)
{
    // Group 1 is a closing slash, group 2 the tag name, and group 3 the attributes up to the first
    // '>'.
    static const QRegularExpression tag(QStringLiteral(R"re(<\s*(/?)\s*(\w+)([^>]*)>)re"));
    const QString text = decodeHelpText(hhc, fileEncoding);

    QList<SitemapEntry> entries;
    // The open lists from the outermost inward: the depth of their entries and where they began in
    // entries. A <ul> that opens before its list has an entry continues that list.
    struct List
    {
        int Depth;
        qsizetype Begin;
    };
    std::vector<List> lists;
    std::optional<SitemapEntry> item;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        HelpProgress::Tick();
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (name == u"ul") {
            if (closing) {
                // A </ul> without an open list is ignored.
                if (!lists.empty())
                    lists.pop_back();
            } else if (lists.empty()) {
                // The outermost list has depth 0. Because a <ul> that opens before its list has an
                // entry copies that list, <ul><ul><li>A still gives A depth 0.
                lists.push_back({0, entries.size()});
            } else if (entries.size() > lists.back().Begin) {
                // With <ul><li>A<ul><li>B, A has depth 0; the inner list opens after A, so B has
                // depth 1.
                lists.push_back({lists.back().Depth + 1, entries.size()});
            } else {
                lists.push_back(lists.back());
            }
        } else if (name == u"object") {
            // Only objects of type text/sitemap start an entry, and a new one replaces an entry
            // still open.
            if (!closing && attributeValue(m.captured(3), QStringLiteral("type"))
                                    .compare(u"text/sitemap", Qt::CaseInsensitive) == 0) {
                item.emplace();
            } else if (closing && item) {
                // An entry outside every list, or one with neither a name nor a Local path, is
                // dropped.
                if (!lists.empty() && (!item->Name.isEmpty() || !item->Local.isEmpty())) {
                    item->Depth = lists.back().Depth;
                    entries.append(std::move(*item));
                }
                item.reset();
            }
        } else if (name == u"param" && item) {
            const QString param = attributeValue(m.captured(3), QStringLiteral("name"));
            // The first Name and the first Local param of an object win; later ones are ignored.
            if (param.compare(u"Name", Qt::CaseInsensitive) == 0 && item->Name.isEmpty())
                item->Name = attributeValue(m.captured(3), QStringLiteral("value"));
            else if (param.compare(u"Local", Qt::CaseInsensitive) == 0 && item->Local.isEmpty())
                item->Local = attributeValue(m.captured(3), QStringLiteral("value"));
        }
    }
    return entries;
}

QByteArray encodingForLcid(quint32 lcid)
{
    // The low 10 bits are the primary language; only 0x04 and 0x1A also look at the sublanguage.
    // For example, 0x0407 gives 0x07, which maps to windows-1252.
    const quint32 language = lcid & 0x3FF;
    switch (language) {
    case 0x01:
    case 0x20:
    case 0x29:
        return "windows-1256";
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x3F:
    case 0x40:
    case 0x44:
    case 0x50:
        return "windows-1251";
    case 0x04:
        // Simplified Chinese for the mainland and Singapore, traditional elsewhere.
        return (lcid & 0xFFFF) == 0x0804 || (lcid & 0xFFFF) == 0x1004 ? "GBK" : "Big5";
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1B:
    case 0x1C:
    case 0x24:
        return "windows-1250";
    case 0x08:
        return "windows-1253";
    case 0x0D:
        return "windows-1255";
    case 0x11:
        return "Shift_JIS";
    case 0x12:
        return "windows-949";
    case 0x1A:
        // Croatian and Serbian in Latin letters, Serbian and Bosnian in Cyrillic.
        return (lcid & 0xFFFF) == 0x0C1A || (lcid & 0xFFFF) == 0x1C1A ? "windows-1251" : "windows-1250";
    case 0x1E:
        return "windows-874";
    case 0x1F:
    case 0x2C:
    case 0x43:
        return "windows-1254";
    case 0x25:
    case 0x26:
    case 0x27:
        return "windows-1257";
    case 0x2A:
        return "windows-1258";
    case 0x03:
    case 0x06:
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0F:
    case 0x10:
    case 0x13:
    case 0x14:
    case 0x16:
    case 0x17:
    case 0x1D:
    case 0x21:
    case 0x2D:
    case 0x36:
    case 0x38:
    case 0x3E:
    case 0x41:
    case 0x56:
        return "windows-1252";
    // An unlisted language gives an empty name, and decodeHelpText then skips this source.
    default:
        return {};
    }
}

QByteArray declaredCharset(const QByteArray& bytes)
{
    // <meta charset="x"> or <meta http-equiv="Content-Type" content="text/html; charset=x">, in the head.
    static const QRegularExpression meta(
        QStringLiteral(R"re(<meta\b[^>]*?charset\s*=\s*["']?\s*([\w.:-]+))re"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the head is searched: at most 64 KiB before "</head", or the first 4096 bytes when
    // neither spelling is found. Latin-1 keeps each byte as one character, so the ASCII charset
    // name matches whatever the page's encoding.
    qsizetype end = bytes.indexOf("</head");
    if (end < 0)
        end = bytes.indexOf("</HEAD");
    const QString head = QString::fromLatin1(bytes.left(end < 0 ? 4096 : std::min<qsizetype>(end, 65536)));
    const auto m = meta.match(head);
    // The name comes back as written, e.g. "UTF-8"; the caller lowers it.
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

namespace {

// Long texts are decoded a piece at a time, reporting progress in between. Pieces of UTF-8 end before a
// character, so that a decoder without state between pieces decodes them as it decodes the whole.
constexpr qsizetype DecodePiece = qsizetype(1) << 20;

QString decodeInPieces(QStringDecoder& decoder, const QByteArray& bytes, bool utf8)
{
    // A text of at most one piece is decoded in one call, without a tick.
    if (bytes.size() <= DecodePiece)
        return decoder.decode(bytes);
    QString text;
    text.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = std::min(bytes.size(), at + DecodePiece);
        // end steps back over at most three continuation bytes (10xxxxxx). If the cut falls on 82
        // in E2 82 AC, end moves back one to E2, which then starts the next piece. Other decoders
        // are stateful and carry a split character over on their own.
        for (int back = 0; utf8 && back < 3 && end < bytes.size() && (uchar(bytes[end]) & 0xC0) == 0x80; ++back)
            --end;
        text += decoder.decode(QByteArrayView(bytes).sliced(at, end - at));
        at = end;
        HelpProgress::Tick();
    }
    return text;
}

} // namespace

QString decodeHelpText(const QByteArray& bytes, const QByteArray& fileEncoding)
{
    // A detected UTF-16 or UTF-32, or UTF-8 with its three-byte mark, decides the decoding. A
    // UTF-8 result without the mark falls through to the tests below.
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        if (*bom != QStringConverter::Utf8 || bytes.startsWith("\xEF\xBB\xBF")) {
            QStringDecoder decoder(*bom);
            return decodeInPieces(decoder, bytes, false);
        }
    }
    QByteArray declared = declaredCharset(bytes).toLower();
    // As browsers do: Latin-1 and ASCII mean Windows-1252, and a page cannot be UTF-16 without a mark.
    if (declared == "iso-8859-1" || declared == "latin1" || declared == "us-ascii" || declared == "ascii")
        declared = "windows-1252";
    else if (declared.startsWith("utf-16"))
        declared = "utf-8";
    // The page's declaration is tried before the file's language encoding, and a name
    // QStringDecoder does not know is skipped.
    for (const QByteArray& name : {declared, fileEncoding}) {
        if (name.isEmpty())
            continue;
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decodeInPieces(decoder, bytes, false);
    }
    // If no named encoding applies, UTF-8 is tried; when the decoder reports an error, the bytes
    // are taken as single-byte text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decodeInPieces(utf8, bytes, true);
    if (!utf8.hasError())
        return text;
    QStringDecoder latin(QStringConverter::Latin1);
    // Windows-1252 differs from Latin-1 only in 0x80..0x9F; Qt names it when ICU is present.
    QStringDecoder cp1252("windows-1252");
    // Windows-1252 is used where the decoder knows it, else Latin-1.
    return cp1252.isValid() ? decodeInPieces(cp1252, bytes, false) : decodeInPieces(latin, bytes, false);
}
