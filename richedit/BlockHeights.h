#pragma once

#include <QtGlobal>

#include <vector>

// The heights of a document's blocks in order, with what a view asks of them: the top of a block,
// the block at a height, the total. Blocks are kept in chunks of a few hundred with their sums, so a
// change, an insertion or a removal costs the chunk it falls in plus a pass over the chunks' sums,
// whatever the number of blocks. Heights are doubles: layout positions are 1/64 pixel steps, which
// doubles add without error far beyond any document.
class BlockHeights
{
public:
    struct Entry
    {
        double height = 0;           // from the top of the block (the gap above it included) to the next one
        float width = 0;             // the widest line with its margins; 0 while not laid out
        quint32 generation : 31 = 0; // the layout it was measured for; older ones are estimates
        quint32 own : 1 = 0;         // laid out in the block's own QTextLayout for that layout
    };

    int count() const { return m_count; }
    void clear();
    // Replaces the `removed` entries from `first` on by `added` copies of fill.
    void replace(int first, int removed, int added, const Entry& fill);
    const Entry& at(int index) const;
    void set(int index, const Entry& entry);

    // How many of the n entries from first on were measured for another generation than this one.
    int countOutdated(int first, int n, quint32 generation) const;

    double top(int index) const; // the sum of the heights before index
    double total() const;
    // The block whose span holds y: the first one above 0, the last one below the end.
    int indexAt(double y) const;
    float maxWidth() const;

private:
    struct Chunk
    {
        std::vector<Entry> entries;
        double sum = 0;
        float maxWidth = 0;
        void recount();
    };
    static constexpr int ChunkSize = 512;

    // The chunk holding index and the index's place in it; count() maps to the end of the last one.
    std::pair<int, int> locate(int index) const;
    void validateStarts() const;
    void validateTops() const;
    void insertEntries(int index, int added, const Entry& fill);
    void removeEntries(int index, int removed);

    std::vector<Chunk> m_chunks;
    int m_count = 0;
    // Per chunk: the index of its first entry and the height above it, valid below the marks.
    mutable std::vector<int> m_starts;
    mutable std::vector<double> m_tops;
    mutable std::size_t m_validStarts = 0;
    mutable std::size_t m_validTops = 0;
    mutable float m_maxWidth = 0;
    mutable bool m_maxWidthValid = true;
};
