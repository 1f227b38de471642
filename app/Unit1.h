#pragma once

#include "TFrame.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QFileDialog;
class QMdiArea;
class QMenu;
class QSessionManager;
class TForm2;
class TbsBusinessSkinForm;
class TbsCompressedStoredSkin;
class TbsSkinData;
class TbsSkinMainMenuBar;

// The directory of the program file without a trailing separator; set by the frame's creation.
extern QString ProgrammPfad;

// ProgrammPfad's rule: cut the path after its last separator, then drop that separator.
QString ProgramDirectory(const QString& programFile);

// The frame window: the MDI parent that holds the notes; closing it ends the run.
class TForm1 : public QMainWindow, public TFrame
{
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QMdiArea* ClientArea() const override { return MdiArea; }
    // The notes in the order the exit asks them: most recently focused first.
    QList<TForm2*> Notes() const;

    QMdiArea* MdiArea = nullptr;
    QMenu* MainMenu1 = nullptr;
    TbsSkinMainMenuBar* bsSkinMainMenuBar1 = nullptr; // shows MainMenu1
    TbsCompressedStoredSkin* bsXSystem = nullptr;
    TbsSkinData* bsSkinData1 = nullptr;
    TbsBusinessSkinForm* bsBusinessSkinForm1 = nullptr;
    QAction *Datei1, *Neu1, *Oeffnen1, *Beenden1;

public slots:
    void Neu1Click() override;
    void Oeffnen1Click() override;
    void Beenden1Click() override;
    void Tile() override;
    void Cascade() override;
    // Opens each file in a new note as the open command does; an untouched first note then goes.
    void OpenFiles(const QStringList& paths) override;
    // Raises the frame above other windows and gives it the keyboard.
    void ComeToFront();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    // Asks every note whether it may close; the first refusal ends the asking.
    bool NotesMayClose();
    void CommitData(QSessionManager& manager);

    bool m_shown = false;
    QPointer<TForm2> m_firstNote; // the note the start-up made, while it lives
};

// The one frame window.
extern TForm1* Form1;

// The open dialog shared by every open command.
QFileDialog* OpenDialog1();
