#pragma once

#include "SkinData.h"
#include "SkinForm.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// The offscreen platform cannot shape, raise or grab: the outline is checked on the widget's mask.
inline void quietMaskWarnings()
{
    static const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            static const char* const unsupported[] = {"does not support setting window masks",
                                                      "does not support raise()",
                                                      "does not support grabbing the keyboard"};
            for (const char* text : unsupported)
                if (message.contains(QLatin1String(text)))
                    return;
            previous(type, context, message);
        });
}

// A form carrying the built-in skin the way the program's windows do: its own stored skin, skin data
// and skin form, and a white client widget filling the area inside the frame.
struct SkinnedForm
{
    QWidget* form = nullptr;
    QWidget* client = nullptr;
    TbsSkinData* skin = nullptr;
    TbsBusinessSkinForm* skinForm = nullptr;

    QWidget* Host() const { return skinForm->WindowHost(); }
};

inline SkinnedForm makeSkinnedForm(QWidget* form, bool hideCaptionButtons)
{
    SkinnedForm f;
    f.form = form;
    auto* stored = new TbsCompressedStoredSkin(form);
    f.skin = new TbsSkinData(form);
    f.skin->SetCompressedStoredSkin(stored);
    f.skinForm = new TbsBusinessSkinForm(form);
    f.skinForm->HideCaptionButtons = hideCaptionButtons;
    f.skinForm->BorderIcons = biSystemMenu;
    f.skinForm->SetSkinData(f.skin);
    f.skinForm->SetMenusSkinData(f.skin);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    f.client = new QWidget;
    f.client->setAutoFillBackground(true);
    QPalette palette = f.client->palette();
    palette.setColor(QPalette::Window, Qt::white);
    f.client->setPalette(palette);
    layout->addWidget(f.client);
    return f;
}

// A frame like the program's: a top-level main window with an MDI area, skinned, with close and the
// system-menu button working.
struct SkinnedFrame
{
    std::unique_ptr<QMainWindow> window;
    QMdiArea* area = nullptr;
    SkinnedForm skinned;

    SkinnedFrame()
    {
        window = std::make_unique<QMainWindow>();
        window->setWindowTitle(QStringLiteral("Tolvane Notizen"));
        auto* stored = new TbsCompressedStoredSkin(window.get());
        skinned.form = window.get();
        skinned.skin = new TbsSkinData(window.get());
        skinned.skin->SetCompressedStoredSkin(stored);
        skinned.skinForm = new TbsBusinessSkinForm(window.get());
        skinned.skinForm->BorderIcons = biSystemMenu;
        skinned.skinForm->SetSkinData(skinned.skin);
        area = new QMdiArea;
        window->setCentralWidget(area);
        window->resize(640, 480);
        window->show();
        window->activateWindow();
    }

    // A note-like window in the area: skinned, its title-bar buttons inert.
    SkinnedForm addNote(const QString& title, const QSize& size = QSize(438, 343))
    {
        auto* form = new QWidget;
        form->setWindowTitle(title);
        SkinnedForm note = makeSkinnedForm(form, true);
        QMdiSubWindow* sub = area->addSubWindow(form);
        sub->resize(size);
        sub->show();
        return note;
    }
};

// The darkest pixel of an area of an image (by grey level).
inline QColor darkestPixel(const QImage& image, const QRect& area)
{
    QColor darkest = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(darkest.rgb()))
                darkest = image.pixelColor(x, y);
    return darkest;
}
