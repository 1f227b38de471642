#pragma once

#include <QFont>
#include <QString>

// The note window's font, which its editor takes as the base font: "MS Sans Serif", 11 pixels high
// (8 points at 96 pixels per inch). The one definition, for the window and for the tools.
inline QFont NoteFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}
