#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// A file dialog in the program's manner: one entry per "text|patterns" pair of filter, the name typed
// without an extension gets defaultExtension, no overwrite question, no existence check.
QFileDialog* createFileDialog(QWidget* parent, const char* objectName, bool forSaving);

// Assigns a filter of the form "Text Files (*.txt)|*.txt|Alle Files(*.*)|*.*". Entries show exactly their
// text; "*.*" lists every file, also names without a dot.
void setDialogFilter(QFileDialog& dialog, const QString& filter, const QString& defaultExtension);

// The index of the entry selected in the dialog.
int selectedFilterIndex(const QFileDialog& dialog);
void selectFilterIndex(QFileDialog& dialog, int index);

// Shows the dialog; returns the chosen full path, or an empty string when cancelled.
QString runFileDialog(QFileDialog& dialog);

inline const QString NoteFileFilter = QStringLiteral("Text Files (*.txt)|*.txt|Alle Files(*.*)|*.*");
