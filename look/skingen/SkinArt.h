#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

// One picture of the built-in skin, by the name the description refers to.
struct SkinArtPicture
{
    QString name;
    QImage image;
};

// Draws the thirteen pictures of the built-in skin.
std::vector<SkinArtPicture> drawSkinPictures();

// The skin description (INI text) that places the pictures and fixes metrics, fonts and colours.
QByteArray skinDescription();
