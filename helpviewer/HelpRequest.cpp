#include "HelpRequest.h"

QByteArray helpFileOfRequest(const QByteArray& request)
{
    // Folder names may hold ">" as well: only a ">" right after ".chm" that is followed by no further
    // folder starts the window name.
    const QByteArray lower = request.toLower();
    for (qsizetype at = lower.lastIndexOf(".chm>"); at >= 0; at = at > 0 ? lower.lastIndexOf(".chm>", at - 1) : -1) {
        const qsizetype window = at + 4;
        if (!request.mid(window + 1).contains('/'))
            return request.left(window);
    }
    // ">main": a window name and no file.
    return request.startsWith('>') ? QByteArray() : request;
}
