/*
 * Applies the skin's CLIENTBACKGROUND section to an MDI area, dropping the frame when Border is 0
 * and setting the picture as a tiling brush; no skin or an empty one changes nothing.
 */
#include "SkinMdiBackground.h"

#include "SkinData.h"

#include <QMdiArea>
#include <QPixmap>

void SkinMdiBackground(QMdiArea* area, const TbsSkinData* skin)
{
    const QString section = QStringLiteral("CLIENTBACKGROUND");
    if (!skin || skin->Empty())
        return;
    if (skin->Int(section, QStringLiteral("Border"), 0) == 0)
        area->setFrameShape(QFrame::NoFrame);
    const QImage picture = skin->Picture(section, QStringLiteral("Picture"));
    if (!picture.isNull())
        area->setBackground(QBrush(QPixmap::fromImage(picture)));
}
