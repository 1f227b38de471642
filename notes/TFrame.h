#pragma once

#include <QStringList>

class QMdiArea;

// What a note window needs of the frame window that owns it: the frame operations its menu forwards to.
class TFrame
{
public:
    virtual ~TFrame() = default;
    virtual QMdiArea* ClientArea() const = 0;
    virtual void Neu1Click() = 0;
    virtual void Oeffnen1Click() = 0;
    virtual void Beenden1Click() = 0;
    virtual void Tile() = 0;
    virtual void Cascade() = 0;
    // Opens each file in a note of its own, as the open command does.
    virtual void OpenFiles(const QStringList& paths) { (void)paths; }
};
