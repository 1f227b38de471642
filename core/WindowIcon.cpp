/*
 * Builds the program's QIcon from prebuilt resource PNGs, one file for each size programIconSizes
 * lists.
 */
#include "ProgramIcon.h"

QString programIconFile(int size)
{
    return QStringLiteral(":/programicon/%1x%1/apps/tolvane-notizen.png").arg(size);
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : programIconSizes())
        icon.addFile(programIconFile(size), QSize(size, size));
    return icon;
}
