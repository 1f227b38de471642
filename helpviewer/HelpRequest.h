#pragma once

#include <QByteArray>

// The help file of a request's file name "file.chm" or "file.chm>window" (the window type is not used);
// empty for ">window".
QByteArray helpFileOfRequest(const QByteArray& request);
