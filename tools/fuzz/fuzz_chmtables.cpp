// Feeds arbitrary bytes to the readers of a .chm file's binary tables: the context table (#IVB with
// #STRINGS) and #SYSTEM. Run under ASan and UBSan; a found topic must lie inside #STRINGS.
#include "ChmTables.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::unique_ptr<QCoreApplication> app(new QCoreApplication(*argc, *argv));
    return 0;
}

namespace {

quint32 le32(const uint8_t* data)
{
    return quint32(data[0]) | quint32(data[1]) << 8 | quint32(data[2]) << 16 | quint32(data[3]) << 24;
}

} // namespace

// Input: a 32-bit context number, a 16-bit length of #IVB, #IVB, then #STRINGS. The whole input is
// also read as #SYSTEM.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    parseSystem(all);
    if (size < 6)
        return 0;
    const quint32 context = le32(data);
    const size_t ivbLength = std::min<size_t>(size - 6, size_t(data[4] | data[5] << 8));
    const QByteArray ivb = all.mid(6, qsizetype(ivbLength));
    const QByteArray strings = all.mid(6 + qsizetype(ivbLength));
    if (const auto topic = topicForContext(ivb, strings, context)) {
        if (topic->isEmpty() || !strings.contains(*topic) || topic->contains('\0'))
            std::abort();
    }
    return 0;
}
