#include "ChmTables.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocumentFragment>

#include <vector>

namespace {

quint32 ReadLe32(const QByteArray& data, qsizetype pos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + pos);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 ReadLe16(const QByteArray& data, qsizetype pos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + pos);
    return quint16(p[0] | p[1] << 8);
}

// A NUL-terminated string inside data, or nothing when it starts or runs outside.
std::optional<QByteArray> StringAt(const QByteArray& data, quint32 offset)
{
    if (offset >= quint64(data.size()))
        return std::nullopt;
    const qsizetype end = data.indexOf('\0', offset);
    if (end < 0)
        return std::nullopt;
    return data.mid(offset, end - offset);
}

QByteArray CutAtNul(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

QString AttributeValue(const QString& attributes, const QString& name)
{
    static const QRegularExpression attribute(
        QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    for (auto it = attribute.globalMatch(attributes); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QString value = m.captured(2) + m.captured(3) + m.captured(4);
        if (value.contains(u'&'))
            value = QTextDocumentFragment::fromHtml(value).toPlainText();
        return value;
    }
    return {};
}

} // namespace

std::optional<QByteArray> TopicForContext(const QByteArray& ivb, const QByteArray& strings, quint32 context)
{
    if (ivb.size() < 4)
        return std::nullopt;
    // The declared length may claim more than the object holds; only whole pairs inside both count.
    const qint64 declared = ReadLe32(ivb, 0);
    const qint64 end = 4 + std::min<qint64>(declared, ivb.size() - 4);
    for (qint64 pos = 4; pos + 8 <= end; pos += 8) {
        if (ReadLe32(ivb, pos) != context)
            continue;
        if (auto topic = StringAt(strings, ReadLe32(ivb, pos + 4)); topic && !topic->isEmpty())
            return topic;
    }
    return std::nullopt;
}

ChmSystemInfo ParseSystem(const QByteArray& system)
{
    ChmSystemInfo info;
    // A 4-byte version, then records of a 16-bit code, a 16-bit length and that many bytes.
    qsizetype pos = 4;
    while (pos + 4 <= system.size()) {
        const quint16 code = ReadLe16(system, pos);
        const quint16 length = ReadLe16(system, pos + 2);
        pos += 4;
        if (length > system.size() - pos)
            break;
        const QByteArray value = CutAtNul(system.mid(pos, length));
        pos += length;
        switch (code) {
        case 0:
            info.ContentsFile = value;
            break;
        case 2:
            info.DefaultTopic = value;
            break;
        case 3:
            info.Title = value;
            break;
        default:
            break;
        }
    }
    return info;
}

QList<SitemapEntry> ParseSitemap(const QByteArray& hhc)
{
    static const QRegularExpression tag(QStringLiteral(R"re(<\s*(/?)\s*(\w+)([^>]*)>)re"));
    const QString text = DecodeHelpText(hhc);

    QList<SitemapEntry> root;
    // The lists from the outermost <ul> inward; only the innermost one grows while it is open.
    std::vector<QList<SitemapEntry>*> lists;
    std::optional<SitemapEntry> item;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (name == u"ul") {
            if (closing) {
                if (!lists.empty())
                    lists.pop_back();
            } else if (lists.empty()) {
                lists.push_back(&root);
            } else if (!lists.back()->isEmpty()) {
                lists.push_back(&lists.back()->last().Children);
            } else {
                lists.push_back(lists.back());
            }
        } else if (name == u"object") {
            if (!closing && AttributeValue(m.captured(3), QStringLiteral("type"))
                                    .compare(u"text/sitemap", Qt::CaseInsensitive) == 0) {
                item.emplace();
            } else if (closing && item) {
                if (!lists.empty() && (!item->Name.isEmpty() || !item->Local.isEmpty()))
                    lists.back()->append(*item);
                item.reset();
            }
        } else if (name == u"param" && item) {
            const QString param = AttributeValue(m.captured(3), QStringLiteral("name"));
            if (param.compare(u"Name", Qt::CaseInsensitive) == 0 && item->Name.isEmpty())
                item->Name = AttributeValue(m.captured(3), QStringLiteral("value"));
            else if (param.compare(u"Local", Qt::CaseInsensitive) == 0 && item->Local.isEmpty())
                item->Local = AttributeValue(m.captured(3), QStringLiteral("value"));
        }
    }
    return root;
}

QString DecodeHelpText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder latin(QStringConverter::Latin1);
    // Windows-1252 differs from Latin-1 only in 0x80..0x9F; Qt names it when ICU is present.
    QStringDecoder cp1252("windows-1252");
    return cp1252.isValid() ? cp1252.decode(bytes) : latin.decode(bytes);
}
