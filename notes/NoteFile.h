#pragma once

#include <QString>

class TRichEdit;

// Reads the note file at path into the control: as RTF, else as plain text. Throws EError with the
// open error or "Das Laden des Streams ist misslungen"; on error the control keeps its content.
void ReadNoteFile(const QString& path, TRichEdit& edit);

// Writes the control's content as RTF to path. The old file is replaced only by a complete new one.
// Throws EError with the create error or "Das Speichern des Streams ist misslungen".
void WriteNoteFile(const QString& path, const TRichEdit& edit);

// The operating system's description of errno, in German, without trailing full stops.
QString SystemErrorText(int errnum);
