#pragma once

#include <QString>

// The operating system's description of errno, in German, without trailing full stops: the Windows
// wording users know where there is one, else glibc's German description.
QString systemErrorText(int errnum);

// glibc's own German description of errnum, from its German message catalogue (libc.mo), or an empty
// string when the catalogue is missing or does not know the error.
QString glibcGermanMessage(int errnum);

// The translation of msgid in the gettext catalogue at path; empty when there is none.
QString catalogueLookup(const QString& path, const QByteArray& msgid);
