#pragma once

#include "TextSearch.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class TRichEdit;

// The frame's find and replace dialog, not modal: "Suchen" (Ctrl+F) and "Ersetzen" (Ctrl+H) are the
// same window with or without its replace field. It works on the note in front of the frame.
class TFindDialog : public QDialog
{
    Q_OBJECT
public:
    enum TMode { Suchen, Ersetzen };

    // The dialog of the frame that holds area, made at its first use.
    static TFindDialog* Of(QMdiArea* area);

    // Shows the dialog in mode, its search field focused and filled with the editor's selection when
    // that lies within one paragraph.
    void Open(TMode mode, TRichEdit* editor);
    // F3 (forward) and Shift+F3 (backward) with the text last searched; without one, "Suchen" opens.
    void FindAgain(TRichEdit* editor, bool backward);

    TMode Mode() const { return m_mode; }
    TSearchOptions Options() const;

public slots:
    void WeitersuchenClick();
    void ErsetzenClick();
    void AlleErsetzenClick();

private:
    TFindDialog(QMdiArea* area);
    TRichEdit* Target() const;
    // Finds from the editor's selection in the direction of options, selects the match; says so when
    // there is none. Returns whether it found one.
    bool Find(TRichEdit* editor, const TSearchOptions& options);
    void UpdateButtons();
    // Moves the dialog off the match between start and end when it covers it.
    void KeepClearOf(TRichEdit* editor, int start, int end);
    void SayNotFound(QWidget* owner, const QString& text);
    // The frame takes the keys back whenever a window of the program closes; the dialog, still open,
    // takes them again just after.
    void TakeKeysBack();

    QPointer<QMdiArea> m_area;
    TMode m_mode = Suchen;
    QLineEdit* m_findEdit;
    QLabel* m_replaceLabel;
    QLineEdit* m_replaceEdit;
    QCheckBox* m_wholeWord;
    QCheckBox* m_matchCase;
    QGroupBox* m_direction;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QPushButton* m_findNext;
    QPushButton* m_replace;
    QPushButton* m_replaceAll;
};

// Runs a long search under a progress window that shows after a moment; Esc or "Abbrechen" in it stops
// the search. Use as a TSearchProgress.
class TSearchProgressWindow
{
public:
    explicit TSearchProgressWindow(QWidget* parent);
    ~TSearchProgressWindow();
    bool operator()(qint64 done, qint64 total);
    bool Shown() const { return m_shown; }

private:
    QWidget* m_parent;
    QElapsedTimer m_clock;
    QPointer<QProgressDialog> m_window;
    bool m_stopped = false;
    bool m_shown = false;
};
