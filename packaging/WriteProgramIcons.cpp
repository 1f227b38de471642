// Writes the program's icon in every size into a hicolor icon theme folder:
// OUTDIR/NxN/apps/tolvane-notizen.png.
#include "ProgramIcon.h"

#include <QDir>
#include <QString>

#include <cstdio>

// Any argument count but one prints the usage line and exits with 2, which keeps it apart from the
// write failure's 1.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: %s AUSGABEORDNER\n", argv[0]);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    for (int size : ProgramIconSizes()) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString file = dir + QStringLiteral("/tolvane-notizen.png");
        // The first size whose folder or PNG cannot be written stops the run, and the sizes
        // written before it stay on disk.
        if (!QDir().mkpath(dir) || !DrawProgramIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "%s konnte nicht geschrieben werden\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
