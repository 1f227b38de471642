#include "Unit1.h"

#include "FileDialogs.h"
#include "FileDrop.h"
#include "HelpSetup.h"
#include "KeyCommands.h"
#include "SkinData.h"
#include "SkinForm.h"
#include "SkinMdiBackground.h"
#include "SkinMenuBar.h"
#include "SkinWindow.h"
#include "TApplication.h"
#include "TRichEdit.h"
#include "Taskbar.h"
#include "Unit2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QTextDocument>

#include <cmath>

QString ProgrammPfad;
TForm1* Form1 = nullptr;

namespace {
constexpr int ClientWidth = 560;
constexpr int ClientHeight = 405;
} // namespace

QString ProgramDirectory(const QString& programFile)
{
    QString path = programFile.left(programFile.lastIndexOf(u'/') + 1);
    path.chop(1);
    return path;
}

QFileDialog* OpenDialog1()
{
    static QPointer<QFileDialog> dialog;
    if (!dialog) {
        dialog = createFileDialog(nullptr, "OpenDialog1", false);
        dialog->setParent(Form1, dialog->windowFlags());
    }
    return dialog;
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tolvane Notizen"));
    setProperty("HelpContext", 1070);
    // The frame takes the keys only when it holds no note (see below): a click on its title band or
    // on the area behind the notes leaves them with the active note.
    setFocusPolicy(Qt::NoFocus);

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    MdiArea->setFocusPolicy(Qt::NoFocus);
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(MdiArea);

    MainMenu1 = new QMenu(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto* datei = new QMenu(QStringLiteral("&Datei"), this);
    Datei1 = datei->menuAction();
    Datei1->setObjectName(QStringLiteral("Datei1"));
    MainMenu1->addAction(Datei1);
    auto item = [this, datei](const char* name, const QString& caption, void (TForm1::*handler)()) {
        return addCommand(datei, name, caption, this, [this, handler](QAction*) { (this->*handler)(); });
    };
    Neu1 = item("Neu1", QStringLiteral("&Neu"), &TForm1::Neu1Click);
    Oeffnen1 = item("Oeffnen1", QStringLiteral("&Öffnen"), &TForm1::Oeffnen1Click);
    datei->addSeparator()->setObjectName(QStringLiteral("N1"));
    Beenden1 = item("Beenden1", QStringLiteral("&Beenden"), &TForm1::Beenden1Click);

    // The built-in skin: title bar, border and the area behind the notes; the frame's own menu in a
    // skinned bar that, like the notes' bars, is rebuilt when the pointer leaves it.
    const WindowSkin skin = skinWindow(this, MainMenu1, true);
    bsXSystem = skin.storedSkin;
    bsSkinData1 = skin.skinData;
    bsBusinessSkinForm1 = skin.skinForm;
    bsSkinMainMenuBar1 = skin.menuBar;
    SkinMdiBackground(MdiArea, bsSkinData1);
    connect(bsSkinMainMenuBar1, &TbsSkinMainMenuBar::MouseLeave, bsSkinMainMenuBar1,
            &TbsSkinMainMenuBar::RebuildItems);
    setMenuWidget(bsSkinMainMenuBar1);

    // The file keys of the notes also work while the frame itself has the keyboard; saving and printing
    // then go to the active note.
    const auto activeNoteItem = [this](QAction* TForm2::*item) {
        if (QMdiSubWindow* active = MdiArea->activeSubWindow())
            if (auto* note = qobject_cast<TForm2*>(active->widget()))
                (note->*item)->trigger();
    };
    addKeyCommands(this, Qt::WidgetShortcut,
                   {{FileKeys::New, [this] { Application->Run([this] { Neu1Click(); }); }},
                    {FileKeys::Open, [this] { Application->Run([this] { Oeffnen1Click(); }); }},
                    {FileKeys::Quit, [this] { Application->Run([this] { Beenden1Click(); }); }},
                    {FileKeys::Save, [activeNoteItem] { activeNoteItem(&TForm2::Speichern1); }},
                    {FileKeys::Print, [activeNoteItem] { activeNoteItem(&TForm2::Drucken1); }}});
    // Files dropped on the frame open as notes.
    auto* drops = new TFileDropFilter(this, [this](const QStringList& files) { OpenFiles(files); });
    drops->Watch(this);
    drops->Watch(MdiArea->viewport());

    connect(qApp, &QGuiApplication::commitDataRequest, this, &TForm1::CommitData);
    // With the last note gone the frame itself takes the keys, so that Esc, F1 and its menu work.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        if (!active && MdiArea->subWindowList().isEmpty())
            setFocus(Qt::OtherFocusReason); // at once, or when the frame is next activated
    });

    // Client size 560 x 405 below the menu bar and inside the skin's border, centred on the screen
    // when first shown.
    resize(QSize(ClientWidth, ClientHeight + bsSkinMainMenuBar1->height()).grownBy(contentsMargins()));
    const QRect screenRect = screen()->geometry();
    move(screenRect.x() + std::max(0, (screenRect.width() - width()) / 2),
         screenRect.y() + std::max(0, (screenRect.height() - height()) / 2));

    Form1 = this;
    FormCreate();
}

TForm1::~TForm1()
{
    // FormDestroy: help first, then the notes go down with the frame without being asked again.
    shutDownHelp();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate()
{
    ProgrammPfad = ProgramDirectory(QCoreApplication::applicationFilePath());
    prepareHelp(this);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    SkipTaskbar(this);
    keepKeyboardFocus(this);
    Application->Run([this] { Neu1Click(); });
    const QList<QMdiSubWindow*> notes = MdiArea->subWindowList(QMdiArea::CreationOrder);
    if (!notes.isEmpty())
        m_firstNote = qobject_cast<TForm2*>(notes.first()->widget());
}

void TForm1::Neu1Click()
{
    new TForm2(this);
}

void TForm1::Oeffnen1Click()
{
    QFileDialog* dialog = OpenDialog1();
    setDialogFilter(*dialog, NoteFileFilter, QStringLiteral("txt"));
    const QString path = runFileDialog(*dialog);
    if (path.isEmpty())
        return;
    dialog->selectFile(path); // stands pre-filled at the next use
    auto* note = new TForm2(this);
    note->DateiLaden(path);
}

void TForm1::Beenden1Click()
{
    close();
}

QList<TForm2*> TForm1::Notes() const
{
    QList<TForm2*> notes;
    const QList<QMdiSubWindow*> history = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        if (auto* note = qobject_cast<TForm2*>((*it)->widget()))
            notes << note;
    return notes;
}

bool TForm1::NotesMayClose()
{
    for (QPointer<TForm2> note : Notes())
        if (note && !note->FormCloseQuery())
            return false;
    return true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    Application->Run([&] { mayClose = NotesMayClose(); });
    event->setAccepted(mayClose);
    if (mayClose)
        QCoreApplication::quit();
}

void TForm1::CommitData(QSessionManager& manager)
{
    if (!manager.allowsInteraction()) {
        return;
    }
    bool mayEnd = false;
    Application->Run([&] { mayEnd = NotesMayClose(); });
    manager.release();
    if (!mayEnd)
        manager.cancel();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // FormKeyDown: Esc closes the frame, whatever modifiers are held.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::Tile()
{
    // Horizontal tiling: up to three notes are full-width bands one above the other; more form rows.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    const int n = int(windows.size());
    if (n == 0)
        return;
    const QRect area = MdiArea->viewport()->rect();
    const int rows = n <= 3 ? n : int(std::sqrt(double(n)));
    int index = 0;
    for (int row = 0; row < rows; ++row) {
        const int inRow = n / rows + (row >= rows - n % rows ? 1 : 0);
        const int top = area.height() * row / rows;
        const int bottom = area.height() * (row + 1) / rows;
        for (int col = 0; col < inRow; ++col, ++index) {
            const int left = area.width() * col / inRow;
            const int right = area.width() * (col + 1) / inRow;
            windows[index]->showNormal();
            windows[index]->setGeometry(left, top, right - left, bottom - top);
        }
    }
}

void TForm1::Cascade()
{
    MdiArea->cascadeSubWindows();
}

void TForm1::OpenFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Each file as the open command opens it: a new note, then DateiLaden; an error ends only its file.
    // Notes opened together are cascaded from the area's top left, each a title band further down and
    // right and made smaller where it would leave the area; one too small starts again at the top.
    const QSize area = MdiArea->viewport()->size();
    int step = 0;
    for (const QString& path : paths) {
        auto* note = new TForm2(this);
        if (paths.size() > 1) {
            QMdiSubWindow* host = note->Host();
            const QSize full = host->size();
            const auto fitted = [&](int offset) { return full.boundedTo(area - QSize(offset, offset)); };
            int offset = note->contentsMargins().top() * step;
            if (step > 0 && (fitted(offset).width() < full.width() / 2 || fitted(offset).height() < full.height() / 2)) {
                step = 0;
                offset = 0;
            }
            host->setGeometry(QRect(QPoint(offset, offset), fitted(offset)));
            ++step;
        }
        Application->Run([&] { note->DateiLaden(path); });
    }
    // The empty note of the start-up is not wanted once files are open.
    if (m_firstNote && m_firstNote->DateiName == QStringLiteral("ohne Namen") &&
        !m_firstNote->RichEdit1->Modified() && m_firstNote->RichEdit1->document()->isEmpty())
        m_firstNote->Host()->close();
    m_firstNote = nullptr;
}

void TForm1::ComeToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
