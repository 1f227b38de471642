#pragma once

class QMdiArea;
class TbsSkinData;

// Paints the area behind the note windows with the skin's background picture, tiled from the top-left
// corner, without a sunken border.
void SkinMdiBackground(QMdiArea* area, const TbsSkinData* skin);
