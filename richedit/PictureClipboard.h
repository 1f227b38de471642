#pragma once

#include "Picture.h"

#include <QString>

class QMimeData;
class QTextDocumentFragment;

// Pictures on the clipboard and in dragged data.

// The picture of pasted or dropped data that is a picture alone: its PNG bytes as they are, else its
// image as PNG; null when it has none.
Picture pictureFromMime(const QMimeData* data);

// The picture of a "data:image/png;base64," or "data:image/jpeg;base64," address; null for any other
// address (files and the network are never read) and for data that is no such picture.
Picture pictureFromDataAddress(const QString& address);

// A picture as PNG bytes: its own data when it is PNG, else decoded and written as PNG; empty when
// it cannot be decoded.
QByteArray picturePng(const Picture& picture);

// A picture as a "data:" address of its PNG or JPEG bytes; empty when it cannot be decoded.
QString pictureDataAddress(const Picture& picture);

// A copy of a fragment whose pictures name their data as "data:" addresses, for HTML and ODF.
QTextDocumentFragment withPictureAddresses(const QTextDocumentFragment& fragment);
