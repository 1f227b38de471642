#pragma once

#include <QList>
#include <QString>
#include <QTextFormat>

class QTextCharFormat;

// Fields of a document (links, page numbers, symbols, ...). The characters of a field's result carry
// the field: its instruction as read (the content of \fldinst as ASCII RTF, so that a save puts it
// back as it was), the words of its group (\flddirty, \fldedit, \fldlock, \fldpriv) and a
// process-wide id, so that two neighbouring fields with the same instruction stay two. A field in
// another field's result carries both, outermost first. A link also sets Qt's anchor.
constexpr int FieldInstructionsProperty = QTextFormat::UserProperty + 0x118; // QStringList
constexpr int FieldIdsProperty = QTextFormat::UserProperty + 0x119;          // QString: ids, spaced
constexpr int FieldFlagsProperty = QTextFormat::UserProperty + 0x11a;        // QStringList

struct Field
{
    int id = 0;
    QString flags;       // ASCII RTF: "\flddirty", or empty
    QString instruction; // ASCII RTF
    bool operator==(const Field&) const = default;
};

int newFieldId();

// The fields a character belongs to, outermost first.
QList<Field> fieldsOf(const QTextCharFormat& format);
// Sets the fields of a format, and the anchor to href when it is not empty; no fields and no href
// clear both.
void setFields(QTextCharFormat& format, const QList<Field>& fields, const QString& href);
// The format without fields and anchor.
void clearFields(QTextCharFormat& format);

// What a field instruction (as plain text) says.
struct FieldInstruction
{
    QString type;                              // upper case: HYPERLINK, SYMBOL, PAGE, ...
    QStringList args;                          // arguments before and between switches, unquoted
    QList<std::pair<QChar, QString>> switches; // \l "bookmark": ('l', "bookmark"); no argument: empty
};
FieldInstruction parseFieldInstruction(const QString& text);

// The target of a HYPERLINK instruction: its address, "#name" for \l "name" (after the address when
// both are given); empty when the instruction is no link or names no target.
QString hyperlinkTarget(const FieldInstruction& instruction);

// The instruction, as ASCII RTF, of a link to href (a "#name" target as \l "name").
QString hyperlinkInstruction(const QString& href);

// The character a SYMBOL instruction shows, with the face and size it names.
struct FieldSymbol
{
    char16_t shown = 0;  // 0: the instruction is no symbol
    char16_t symbol = 0; // the character of a symbol face (U+F0xx) that shown stands for, else 0
    QString face;
    double points = 0; // 0: the size of the text around it
};
FieldSymbol fieldSymbol(const FieldInstruction& instruction);

// The plain text of an instruction kept as ASCII RTF, without the fields in it.
QString instructionText(const QString& rtf);

// Text as ASCII RTF: \, { and } escaped, tabs and line breaks as words, \uN ? beyond ASCII.
QString asciiRtf(const QString& text);

// Whether a link target opens with the desktop's handler on Ctrl+click: http, https and mailto only.
bool opensExternally(const QString& href);
