/*
 * Turns help channel messages into framed bytes and back, and drains a non-blocking socket into a
 * receive buffer. Encode puts the length prefix in front of the body. Take reads that prefix back,
 * waits until the whole frame is buffered, and checks each kind's body size before it fills a
 * Message.
 */
#include "HelpChannel.h"

#include <cerrno>

#include <sys/socket.h>

namespace HelpChannel {

namespace {

// Appends value least significant byte first, four bytes in all.
void putLe32(QByteArray& out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char(value >> shift));
}

// Reads four bytes at pos with no bounds check; every caller has already made sure that pos + 4
// fits.
quint32 le32(const QByteArray& data, qsizetype pos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + pos);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

constexpr qsizetype HeadSize = 1 + 4;

} // namespace

QByteArray Encode(const Message& message)
{
    QByteArray body;
    body.append(char(message.kind));
    putLe32(body, message.id);
    if (message.kind == Kind::Open) {
        putLe32(body, message.context);
        for (qint32 value : {message.x, message.y, message.width, message.height})
            putLe32(body, quint32(value));
        body.append(message.file);
    }
    QByteArray out;
    putLe32(out, quint32(body.size()));
    return out + body;
}

std::optional<Message> Take(QByteArray& buffer, bool& broken)
{
    broken = false;
    if (buffer.size() < 4)
        return std::nullopt;
    const quint32 length = le32(buffer, 0);
    // A length below five cannot hold the kind byte and the request number. A length above
    // MaxMessage is rejected before any of its bytes are awaited.
    if (length < HeadSize || length > MaxMessage) {
        broken = true;
        return std::nullopt;
    }
    if (buffer.size() - 4 < qsizetype(length))
        return std::nullopt;
    const QByteArray body = buffer.mid(4, length);
    buffer.remove(0, 4 + length);

    Message message;
    message.kind = Kind(body.at(0));
    message.id = le32(body, 1);
    switch (message.kind) {
    case Kind::Open:
        // An Open body needs 25 bytes of fixed fields. A NUL anywhere in the path that follows
        // makes the message invalid.
        if (body.size() < HeadSize + 20 || body.indexOf('\0', HeadSize + 20) >= 0) {
            broken = true;
            return std::nullopt;
        }
        message.context = le32(body, HeadSize);
        message.x = qint32(le32(body, HeadSize + 4));
        message.y = qint32(le32(body, HeadSize + 8));
        message.width = qint32(le32(body, HeadSize + 12));
        message.height = qint32(le32(body, HeadSize + 16));
        message.file = body.mid(HeadSize + 20);
        break;
    case Kind::Ready:
    case Kind::Shown:
    case Kind::Failed:
    case Kind::Busy:
    case Kind::Closed:
        if (body.size() != HeadSize) {
            broken = true;
            return std::nullopt;
        }
        break;
    default:
        broken = true;
        return std::nullopt;
    }
    return message;
}

bool receive(int fd, QByteArray& buffer, qsizetype limit)
{
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            buffer.append(chunk, qsizetype(got));
            if (buffer.size() > limit)
                return true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // True only when the socket is just empty for now. Zero means the peer closed, and any
        // other error counts as a broken channel.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

} // namespace HelpChannel
