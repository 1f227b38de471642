#pragma once

#include <QByteArray>

#include <optional>

// The messages between the help runtime (inside the editor) and the help program, over a private
// stream socket: a 32-bit little-endian length, then that many bytes: a kind byte, a 32-bit request
// number and what the kind carries.
namespace HelpChannel {

enum class Kind : char {
    Ready = 'R',  // program -> runtime, once at start: requests are taken from now on
    Open = 'O',   // runtime -> program: show a file at a context number
    Shown = 'S',  // program -> runtime: the request is done, its topic is shown
    Failed = 'F', // program -> runtime: the request is done, the file cannot be opened
    Busy = 'B',   // program -> runtime: still working on the request (sent at least every second)
    Closed = 'C', // program -> runtime: the user closed a help window (request number 0)
};

// No message is longer; a longer one means the other side is broken.
constexpr quint32 MaxMessage = 64 * 1024;

struct Message
{
    Kind kind = Kind::Ready;
    quint32 id = 0;
    quint32 context = 0; // Open only
    // Open only: the frame of the editor's window that asked, in screen coordinates (empty when none),
    // so that the help window opens beside it.
    qint32 x = 0, y = 0, width = 0, height = 0;
    QByteArray file; // Open only: the file's absolute path in the file system's encoding
};

QByteArray Encode(const Message& message);

// Takes the first whole message off buffer. Nothing while it is incomplete; on a message that breaks
// the rules, nothing and broken is set.
std::optional<Message> Take(QByteArray& buffer, bool& broken);

// Appends what the non-blocking socket fd holds to buffer, stopping once buffer is longer than limit.
// False when the other side closed the channel or it broke; what came before still counts.
bool receive(int fd, QByteArray& buffer, qsizetype limit);

} // namespace HelpChannel
