#pragma once

#include "FieldFormat.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace Rtf {

class DocumentBuilder;
struct CharState;

// Fields as the reader meets them. A field in another field's instruction becomes part of that
// instruction (as RTF); a field in another's result shows its result inside the outer one, whose
// characters then carry both. A field whose result shows nothing is kept as a piece of RTF where it
// stood, except an empty SYMBOL result, which shows its character.
class FieldReader
{
public:
    explicit FieldReader(DocumentBuilder& builder) : m_builder(builder) {}

    // Fields nested deeper than this are read as the groups around them.
    static constexpr int MaxDepth = 16;

    // A \field group opens, in an instruction (inOuterResult: in the result of a field that is in an
    // instruction) or in the text; returns its index, or -1 when fields nest too deep.
    int open(bool inInstruction, bool inOuterResult = false);
    // A word of the field's group: \flddirty, \fldedit, \fldlock, \fldpriv.
    void flag(int field, std::string_view word);
    // Text of a field's instruction, or of the result of a field in an instruction.
    void bytes(int field, bool result, std::string_view bytes, int codePage);
    void character(int field, bool result, char16_t ch);
    // The field's result starts in the text: the id that its shown characters carry.
    int resultStarts(int field);
    // Whether the field is inside another's instruction.
    bool inInstruction(int field) const;
    // The field's group closes; around is the format of its group.
    void close(int field, const CharState& around);

private:
    struct Open
    {
        QString flags;
        QString instruction;     // ASCII RTF
        QString instructionText; // the same as plain text, without fields in it
        QString result;          // ASCII RTF, for a field in an instruction
        std::string bytes;       // not yet decoded
        int bytesCodePage = 0;
        bool bytesResult = false;
        bool inInstruction = false;
        bool inOuterResult = false;
        bool shown = false; // a field inside its result showed characters
        int id = 0;
    };
    void decode(Open& f);
    void append(Open& f, bool result, const QString& text);
    static QString rtf(const Open& f, const QString& result);

    DocumentBuilder& m_builder;
    std::vector<Open> m_open;
};

} // namespace Rtf
