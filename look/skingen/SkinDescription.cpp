/*
 * Supplies the built-in skin's description as one fixed INI text. The [PICTURES] section names the
 * thirteen pictures. The later sections place parts of those pictures and set the window frame,
 * caption, title-bar buttons, main menu bar, popup menus and client background.
 */
#include "SkinArt.h"

// Rectangles are left,top,width,height; points x,y; colours are 0x00BBGGRR numbers as the
// description format has always written them.
QByteArray skinDescription()
{
    // The numbers agree with each other. The client area starts at the left border (5) and the
    // caption height (29), and its height of 45 ends at y 74, the bottom corner points. The five
    // DownRects sit side by side in the buttonsdown picture at x 0, 18, 36, 54 and 72, each 18
    // wide. The right-anchored buttons step by 18 to 20 pixels: 7, 27, 45, 63. In the colour
    // format given above, 8421504 is 0x808080, which is grey.
    return QByteArrayLiteral(R"([VERSION]
SkinName=XSystem
SkinVersion=3
Comment=Built-in skin of Tolvane Notizen: light blue-grey title band, warm grey borders

[PICTURES]
Main=main
Mask=mask
ButtonsDown=buttonsdown
MenuBar=menubar
MenuItemActive=menuitemactive
MenuItemDown=menuitemdown
Popup=popup
PopupItemActive=popupitemactive
Check=check
Divider=divider
Marker=marker
Arrow=arrow
Background=background

[SKINFORM]
Picture=main
MaskPicture=mask
; corners stay fixed, the edges between them are tiled
LTPoint=12,29
RTPoint=134,29
LBPoint=12,74
RBPoint=134,74
ClientRect=5,29,136,45
CaptionHeight=29
BorderLeft=5
BorderRight=5
BorderBottom=8
; sizing grips at the corners
CornerGrip=12

[CAPTION]
FontName=Arial
FontHeight=14
FontStyle=Bold
ActiveFontColor=0
InActiveFontColor=8421504
Alignment=Left
TextLeft=30
TextRight=87
TextTop=4
TextBottom=27
Ellipsis=...

[SYSMENUBUTTON]
SkinRect=67,31,18,16
DownRect=72,0,18,16
Anchor=Left
Offset=6
Top=7

[CLOSEBUTTON]
SkinRect=7,31,18,16
DownRect=0,0,18,16
Anchor=Right
Offset=7
Top=7

[MAXIMIZEBUTTON]
SkinRect=47,31,18,16
DownRect=36,0,18,16
Anchor=Right
Offset=27
Top=7

[MINIMIZEBUTTON]
SkinRect=47,49,18,16
DownRect=54,0,18,16
Anchor=Right
Offset=45
Top=7

[ROLLUPBUTTON]
SkinRect=27,31,18,16
DownRect=18,0,18,16
Anchor=Right
Offset=63
Top=7

[MAINMENUBAR]
Picture=menubar
Height=20
ItemTop=1
ItemLeft=2
ItemHeight=18
ItemTextMargin=20
ItemActivePicture=menuitemactive
ItemDownPicture=menuitemdown
; fixed ends of the stretched item pictures
ItemPictureEnds=3
MarkerPicture=marker
FontName=Arial
FontHeight=14
FontStyle=
FontColor=0
DisabledFontColor=8421504
; the highlight fades in and out in steps on a timer
FadeSteps=5
FadeInterval=20

[POPUPWINDOW]
Picture=popup
PictureEnds=3
ItemHeight=20
ItemActivePicture=popupitemactive
CheckPicture=check
ArrowPicture=arrow
DividerPicture=divider
DividerHeight=9
TextLeft=24
ShortcutGap=24
TextRight=18
FontName=Arial
FontHeight=14
FontStyle=
FontColor=0
DisabledFontColor=8421504
ActiveFontColor=0

[CLIENTBACKGROUND]
Picture=background
Tiled=1
Border=0
)");
}
