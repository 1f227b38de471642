/*
 * Builds one window's skin objects in dependency order, each parented to the window: the stored
 * skin, the skin data reading it, then the form and the main-menu bar both using that data, and
 * returns all four pointers.
 */
#include "SkinWindow.h"

#include "SkinData.h"
#include "SkinForm.h"
#include "SkinMenuBar.h"

WindowSkin skinWindow(QWidget* window, QMenu* mainMenu, bool captionButtons)
{
    WindowSkin skin;
    skin.storedSkin = new TbsCompressedStoredSkin(window);
    skin.skinData = new TbsSkinData(window);
    skin.skinData->SetCompressedStoredSkin(skin.storedSkin);
    skin.skinForm = new TbsBusinessSkinForm(window);
    skin.skinForm->HideCaptionButtons = !captionButtons;
    skin.skinForm->BorderIcons = biSystemMenu;
    skin.skinForm->SetSkinData(skin.skinData);
    skin.skinForm->SetMenusSkinData(skin.skinData);
    skin.menuBar = new TbsSkinMainMenuBar(window);
    skin.menuBar->setObjectName(QStringLiteral("bsSkinMainMenuBar1"));
    skin.menuBar->SetSkinData(skin.skinData);
    skin.menuBar->SetBusinessSkinForm(skin.skinForm);
    skin.menuBar->SetMainMenu(mainMenu);
    return skin;
}
