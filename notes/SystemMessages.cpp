/*
 * Turns an errno value into German text: a fixed wording for common file errors, else glibc's own
 * German translation read from its message catalogue, else a generic text with the number. The
 * catalogue lookup parses the binary catalogue itself. It checks the header's magic in either byte
 * order, then binary-searches the sorted table of originals for the C-locale strerror text and
 * returns the matching translation. Every table entry and string is bounds-checked against the
 * file's bytes, so a damaged catalogue yields an empty result instead of a read past the end.
 */
#include "SystemMessages.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <locale.h>
#include <string_view>

namespace {

// The folders glibc itself looks in for its German messages.
const char* const Catalogues[] = {"/usr/share/locale/de_DE/LC_MESSAGES/libc.mo",
                                  "/usr/share/locale/de/LC_MESSAGES/libc.mo"};

// Copies the 32-bit word at byte offset at with memcpy, which works at unaligned offsets; swapped
// reverses its bytes for a catalogue of the other byte order. Callers make sure at + 4 lies within
// data.
quint32 word(const QByteArray& data, qsizetype at, bool swapped)
{
    quint32 value = 0;
    std::memcpy(&value, data.constData() + at, sizeof value);
    return swapped ? __builtin_bswap32(value) : value;
}

} // namespace

QString catalogueLookup(const QString& path, const QByteArray& msgid)
{
    QFile file(path);
    // An empty key, or a file over 64 MiB, yields nothing before the whole file is read into
    // memory.
    if (msgid.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < 28)
        return {};
    const quint32 magic = word(data, 0, false);
    // A magic that reads back byte-reversed means every later word must be swapped too.
    const bool swapped = magic == 0xde120495u;
    if (!swapped && magic != 0x950412deu)
        return {};
    const quint32 count = word(data, 8, swapped);
    const quint32 originals = word(data, 12, swapped);
    const quint32 translations = word(data, 16, swapped);
    // Each table entry is eight bytes, a length then an offset, so entry i of a table starts at
    // table + 8i. Sums are taken in 64 bits so that they cannot wrap past the size checks: for
    // example, offset 0xFFFFFFF0 with length 0x20 gives 0x100000010, far beyond any file size.
    const auto entry = [&](quint32 table, quint32 index, std::string_view& out) {
        const quint64 at = quint64(table) + quint64(index) * 8;
        if (at + 8 > quint64(data.size()))
            return false;
        const quint32 length = word(data, qsizetype(at), swapped);
        const quint32 offset = word(data, qsizetype(at + 4), swapped);
        if (quint64(offset) + length > quint64(data.size()))
            return false;
        out = std::string_view(data.constData() + offset, length);
        return true;
    };
    // The originals are sorted by byte value (msgfmt writes them so).
    const std::string_view key(msgid.constData(), size_t(msgid.size()));
    // Binary search over [low, high). mid is taken as low + (high - low) / 2 so that it cannot
    // overflow.
    quint32 low = 0, high = count;
    while (low < high) {
        const quint32 mid = low + (high - low) / 2;
        std::string_view original;
        if (!entry(originals, mid, original))
            return {};
        const int order = original.compare(key);
        if (order == 0) {
            std::string_view translated;
            // An empty translation counts as none, so the next catalogue or the generic text is
            // used.
            if (!entry(translations, mid, translated) || translated.empty())
                return {};
            // A plural entry holds its forms one after the other; the first is the singular.
            translated = translated.substr(0, translated.find('\0'));
            return QString::fromUtf8(translated.data(), qsizetype(translated.size()));
        }
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return {};
}

QString glibcGermanMessage(int errnum)
{
    // The untranslated text is the catalogue's key; the C locale always exists.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (!c)
        return {};
    const QByteArray msgid(strerror_l(errnum, c));
    // glibc's text for a number it does not know begins this way, and such numbers go straight to
    // the generic text.
    if (msgid.startsWith("Unknown error"))
        return {};
    // The de_DE catalogue is tried first, then the plain language one; the first non-empty
    // translation wins.
    for (const char* catalogue : Catalogues) {
        const QString text = catalogueLookup(QString::fromLatin1(catalogue), msgid);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString systemErrorText(int errnum)
{
    switch (errnum) {
    case ENOENT:
        return QStringLiteral("Das System kann die angegebene Datei nicht finden");
    case ENOTDIR:
        return QStringLiteral("Das System kann den angegebenen Pfad nicht finden");
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO: // a socket, or a device without its driver
    case ENODEV:
        return QStringLiteral("Zugriff verweigert");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden");
    case EFBIG:
        return QStringLiteral("Die Datei ist zu groß");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname oder die Erweiterung ist zu lang");
    case ELOOP:
        return QStringLiteral("Zu viele symbolische Verknüpfungen im Pfad");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Das System kann die Datei nicht öffnen");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen "
                              "Prozess verwendet wird");
    case EIO:
        return QStringLiteral("Die Anforderung konnte wegen eines E/A-Gerätefehlers nicht ausgeführt werden");
    case EINVAL:
        return QStringLiteral("Die Syntax für den Dateinamen, Verzeichnisnamen oder die "
                              "Datenträgerbezeichnung ist falsch");
    case ENOMEM:
        return QStringLiteral("Nicht genügend Speicher verfügbar");
    default:
        break;
    }
    // Errors without a wording of their own read as glibc describes them in German.
    QString text = glibcGermanMessage(errnum);
    // Trailing periods and spaces are cut so the text reads like the fixed wordings above.
    while (text.endsWith(u'.') || text.endsWith(u' '))
        text.chop(1);
    if (!text.isEmpty())
        return text;
    // Reached for an unknown number, a missing catalogue or an untranslated message; for example,
    // 1234 gives "Unbekannter Systemfehler 1234".
    return QStringLiteral("Unbekannter Systemfehler %1").arg(errnum);
}
