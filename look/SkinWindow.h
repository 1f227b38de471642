#pragma once

class QMenu;
class QWidget;
class TbsBusinessSkinForm;
class TbsCompressedStoredSkin;
class TbsSkinData;
class TbsSkinMainMenuBar;

// The built-in skin of one window: the stored skin decoded for it, the skin form that draws its title
// band and border, and the skinned bar that shows its main menu.
struct WindowSkin
{
    TbsCompressedStoredSkin* storedSkin;
    TbsSkinData* skinData;
    TbsBusinessSkinForm* skinForm;
    TbsSkinMainMenuBar* menuBar;
};

// Puts the skin on window, all parts owned by it, with mainMenu in the bar; without captionButtons the
// title band shows none. Where the bar goes in the window is the caller's.
WindowSkin skinWindow(QWidget* window, QMenu* mainMenu, bool captionButtons);
