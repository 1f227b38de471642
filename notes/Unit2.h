#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QFileDialog;
class QMdiSubWindow;
class QMenu;
class TFrame;
class TbsBusinessSkinForm;
class TbsCompressedStoredSkin;
class TbsSkinData;
class TbsSkinMainMenuBar;
class TFindDialog;
class TFontDialog;
class TPrintDialog;
class TPrinterSetupDialog;
class TRichEdit;

// The note window: one document in RichEdit1, bound to at most one file.
class TForm2 : public QWidget
{
    Q_OBJECT
public:
    // Creates the note inside the frame's client area; it is shown at once, centred and active.
    explicit TForm2(TFrame* owner);
    ~TForm2() override;

    // Binds the note to path and loads the file; a load error is passed on.
    void DateiLaden(const QString& path);

    // Answers whether the note may close, asking about unsaved changes.
    bool FormCloseQuery();

    QString Caption() const { return windowTitle(); }
    // The frame's find and replace dialog (Ctrl+F, Ctrl+H, F3).
    TFindDialog* FindDialog() const;
    QMdiSubWindow* Host() const { return m_host; }

    QString DateiName;

    TRichEdit* RichEdit1 = nullptr;
    TbsSkinMainMenuBar* bsSkinMainMenuBar1 = nullptr; // shows MainMenu1
    QMenu* MainMenu1 = nullptr;  // its actions are the items of the bar
    QMenu* PopupMenu1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    TFontDialog* FontDialog1 = nullptr;
    TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;
    TPrintDialog* PrintDialog1 = nullptr;
    TbsCompressedStoredSkin* bsXSystem = nullptr;
    TbsSkinData* bsSkinData1 = nullptr;
    TbsBusinessSkinForm* bsBusinessSkinForm1 = nullptr;

    QAction *Neu1, *Neu2, *Oeffnen1, *Schliessen1, *Speichern1, *Speichernals1, *Drucken1,
        *Druckereinrichten1, *Beenden1;
    QAction *Bearbeiten1, *Ausschneiden1, *Kopieren1, *Einfuegen1, *Loeschen1, *Allesauswaehlen1;
    QAction *Zeichen1, *Links1, *Rechts1, *Zentriert1, *Zeilenumbruch1, *Font1;
    QAction *Fenster1, *Neben1, *Hinter;
    QAction* Hilfe1;
    QAction *Ausschneiden2, *Kopieren2, *Einfuegen2;

public slots:
    void Neu2Click();
    void Oeffnen1Click();
    void Schliessen1Click();
    void Speichern1Click();
    void Speichernals1Click();
    void Drucken1Click();
    void Druckereinrichten1Click();
    void Beenden1Click();
    void Bearbeiten1Click();
    void AusschneidenClick();
    void KopierenClick();
    void EinfuegenClick();
    void Loeschen1Click();
    void Allesauswaehlen1Click();
    void AusrichtenClick();
    void Zeilenumbruch1Click();
    void Font1Click();
    void Neben1Click();
    void HinterClick();
    void Hilfe1Click();
    void bsSkinMainMenuBar1MouseLeave();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormKeyDown(QKeyEvent* event);
    void SetCaption(const QString& caption);
    // Saves; returns false when nothing was written (save as cancelled).
    bool Save();
    bool SaveAs();
    void BuildMenus();
    QAction* MenuItem(QMenu* menu, const char* name, const QString& caption, void (TForm2::*handler)());

    TFrame* m_owner;
    QAction* m_sender = nullptr; // the item whose handler runs
    QMdiSubWindow* m_host = nullptr;
    bool m_notLoaded = false; // bound to a file whose load failed
};

// The file name part of a path: everything after its last separator.
QString fileNamePart(const QString& path);
