#pragma once

#include <QByteArray>

#include <sys/stat.h>

// Replaces a file so that it is always either the old file or the whole new content: the content goes
// to a temporary file in the same folder, which is synced, given the old file's mode (and owner, where
// permitted) and extended attributes, and renamed over the old file; then the folder is synced. A
// symbolic link is followed, not replaced. Only a regular file is replaced, and a read-only file or
// folder is refused as for its owner, also for root.
//
// The temporary file is named ".tolvane-<16 hex digits of the SHA-1 of the file's name>-<6 random>.tmp":
// its length does not depend on the name, and a later replacement of the same file finds what an
// interrupted one left behind and removes it, unless a running one holds it (by an exclusive flock,
// kept until the rename).
//
// Failures are reported as a kind and an errno; their wording is the caller's.
class AtomicFileWriter
{
public:
    enum class Failure {
        None,
        Create, // the file cannot be created or replaced; nothing was written
        Write,  // the new content could not be written completely; the old file is as it was
    };
    struct Result
    {
        Failure failure = Failure::None;
        int error = 0; // errno of the failure
        explicit operator bool() const { return failure == Failure::None; }
    };

    // path: the file's name as bytes.
    explicit AtomicFileWriter(QByteArray path);

    // Finds the file behind path and checks that it may be replaced. Comes before commit.
    Result prepare();
    // Writes content in place of the file.
    Result commit(const QByteArray& content);

private:
    QByteArray m_path;
    QByteArray m_target; // path with its symbolic links followed
    bool m_exists = false;
    struct stat m_old
    {
    };
};
