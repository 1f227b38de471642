#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QString>

// The program's icon: a note sheet with a pen. Every size from 32 pixels up is rendered at build time
// from tolvane-notizen.svg; the 16-pixel one is the classic MAINICON, drawn here on whole pixels in
// colours of the classic 16-colour palette (indexed).
QImage drawClassicIcon();

// The 16 colours of the classic palette, in their usual order.
const QList<QRgb>& classicPalette();

// An image as a 16-colour one: every pixel becomes the nearest classic colour, or transparent where it is
// more than half transparent. The result is indexed: the 16 colours, then one transparent entry.
QImage reduceToClassicColours(const QImage& image);

// The edge lengths the icon is made in.
const QList<int>& programIconSizes();

// The built icon of one size, as a resource file of the program.
QString programIconFile(int size);

// The icon in all its sizes, the 16-pixel one in 16 colours.
QIcon ProgramIcon();
