/*
 * Keeps the per-block entries in a vector of chunks, each carrying its own height sum and widest
 * width, and derives two prefix tables from them lazily. m_starts (the first index of each chunk)
 * and m_tops (the height above each chunk) are rebuilt only from their valid marks onward. Each
 * edit just lowers a mark to the first chunk it touched, and the next query repairs the rest. The
 * overall widest width is a running maximum that a narrowing or a removal invalidates; maxWidth()
 * then recomputes it from the chunk maxima. Insertion and removal keep every existing chunk
 * non-empty.
 */
#include "BlockHeights.h"

#include <algorithm>

void BlockHeights::Chunk::recount()
{
    // The maximum cannot be lowered when the widest entry narrows or leaves, so the sum and the
    // maximum are both rebuilt in one pass.
    sum = 0;
    maxWidth = 0;
    for (const Entry& e : entries) {
        sum += e.height;
        maxWidth = std::max(maxWidth, e.width);
    }
}

void BlockHeights::clear()
{
    m_chunks.clear();
    m_count = 0;
    m_validStarts = m_validTops = 0;
    m_maxWidth = 0;
    // With no entries the width 0 is exact, so the cached maximum counts as valid.
    m_maxWidthValid = true;
}

void BlockHeights::validateStarts() const
{
    m_starts.resize(m_chunks.size());
    // Only chunks from the valid mark on are refilled: chunk 0 starts at 0 and each later chunk
    // adds the previous chunk's size. For example, sizes 512 and 700 give starts 0, 512 and 1212.
    for (std::size_t c = m_validStarts; c < m_chunks.size(); ++c)
        m_starts[c] = c == 0 ? 0 : m_starts[c - 1] + int(m_chunks[c - 1].entries.size());
    m_validStarts = m_chunks.size();
}

void BlockHeights::validateTops() const
{
    m_tops.resize(m_chunks.size());
    for (std::size_t c = m_validTops; c < m_chunks.size(); ++c)
        m_tops[c] = c == 0 ? 0 : m_tops[c - 1] + m_chunks[c - 1].sum;
    m_validTops = m_chunks.size();
}

std::pair<int, int> BlockHeights::locate(int index) const
{
    validateStarts();
    // Any index at or past the end maps to one past the last entry of the last chunk, which is
    // where insertEntries appends.
    if (index >= m_count)
        return {int(m_chunks.size()) - 1, int(m_chunks.back().entries.size())};
    // upper_bound finds the first chunk starting after index, so the chunk before it holds index.
    // With starts 0 and 512, index 512 lands in chunk 1 at offset 0.
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), index);
    const int c = int(it - m_starts.begin()) - 1;
    return {c, index - m_starts[c]};
}

const BlockHeights::Entry& BlockHeights::at(int index) const
{
    const auto [c, o] = locate(index);
    return m_chunks[c].entries[o];
}

void BlockHeights::set(int index, const Entry& entry)
{
    const auto [c, o] = locate(index);
    Chunk& chunk = m_chunks[c];
    const Entry old = chunk.entries[o];
    chunk.entries[o] = entry;
    // The sum follows the height difference. Tops of the later chunks are invalidated below only
    // when the height really changed.
    chunk.sum += entry.height - old.height;
    // A width reaching the chunk's maximum raises both maxima. If the entry that was the chunk's
    // widest narrows, the chunk is rescanned and the overall maximum is left for maxWidth() to
    // rebuild.
    if (entry.width >= chunk.maxWidth) {
        chunk.maxWidth = entry.width;
        m_maxWidth = std::max(m_maxWidth, entry.width);
    } else if (old.width == chunk.maxWidth) {
        chunk.recount();
        m_maxWidthValid = false;
    }
    if (entry.height != old.height)
        m_validTops = std::min(m_validTops, std::size_t(c) + 1);
}

void BlockHeights::replace(int first, int removed, int added, const Entry& fill)
{
    // Out-of-range arguments are clamped: first to 0..count, removed to what remains after first.
    // So replace(count, 5, n, fill) only appends.
    first = std::clamp(first, 0, m_count);
    removed = std::clamp(removed, 0, m_count - first);
    removeEntries(first, removed);
    insertEntries(first, added, fill);
}

void BlockHeights::insertEntries(int index, int added, const Entry& fill)
{
    if (added <= 0)
        return;
    int c = 0;
    int o = 0;
    if (m_chunks.empty())
        m_chunks.emplace_back();
    else
        std::tie(c, o) = locate(index);
    Chunk& chunk = m_chunks[c];
    chunk.entries.insert(chunk.entries.begin() + o, std::size_t(added), fill);
    chunk.sum += double(added) * fill.height;
    chunk.maxWidth = std::max(chunk.maxWidth, fill.width);
    m_maxWidth = std::max(m_maxWidth, fill.width);
    m_count += added;
    m_validStarts = std::min(m_validStarts, std::size_t(c));
    m_validTops = std::min(m_validTops, std::size_t(c));
    // A chunk may grow to twice ChunkSize before it is split, so repeated small inserts do not
    // split on every call.
    if (chunk.entries.size() <= std::size_t(2 * ChunkSize))
        return;

    // Split into chunks of ChunkSize; the last one takes the rest.
    std::vector<Entry> entries = std::move(chunk.entries);
    std::vector<Chunk> pieces;
    // Pieces take ChunkSize entries each until fewer than 2*ChunkSize remain, which the last piece
    // takes whole. For example, 1100 entries give pieces of 512 and 588.
    for (std::size_t from = 0; from < entries.size(); from += ChunkSize) {
        const std::size_t to =
            entries.size() - from < std::size_t(2 * ChunkSize) ? entries.size() : from + ChunkSize;
        Chunk piece;
        piece.entries.assign(entries.begin() + std::ptrdiff_t(from), entries.begin() + std::ptrdiff_t(to));
        piece.recount();
        pieces.push_back(std::move(piece));
        if (to == entries.size())
            break;
    }
    // The first piece replaces the chunk in place and the rest follow it. The marks already
    // lowered to c cover the shifted chunks.
    m_chunks[c] = std::move(pieces.front());
    m_chunks.insert(m_chunks.begin() + c + 1, std::make_move_iterator(pieces.begin() + 1),
                    std::make_move_iterator(pieces.end()));
}

void BlockHeights::removeEntries(int index, int removed)
{
    if (removed <= 0)
        return;
    auto [c, o] = locate(index);
    m_validStarts = std::min(m_validStarts, std::size_t(c));
    m_validTops = std::min(m_validTops, std::size_t(c));
    m_maxWidthValid = false;
    // replace has clamped removed, so the loop takes exactly this many entries, from offset o in
    // the first chunk and from 0 in each later one.
    m_count -= removed;
    bool emptied = false;
    for (std::size_t k = std::size_t(c); removed > 0 && k < m_chunks.size(); ++k, o = 0) {
        Chunk& chunk = m_chunks[k];
        const int take = std::min(removed, int(chunk.entries.size()) - o);
        chunk.entries.erase(chunk.entries.begin() + o, chunk.entries.begin() + o + take);
        chunk.recount();
        emptied = emptied || chunk.entries.empty();
        removed -= take;
    }
    // Empty chunks are dropped in one pass after the loop, so that k stays a valid position while
    // the loop runs.
    if (emptied)
        m_chunks.erase(std::remove_if(m_chunks.begin(), m_chunks.end(),
                                      [](const Chunk& chunk) { return chunk.entries.empty(); }),
                       m_chunks.end());
}

int BlockHeights::countOutdated(int first, int n, quint32 generation) const
{
    if (n <= 0 || first >= m_count)
        return 0;
    auto [c, o] = locate(first);
    int outdated = 0;
    for (std::size_t k = std::size_t(c); n > 0 && k < m_chunks.size(); ++k, o = 0) {
        const std::vector<Entry>& entries = m_chunks[k].entries;
        for (std::size_t i = std::size_t(o); n > 0 && i < entries.size(); ++i, --n)
            outdated += entries[i].generation != generation;
    }
    return outdated;
}

double BlockHeights::top(int index) const
{
    if (m_chunks.empty() || index <= 0)
        return 0;
    if (index >= m_count)
        return total();
    validateTops();
    const auto [c, o] = locate(index);
    double y = m_tops[c];
    const Chunk& chunk = m_chunks[c];
    // Inside the chunk, the heights before the offset are added one by one, which is at most one
    // chunk's worth.
    for (int i = 0; i < o; ++i)
        y += chunk.entries[i].height;
    return y;
}

double BlockHeights::total() const
{
    if (m_chunks.empty())
        return 0;
    validateTops();
    return m_tops.back() + m_chunks.back().sum;
}

int BlockHeights::indexAt(double y) const
{
    if (m_chunks.empty() || y <= 0)
        return 0;
    validateTops();
    validateStarts();
    // Picks the last chunk whose top is at or below y.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    const int c = std::max(0, int(it - m_tops.begin()) - 1);
    double top = m_tops[c];
    const Chunk& chunk = m_chunks[c];
    for (std::size_t o = 0; o < chunk.entries.size(); ++o) {
        top += chunk.entries[o].height;
        // The first entry whose bottom lies below y holds it, so a y exactly on a boundary belongs
        // to the next block.
        if (y < top)
            return m_starts[c] + int(o);
    }
    // Reached when y lies past this chunk's entries: the answer is the next chunk's first index,
    // or the last index past the last chunk.
    return c + 1 < int(m_chunks.size()) ? m_starts[c + 1] : m_count - 1;
}

float BlockHeights::maxWidth() const
{
    // Rebuilds the overall maximum from the chunk maxima, which set and recount keep exact.
    if (!m_maxWidthValid) {
        m_maxWidth = 0;
        for (const Chunk& chunk : m_chunks)
            m_maxWidth = std::max(m_maxWidth, chunk.maxWidth);
        m_maxWidthValid = true;
    }
    return m_maxWidth;
}
