#include "Unit2.h"

#include "FileDialogs.h"
#include "FileDrop.h"
#include "FindDialog.h"
#include "FontDialog.h"
#include "KeyCommands.h"
#include "NoteFile.h"
#include "NoteFont.h"
#include "Printing.h"
#include "SkinData.h"
#include "SkinForm.h"
#include "SkinMenuBar.h"
#include "SkinWindow.h"
#include "TApplication.h"
#include "TFrame.h"
#include "TRichEdit.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const QString NoName = QStringLiteral("ohne Namen");
constexpr int ClientWidth = 438;
constexpr int ClientHeight = 343;

// A message box centred on the screen rather than on its parent window.
class ScreenCentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
        if (!shown)
            return;
        const QRect area = shown->geometry();
        move(std::max(area.left(), area.left() + (area.width() - width()) / 2),
             std::max(area.top(), area.top() + (area.height() - height()) / 2));
    }
};
} // namespace

QString fileNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

TForm2::TForm2(TFrame* owner) : m_owner(owner)
{
    setObjectName(QStringLiteral("Form2"));
    setProperty("NoteWindow", true);

    const QFont font = NoteFont();
    setFont(font);

    RichEdit1 = new TRichEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->SetBaseFont(font);
    RichEdit1->SetWordWrap(false);
    RichEdit1->SetScrollBars(TRichEdit::ssNone);
    RichEdit1->installEventFilter(this);

    BuildMenus();

    // The built-in skin, decoded for this window; its menu bar shows MainMenu1.
    const WindowSkin skin = skinWindow(this, MainMenu1, false);
    bsXSystem = skin.storedSkin;
    bsSkinData1 = skin.skinData;
    bsBusinessSkinForm1 = skin.skinForm;
    bsSkinMainMenuBar1 = skin.menuBar;
    connect(bsSkinMainMenuBar1, &TbsSkinMainMenuBar::MouseLeave, this, &TForm2::bsSkinMainMenuBar1MouseLeave);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bsSkinMainMenuBar1);
    layout->addWidget(RichEdit1, 1);

    PrinterSetupDialog1 = new TPrinterSetupDialog(this);
    PrintDialog1 = new TPrintDialog(this);

    setContextMenuPolicy(Qt::CustomContextMenu);
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    auto popup = [this](const QPoint&) {
        RichEdit1->setFocus(Qt::MouseFocusReason);
        PopupMenu1->popup(QCursor::pos());
    };
    connect(this, &QWidget::customContextMenuRequested, this, popup);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this, popup);

    // The usual keys of file commands, without shortcut texts in the menu.
    const auto item = [](QAction* action) { return [action] { action->trigger(); }; };
    addKeyCommands(this, Qt::WidgetWithChildrenShortcut,
                   {{FileKeys::Save, item(Speichern1)},
                    {FileKeys::Open, item(Oeffnen1)},
                    {FileKeys::New, item(Neu2)},
                    {FileKeys::Print, item(Drucken1)}});
    // The keys of other editors: redo, close (asking as Esc does), exit; find and replace, which have
    // no menu items.
    const auto run = [](std::function<void()> command) { return [command] { Application->Run(command); }; };
    addKeyCommands(
        this, Qt::WidgetWithChildrenShortcut,
        {{QKeySequence(Qt::CTRL | Qt::Key_Y), run([this] { RichEdit1->redo(); })},
         {QKeySequence(Qt::CTRL | Qt::Key_W), run([this] { Schliessen1->trigger(); })},
         {QKeySequence(Qt::CTRL | Qt::Key_F4), run([this] { Schliessen1->trigger(); })},
         {FileKeys::Quit, run([this] { Beenden1->trigger(); })},
         {QKeySequence(Qt::CTRL | Qt::Key_F), run([this] { FindDialog()->Open(TFindDialog::Suchen, RichEdit1); })},
         {QKeySequence(Qt::CTRL | Qt::Key_H), run([this] { FindDialog()->Open(TFindDialog::Ersetzen, RichEdit1); })},
         {QKeySequence(Qt::Key_F3), run([this] { FindDialog()->FindAgain(RichEdit1, false); })},
         {QKeySequence(Qt::SHIFT | Qt::Key_F3), run([this] { FindDialog()->FindAgain(RichEdit1, true); })}});

    // Files dropped on the note open as notes of their own; dragged text goes to the editor as ever.
    auto* drops = new TFileDropFilter(this, [this](const QStringList& files) { m_owner->OpenFiles(files); });
    drops->Watch(this);
    drops->Watch(RichEdit1->viewport());

    SetCaption(QStringLiteral("Ohne Namen"));
    FormCreate();

    // Shown at once: centred in the frame's client area, active, the editor focused.
    QMdiArea* area = m_owner->ClientArea();
    m_host = new QMdiSubWindow;
    m_host->setObjectName(QStringLiteral("NoteHost"));
    m_host->setWidget(this);
    m_host->setAttribute(Qt::WA_DeleteOnClose);
    m_host->setWindowFlags(Qt::FramelessWindowHint);
    area->addSubWindow(m_host);
    // The client size lies inside the skin's title band and border.
    const QSize outer = QSize(ClientWidth, ClientHeight).grownBy(contentsMargins());
    resize(outer);
    m_host->adjustSize();
    const QSize frame = m_host->size() - size();
    m_host->resize(outer + frame.expandedTo(QSize(0, 0)));
    const QSize client = area->viewport()->size();
    m_host->move(std::max(0, (client.width() - m_host->width()) / 2),
                 std::max(0, (client.height() - m_host->height()) / 2));
    m_host->show();
    area->setActiveSubWindow(m_host);
    RichEdit1->setFocus(Qt::OtherFocusReason);
}

TForm2::~TForm2() = default;

TFindDialog* TForm2::FindDialog() const
{
    return TFindDialog::Of(m_owner->ClientArea());
}

QAction* TForm2::MenuItem(QMenu* menu, const char* name, const QString& caption, void (TForm2::*handler)())
{
    return addCommand(menu, name, caption, this, [this, handler](QAction* chosen) {
        m_sender = chosen;
        (this->*handler)();
    });
}

void TForm2::BuildMenus()
{
    MainMenu1 = new QMenu(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    auto submenu = [this](const char* name, const QString& caption) {
        auto* menu = new QMenu(caption, this);
        QAction* item = menu->menuAction();
        item->setObjectName(QLatin1String(name));
        MainMenu1->addAction(item);
        return menu;
    };
    auto separator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };

    QMenu* datei = submenu("Neu1", QStringLiteral("&Datei"));
    Neu1 = datei->menuAction();
    Neu2 = MenuItem(datei, "Neu2", QStringLiteral("&Neu"), &TForm2::Neu2Click);
    Oeffnen1 = MenuItem(datei, "Oeffnen1", QStringLiteral("&Öffnen"), &TForm2::Oeffnen1Click);
    Schliessen1 = MenuItem(datei, "Schliessen1", QStringLiteral("&Schließen"), &TForm2::Schliessen1Click);
    separator(datei, "N5");
    Speichern1 = MenuItem(datei, "Speichern1", QStringLiteral("S&peichern"), &TForm2::Speichern1Click);
    Speichernals1 =
        MenuItem(datei, "Speichernals1", QStringLiteral("Sp&eichern unter"), &TForm2::Speichernals1Click);
    separator(datei, "N6");
    Drucken1 = MenuItem(datei, "Drucken1", QStringLiteral("&Drucken"), &TForm2::Drucken1Click);
    Druckereinrichten1 = MenuItem(datei, "Druckereinrichten1", QStringLiteral("Dr&uckereinrichtung"),
                                  &TForm2::Druckereinrichten1Click);
    separator(datei, "N1");
    Beenden1 = MenuItem(datei, "Beenden1", QStringLiteral("&Beenden"), &TForm2::Beenden1Click);

    // "&Bearbeiten" has entries and a handler of its own, which runs each time its entries open.
    QMenu* bearbeiten = submenu("Bearbeiten1", QStringLiteral("&Bearbeiten"));
    Bearbeiten1 = bearbeiten->menuAction();
    connect(Bearbeiten1, &QAction::triggered, this, &TForm2::Bearbeiten1Click);
    Ausschneiden1 =
        MenuItem(bearbeiten, "Ausschneiden1", QStringLiteral("&Ausschneiden"), &TForm2::AusschneidenClick);
    Kopieren1 = MenuItem(bearbeiten, "Kopieren1", QStringLiteral("&Kopieren"), &TForm2::KopierenClick);
    Einfuegen1 = MenuItem(bearbeiten, "Einfuegen1", QStringLiteral("&Einfügen"), &TForm2::EinfuegenClick);
    Loeschen1 = MenuItem(bearbeiten, "Loeschen1", QStringLiteral("&Löschen"), &TForm2::Loeschen1Click);
    separator(bearbeiten, "N2");
    Allesauswaehlen1 = MenuItem(bearbeiten, "Allesauswaehlen1", QStringLiteral("Alles a&uswählen"),
                                &TForm2::Allesauswaehlen1Click);
    // The shortcuts are shown only: the keys themselves go to the editor, which copies, deletes and
    // toggles overwrite on its own.
    const std::pair<QAction*, QKeySequence> shortcuts[] = {{Kopieren1, QKeySequence(Qt::CTRL | Qt::Key_C)},
                                                           {Einfuegen1, QKeySequence(Qt::Key_Insert)},
                                                           {Loeschen1, QKeySequence(Qt::Key_Delete)}};
    for (const auto& [action, keys] : shortcuts) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
    }

    QMenu* zeichen = submenu("Zeichen1", QStringLiteral("&Zeichen"));
    Zeichen1 = zeichen->menuAction();
    Links1 = MenuItem(zeichen, "Links1", QStringLiteral("&Links"), &TForm2::AusrichtenClick);
    Rechts1 = MenuItem(zeichen, "Rechts1", QStringLiteral("&Rechts"), &TForm2::AusrichtenClick);
    Zentriert1 = MenuItem(zeichen, "Zentriert1", QStringLiteral("&Zentriert"), &TForm2::AusrichtenClick);
    separator(zeichen, "N3");
    Zeilenumbruch1 =
        MenuItem(zeichen, "Zeilenumbruch1", QStringLiteral("Zeilen&umbruch"), &TForm2::Zeilenumbruch1Click);
    separator(zeichen, "N4");
    Font1 = MenuItem(zeichen, "Font1", QStringLiteral("&Schrift"), &TForm2::Font1Click);
    // Check marks are set by the handlers only, never toggled by choosing the item.
    for (QAction* item : {Links1, Rechts1, Zentriert1, Zeilenumbruch1})
        item->setCheckable(true);
    Links1->setChecked(true);

    QMenu* fenster = submenu("Fenster1", QStringLiteral("&Fenster"));
    Fenster1 = fenster->menuAction();
    Neben1 = MenuItem(fenster, "Neben1", QStringLiteral("&Nebeneinander"), &TForm2::Neben1Click);
    Hinter = MenuItem(fenster, "Hinter", QStringLiteral("&Untereinander"), &TForm2::HinterClick);

    Hilfe1 = MenuItem(MainMenu1, "Hilfe1", QStringLiteral("&Hilfe"), &TForm2::Hilfe1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Ausschneiden2 =
        MenuItem(PopupMenu1, "Ausschneiden2", QStringLiteral("&Ausschneiden"), &TForm2::AusschneidenClick);
    Kopieren2 = MenuItem(PopupMenu1, "Kopieren2", QStringLiteral("&Kopieren"), &TForm2::KopierenClick);
    Einfuegen2 = MenuItem(PopupMenu1, "Einfuegen2", QStringLiteral("&Einfügen"), &TForm2::EinfuegenClick);
}

void TForm2::FormCreate()
{
    DateiName = NoName;
    // The save and font dialogs are built at their first use: building them for every new note
    // would slow down its creation for nothing.
}

void TForm2::SetCaption(const QString& caption)
{
    const QString shown = displayFileName(caption); // a name that is not UTF-8 as the user reads it
    setWindowTitle(shown);
    RichEdit1->setAccessibleName(shown);
}

void TForm2::DateiLaden(const QString& path)
{
    DateiName = path;
    SetCaption(fileNamePart(path));
    // Until the file has been read, the note does not hold it: a save must not write over it.
    m_notLoaded = true;
    readNoteFile(DateiName, *RichEdit1);
    m_notLoaded = false;
    RichEdit1->SetSelection(0, 0);
    RichEdit1->SetModified(false);
}

bool TForm2::Save()
{
    // A note whose file could not be read never writes over it: it saves under a name chosen in the
    // dialog, unless the file is still missing (then the save creates it).
    if (DateiName == NoName || (m_notLoaded && noteFileExists(DateiName)))
        return SaveAs();
    writeNoteFile(DateiName, *RichEdit1);
    RichEdit1->SetModified(false);
    return true;
}

bool TForm2::SaveAs()
{
    if (!SaveDialog1) {
        SaveDialog1 = createFileDialog(this, "SaveDialog1", true);
        setDialogFilter(*SaveDialog1, NoteFileFilter, QStringLiteral("txt"));
    }
    // A folder that is gone (a save into it failed) would leave the dialog where it is, showing the
    // path relative to that folder: the name alone is pre-filled then.
    const QFileInfo bound(DateiName);
    if (DateiName == NoName || !bound.isAbsolute() || bound.absoluteDir().exists())
        SaveDialog1->selectFile(DateiName);
    else
        SaveDialog1->selectFile(bound.fileName());
    const QString path = runFileDialog(*SaveDialog1);
    if (path.isEmpty())
        return false;
    DateiName = path;
    SetCaption(fileNamePart(path));
    m_notLoaded = false;
    return Save();
}

void TForm2::Speichern1Click()
{
    Save();
}
void TForm2::Speichernals1Click()
{
    SaveAs();
}

bool TForm2::FormCloseQuery()
{
    // The note being printed stays until its job has ended.
    if (isPrinting(RichEdit1))
        return false;
    if (!RichEdit1->Modified())
        return true;

    // The note asked about is the one in front, so that the user sees which one it is.
    if (m_host && m_host->mdiArea()) {
        m_host->mdiArea()->setActiveSubWindow(m_host);
        m_host->raise();
    }
    ScreenCentredMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigung"),
                                QStringLiteral("Änderungen speichern in %1?").arg(displayFileName(DateiName)),
                                QMessageBox::NoButton, window());
    box.setObjectName(QStringLiteral("CloseQuery"));
    QPushButton* ja = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    QPushButton* abbrechen = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(ja);
    box.setEscapeButton(abbrechen);
    box.exec();

    if (box.clickedButton() == ja)
        return Save(); // nothing saved (save as cancelled): the note stays open
    if (box.clickedButton() == abbrechen || box.clickedButton() == nullptr)
        return false;
    return true;
}

void TForm2::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    Application->Run([&] { mayClose = FormCloseQuery(); });
    // FormClose: the note is freed after the current handler (its host deletes itself later).
    event->setAccepted(mayClose);
}

void TForm2::Schliessen1Click()
{
    m_host->close();
}

void TForm2::FormKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        m_host->close();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RichEdit1 && event->type() == QEvent::KeyPress)
        FormKeyDown(static_cast<QKeyEvent*>(event)); // the key then goes on to the editor
    return QWidget::eventFilter(watched, event);
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Keys the editor leaves, Esc among them, stop at the note: they never reach the frame.
    event->accept();
}

void TForm2::Neu2Click()
{
    m_owner->Neu1Click();
}
void TForm2::bsSkinMainMenuBar1MouseLeave()
{
    bsSkinMainMenuBar1->RebuildItems();
}
void TForm2::Oeffnen1Click()
{
    m_owner->Oeffnen1Click();
}
void TForm2::Beenden1Click()
{
    m_owner->Beenden1Click();
}
void TForm2::Neben1Click()
{
    m_owner->Tile();
}
void TForm2::HinterClick()
{
    m_owner->Cascade();
}

void TForm2::Hilfe1Click()
{
    Application->HelpCommand(HELP_CONTEXT, 2000);
}

void TForm2::Drucken1Click()
{
    if (PrintDialog1->Execute())
        printRichEdit(*RichEdit1, DateiName);
}
void TForm2::Druckereinrichten1Click()
{
    PrinterSetupDialog1->Execute();
}

// Editing commands: each hands the work to the editor.
void TForm2::AusschneidenClick()
{
    RichEdit1->CutToClipboard();
}
void TForm2::KopierenClick()
{
    RichEdit1->CopyToClipboard();
}
void TForm2::EinfuegenClick()
{
    RichEdit1->PasteFromClipboard();
}
void TForm2::Loeschen1Click()
{
    RichEdit1->ClearSelection();
}
void TForm2::Allesauswaehlen1Click()
{
    RichEdit1->SelectAllText();
}

// Runs each time "&Bearbeiten" opens; the context menu keeps what the last opening left.
void TForm2::Bearbeiten1Click()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    bool offersText = false;
    if (data) {
        offersText = data->hasText() || data->hasHtml();
        for (const char* rtf : {"text/rtf", "application/rtf", "text/richtext"})
            offersText = offersText || data->hasFormat(QLatin1String(rtf));
    }
    Einfuegen1->setEnabled(offersText);
    Einfuegen2->setEnabled(Einfuegen1->isEnabled());
    const bool selected = RichEdit1->SelLength() > 0;
    for (QAction* item : {Ausschneiden1, Ausschneiden2, Kopieren1, Kopieren2, Loeschen1})
        item->setEnabled(selected);
}

// Formatting commands.
void TForm2::AusrichtenClick()
{
    for (QAction* item : {Links1, Rechts1, Zentriert1})
        item->setChecked(false);
    m_sender->setChecked(true);
    Qt::Alignment alignment = Qt::AlignLeft;
    if (Links1->isChecked())
        alignment = Qt::AlignLeft;
    else if (Rechts1->isChecked())
        alignment = Qt::AlignRight;
    else if (Zentriert1->isChecked())
        alignment = Qt::AlignHCenter;
    RichEdit1->SetParaAlignment(alignment);
}

void TForm2::Zeilenumbruch1Click()
{
    RichEdit1->SetWordWrap(!RichEdit1->WordWrap());
    RichEdit1->SetScrollBars(RichEdit1->WordWrap() ? TRichEdit::ssVertical : TRichEdit::ssBoth);
    Zeilenumbruch1->setChecked(RichEdit1->WordWrap());
}

void TForm2::Font1Click()
{
    // The dialog starts from the editor's base font, not from the selection.
    const QFont base = RichEdit1->BaseFont();
    TFontChoice preset;
    preset.name = base.family();
    preset.size = base.pointSize() > 0 ? base.pointSize() : qRound(base.pixelSize() * 72.0 / 96.0);
    preset.bold = base.weight() > QFont::Normal;
    preset.italic = base.italic();
    preset.underline = base.underline();
    preset.strikeOut = base.strikeOut();
    if (!FontDialog1)
        FontDialog1 = new TFontDialog(this);
    FontDialog1->Font = preset;
    if (!FontDialog1->Execute())
        return;
    const TFontChoice& font = FontDialog1->Font;
    RichEdit1->SetSelColor(font.color);
    RichEdit1->SetSelFaceName(font.name.left(31));
    RichEdit1->SetSelCharset(font.charset);
    RichEdit1->SetSelStyle(font.bold, font.italic, font.underline, font.strikeOut);
    RichEdit1->SetSelSizeTwentieths(font.size * 20);
}
