/*
 * Holds a copy of a .chm image and parses it so that tests can damage it on purpose. The
 * constructor runs Parse, which checks the ITSF header, finds the ITSP directory and collects
 * every entry of its PMGL chunks through readChunk and decInt. put32, Flip and Truncate edit the
 * raw bytes without parsing again, so Entries() and the offsets can go stale after them. SetEntry
 * rewrites one chunk and parses again, and Replace builds on SetEntry. compressedPosition uses the
 * reset table to map a section 1 offset to a file position.
 */
#pragma once

// A .chm file as bytes, with enough of its layout known to damage it on purpose: the header, the
// directory entries (section, offset, length of each internal file) and the compressed section's
// reset table.

#include <QByteArray>
#include <QList>

#include <optional>

class ChmImage
{
public:
    // One directory record as decoded; Offset is counted from dataOffset() for section 0 and
    // inside the decompressed stream for section 1.
    struct Entry
    {
        QByteArray Name;
        quint64 Section = 0;
        quint64 Offset = 0;
        quint64 Length = 0;
    };

    static constexpr qsizetype DirectoryOffsetField = 0x48;
    static constexpr qsizetype DirectoryLengthField = 0x50;
    static constexpr qsizetype DataOffsetField = 0x58;
    static constexpr const char* Content = "::DataSpace/Storage/MSCompressed/Content";
    static constexpr const char* ControlData = "::DataSpace/Storage/MSCompressed/ControlData";
    static constexpr const char* ResetTable =
        "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/"
        "ResetTable";

    explicit ChmImage(const QByteArray& bytes) : m_bytes(bytes) { m_valid = Parse(); }

    bool IsValid() const { return m_valid; }
    const QByteArray& Bytes() const { return m_bytes; }
    const QList<Entry>& Entries() const { return m_entries; }
    qsizetype directoryOffset() const { return m_directory; }
    qsizetype dataOffset() const { return m_data; }

    // Returns a copy of the first entry with exactly this name, so later edits don't change it.
    std::optional<Entry> Find(const QByteArray& name) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.Name == name)
                return entry;
        }
        return std::nullopt;
    }

    // Where in the file the bytes of an uncompressed (section 0) internal file start.
    qsizetype Start(const Entry& entry) const { return m_data + qsizetype(entry.Offset); }

    // Where in the file the compressed bytes of a compressed (section 1) file's offset lie, near enough:
    // its block's start from the reset table, and then in proportion inside the block.
    qsizetype compressedPosition(const Entry& entry) const
    {
        // Both the content stream and its reset table must be listed, or there is nothing to map
        // into, so the result is -1.
        const auto content = Find(Content);
        const auto table = Find(ResetTable);
        if (!content || !table)
            return -1;
        const qsizetype t = Start(*table);
        const quint32 blocks = le32(t + 4);
        const quint32 entryOffset = le32(t + 12);
        const quint64 compressedLength = le64(t + 24);
        const quint64 blockLength = le64(t + 32);
        // A zero block length or block count would divide by zero or index before the table, so
        // such a table gives -1.
        if (blockLength == 0 || blocks == 0)
            return -1;
        // Offsets past the last block are clamped to it; for example, with blockLength 0x8000, an
        // Offset of 0x9000 selects block 1.
        const quint64 block = std::min<quint64>(entry.Offset / blockLength, blocks - 1);
        const quint64 begin = le64(t + entryOffset + qsizetype(block) * 8);
        // The reset table holds 8-byte block starts from entryOffset on; the last block ends at
        // the compressed length instead of at a next entry.
        const quint64 end =
            block + 1 < blocks ? le64(t + entryOffset + qsizetype(block + 1) * 8) : compressedLength;
        // Continuing the example, 0x1000 into a 0x8000 block lands one eighth of the way between
        // begin and end.
        const quint64 inside = (entry.Offset % blockLength) * (end - begin) / blockLength;
        return Start(*content) + qsizetype(begin + inside);
    }

    // Writes little-endian bytes; pos through pos+3 must already lie inside the image.
    void put32(qsizetype pos, quint32 value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[pos + i] = char(value >> (8 * i));
    }
    void Flip(qsizetype pos, quint8 mask = 0xFF) { m_bytes[pos] = char(m_bytes[pos] ^ char(mask)); }
    void Truncate(qsizetype size) { m_bytes.truncate(size); }

    // Gives an entry new values by writing its directory chunk anew.
    bool SetEntry(const QByteArray& name, quint64 section, quint64 offset, quint64 length)
    {
        // Only the first chunk that holds the name is rewritten, and every entry in it with that
        // name gets the new values.
        for (qsizetype chunk = 0; chunk < m_chunkCount; ++chunk) {
            const qsizetype start = m_firstChunk + chunk * m_chunkSize;
            QList<Entry> entries;
            // Reads into a fresh list, so a chunk that fails to decode is skipped rather than half
            // rewritten.
            if (!readChunk(start, entries))
                continue;
            bool found = false;
            for (Entry& entry : entries) {
                if (entry.Name == name) {
                    entry.Section = section, entry.Offset = offset, entry.Length = length;
                    found = true;
                }
            }
            if (!found)
                continue;
            QByteArray packed;
            for (const Entry& entry : entries)
                packed += encInt(quint64(entry.Name.size())) + entry.Name + encInt(entry.Section) +
                          encInt(entry.Offset) + encInt(entry.Length);
            // For example, with 4096-byte chunks the room is 4076 bytes, so packed entries may
            // take at most 4074 and leave two for the count.
            const qsizetype room = m_chunkSize - ChunkHeader;
            const qsizetype used = packed.size();
            // The chunk ends in its entry count (the quick-reference area's last two bytes).
            if (used > room - 2)
                return false;
            QByteArray rest(room - used, '\0');
            rest[rest.size() - 2] = char(entries.size() & 0xFF);
            rest[rest.size() - 1] = char(entries.size() >> 8);
            m_bytes.replace(start + ChunkHeader, room, packed + rest);
            // The chunk's free space with the quick-reference area, counted from its end.
            put32(start + 4, quint32(room - used));
            // Parsing again keeps m_entries and the offsets in step with the rewritten chunk; the
            // result also becomes the validity.
            m_valid = Parse();
            return m_valid;
        }
        return false;
    }

    // Puts new bytes in place of an internal file: appended to the file, uncompressed.
    bool Replace(const QByteArray& name, const QByteArray& data)
    {
        // The new data starts at the old end of the file, measured from the data offset; with
        // 10000 bytes and a data offset of 1000, Offset is 9000, and Start then gives 10000.
        const quint64 offset = quint64(m_bytes.size() - m_data);
        // The bytes stay appended even when SetEntry then fails.
        m_bytes += data;
        return SetEntry(name, 0, offset, quint64(data.size()));
    }

private:
    static constexpr qsizetype ChunkHeader = 20;

    // Reads outside the image give 0 instead of failing, so damaged headers just yield zero
    // fields.
    quint32 le32(qsizetype pos) const
    {
        if (pos < 0 || pos + 4 > m_bytes.size())
            return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.constData() + pos);
        return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
    quint64 le64(qsizetype pos) const { return le32(pos) | quint64(le32(pos + 4)) << 32; }

    // Big-endian groups of 7 bits, with the high bit set on every byte but the last; 300 becomes
    // 0x82 0x2C.
    static QByteArray encInt(quint64 value)
    {
        QByteArray out(1, char(value & 0x7F));
        while (value >>= 7)
            out.prepend(char(0x80 | (value & 0x7F)));
        return out;
    }
    // Reverses encInt: 0x82 then 0x2C gives (2 << 7) | 0x2C = 300. It fails on more than 10 bytes
    // or when end comes before a byte without the high bit.
    bool decInt(qsizetype& pos, qsizetype end, quint64& value) const
    {
        value = 0;
        for (int i = 0; i < 10 && pos < end; ++i) {
            const auto byte = uchar(m_bytes.at(pos++));
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }

    bool readChunk(qsizetype start, QList<Entry>& entries) const
    {
        // The whole chunk must lie inside the image and start with "PMGL".
        if (start + m_chunkSize > m_bytes.size() || m_bytes.mid(start, 4) != "PMGL")
            return false;
        // The 32-bit field at offset 4 counts the chunk's unused bytes from its end, so entries
        // are read only up to there.
        const qsizetype end = start + m_chunkSize - qsizetype(le32(start + 4));
        qsizetype pos = start + ChunkHeader;
        while (pos < end) {
            Entry entry;
            quint64 nameLength = 0;
            if (!decInt(pos, end, nameLength) || pos + qsizetype(nameLength) > end)
                return false;
            entry.Name = m_bytes.mid(pos, qsizetype(nameLength));
            pos += qsizetype(nameLength);
            if (!decInt(pos, end, entry.Section) || !decInt(pos, end, entry.Offset) ||
                !decInt(pos, end, entry.Length))
                return false;
            // Entries read before a later failure stay appended, and Parse keeps them.
            entries.append(entry);
        }
        return true;
    }

    bool Parse()
    {
        m_entries.clear();
        // 0x60 bytes cover the header up to the end of the 8-byte data offset field at 0x58.
        if (m_bytes.size() < 0x60 || !m_bytes.startsWith("ITSF"))
            return false;
        m_directory = qsizetype(le64(DirectoryOffsetField));
        m_data = qsizetype(le64(DataOffsetField));
        if (m_directory <= 0 || m_directory + 0x54 > m_bytes.size() || m_bytes.mid(m_directory, 4) != "ITSP")
            return false;
        m_chunkSize = qsizetype(le32(m_directory + 0x10));
        m_chunkCount = qsizetype(le32(m_directory + 0x2C));
        m_firstChunk = m_directory + qsizetype(le32(m_directory + 8));
        // A chunk no larger than its header would leave no room for entries.
        if (m_chunkSize <= ChunkHeader)
            return false;
        for (qsizetype chunk = 0; chunk < m_chunkCount; ++chunk)
            readChunk(m_firstChunk + chunk * m_chunkSize, m_entries);
        // An image counts as valid only if at least one entry was found.
        return !m_entries.isEmpty();
    }

    QByteArray m_bytes;
    bool m_valid = false;
    QList<Entry> m_entries;
    qsizetype m_directory = 0;
    qsizetype m_data = 0;
    qsizetype m_firstChunk = 0;
    qsizetype m_chunkSize = 0;
    qsizetype m_chunkCount = 0;
};
