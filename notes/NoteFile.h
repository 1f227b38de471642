#pragma once

#include <QByteArrayView>
#include <QString>

class QUrl;
class TRichEdit;

// File names are bytes. Those that are not UTF-8 (old Latin-1 archives) are kept as they are: every
// byte that is not part of a well-formed UTF-8 sequence is held as the lone surrogate U+DC80 + byte
// ("surrogate escape"), which localFileBytes turns back into that byte.
QString localFileName(QByteArrayView bytes);
QByteArray localFileBytes(const QString& name);
// The name as the user reads it: escaped bytes shown as their Windows-1252 characters.
QString displayFileName(const QString& name);
// The local path of a file:// address, its bytes kept; the host must be empty or "localhost". Empty for
// any other address.
QString localFileFromUrl(const QUrl& url);
// A path chosen in a file dialog, which shows names that are not UTF-8 with U+FFFD: each part that does
// not exist as written is matched with the folder's entry that reads the same in the dialog.
QString resolveDialogPath(const QString& path);

// Reads the note file at path into the control: as RTF, else as plain text. Throws EError with the
// open error or "Das Laden des Streams ist misslungen"; on error the control keeps its content.
// The file is read on a thread of its own: a read that takes longer than ReadWaitMs shows a window
// ("ReadWait") whose "Abbrechen" gives up on it (then the load fails), and the program stays responsive.
void readNoteFile(const QString& path, TRichEdit& edit);
constexpr int ReadWaitMs = 400;

// Whether anything (a file, folder, link) has this name.
bool noteFileExists(const QString& path);

// Writes the control's content as RTF to path. The old file is replaced only by a complete new one.
// Throws EError with the create error or "Das Speichern des Streams ist misslungen".
void writeNoteFile(const QString& path, const TRichEdit& edit);
