/*
 * The reading side of RTF fields, and the builder's record of them. FieldReader keeps the open
 * fields on a stack indexed by depth. Instruction bytes are buffered and decoded into ASCII RTF
 * and plain text when the code page or part changes, or when a character arrives. When a result
 * starts in the text, resultStarts gives the field an id and passes the builder the chain of
 * enclosing fields and the innermost link. On close, a field inside an instruction becomes RTF in
 * its outer field; an unshown field is kept as RTF or shows its SYMBOL character.
 */
#include "RtfFields.h"

#include "CodePage.h"
#include "RtfDocumentBuilder.h"

namespace Rtf {

int FieldReader::open(bool inInstruction, bool inOuterResult)
{
    // At 16 open fields this returns -1, and the caller reads the group as a plain one.
    if (m_open.size() >= MaxDepth)
        return -1;
    // The outer field's pending bytes are decoded first, so they come before the nested field's
    // RTF.
    if (!m_open.empty())
        decode(m_open.back());
    m_open.push_back({});
    m_open.back().inInstruction = inInstruction;
    m_open.back().inOuterResult = inOuterResult;
    return int(m_open.size() - 1);
}

void FieldReader::flag(int field, std::string_view word)
{
    // Index -1 from a field that nested too deep lands here and is ignored.
    if (field < 0 || size_t(field) >= m_open.size())
        return;
    Open& f = m_open[size_t(field)];
    f.flags += QLatin1Char('\\') + QLatin1String(word.data(), qsizetype(word.size()));
}

void FieldReader::decode(Open& f)
{
    if (f.bytes.empty())
        return;
    QString text;
    CodePage::Decode(f.bytesCodePage, f.bytes, text);
    f.bytes.clear();
    append(f, f.bytesResult, text);
}

void FieldReader::append(Open& f, bool result, const QString& text)
{
    if (result) {
        f.result += asciiRtf(text);
    } else {
        f.instruction += asciiRtf(text);
        f.instructionText += text;
    }
}

void FieldReader::bytes(int field, bool result, std::string_view bytes, int codePage)
{
    if (field < 0 || size_t(field) >= m_open.size())
        return;
    Open& f = m_open[size_t(field)];
    // Bytes of one code page and part accumulate, so a double-byte character split over \'hh
    // escapes decodes whole; a switch decodes what came before.
    if (codePage != f.bytesCodePage || result != f.bytesResult)
        decode(f);
    f.bytesCodePage = codePage;
    f.bytesResult = result;
    f.bytes.append(bytes);
}

void FieldReader::character(int field, bool result, char16_t ch)
{
    if (field < 0 || size_t(field) >= m_open.size())
        return;
    Open& f = m_open[size_t(field)];
    // Pending bytes are decoded first, so they stay ahead of this character.
    decode(f);
    append(f, result, QString(QChar(ch)));
}

bool FieldReader::inInstruction(int field) const
{
    return field >= 0 && size_t(field) < m_open.size() && m_open[size_t(field)].inInstruction;
}

int FieldReader::resultStarts(int field)
{
    if (field < 0 || size_t(field) >= m_open.size())
        return 0;
    Open& f = m_open[size_t(field)];
    decode(f);
    // The id is made once; later calls return the same id without defining the field again.
    if (f.id)
        return f.id;
    f.id = newFieldId();
    // The fields whose results hold this one, and this one; the innermost link is the anchor.
    QList<Field> fields;
    QString href;
    // The walk goes outermost first. Fields in an instruction, and those whose result has not
    // started (id 0), are skipped. The last link found, the innermost, becomes href.
    for (size_t i = 0; i <= size_t(field); ++i) {
        const Open& o = m_open[i];
        if (o.inInstruction || !o.id)
            continue;
        fields.append({o.id, o.flags, o.instruction});
        if (const QString target = hyperlinkTarget(parseFieldInstruction(o.instructionText));
            !target.isEmpty())
            href = target;
    }
    m_builder.defineField(f.id, fields, href);
    return f.id;
}

QString FieldReader::rtf(const Open& f, const QString& result)
{
    return QLatin1String("{\\field") + f.flags + QLatin1String("{\\*\\fldinst ") + f.instruction +
           QLatin1String("}{\\fldrslt ") + result + QLatin1String("}}");
}

void FieldReader::close(int field, const CharState& around)
{
    // Only the innermost open field closes; any other index is ignored.
    if (field < 0 || size_t(field) + 1 != m_open.size())
        return;
    decode(m_open.back());
    if (m_open.back().inInstruction) {
        // A copy is taken, since pop_back would leave a reference dangling.
        const Open f = m_open.back();
        m_open.pop_back();
        if (!m_open.empty()) {
            Open& outer = m_open.back();
            (f.inOuterResult ? outer.result : outer.instruction) += rtf(f, f.result);
        }
        return;
    }
    Open& f = m_open.back();
    bool shown = f.shown || (f.id && m_builder.fieldShown(f.id));
    // In hidden text or a footnote, the field is kept as RTF rather than drawn as a symbol.
    if (!shown && !around.hidden && !m_builder.inFootnote()) {
        const FieldSymbol symbol = fieldSymbol(parseFieldInstruction(f.instructionText));
        if (symbol.shown) {
            CharState format = around;
            format.field = resultStarts(field);
            m_builder.appendSymbol(symbol, format);
            shown = true;
        }
    }
    if (!shown)
        m_builder.Keep(rtf(f, {}));
    if (f.id)
        m_builder.endField(f.id);
    m_open.pop_back();
    // A shown nested field marks its outer field shown, so the outer one is not also kept as RTF.
    if (shown && !m_open.empty())
        m_open.back().shown = true;
}

// The builder's side: the formats of fields' results.

void DocumentBuilder::defineField(int id, const QList<Field>& fields, const QString& href)
{
    m_fields.insert(id, {fields, href});
}

void DocumentBuilder::endField(int id)
{
    // Buffered text is flushed while the field's formats still exist, so that text carries them.
    flushText();
    m_fields.remove(id);
    m_shownFields.remove(id);
}

bool DocumentBuilder::fieldShown(int id)
{
    // Flushing first lets buffered characters of this field count as shown.
    flushText();
    return m_shownFields.contains(id);
}

void DocumentBuilder::appendSymbol(const FieldSymbol& symbol, const CharState& format)
{
    setFormat(format);
    flushText();
    QTextCharFormat f = charFormat(format);
    if (!symbol.face.isEmpty()) {
        f.setFontFamilies(QStringList{symbol.face});
        f.clearProperty(CharsetProperty);
    }
    if (symbol.symbol)
        f.setProperty(SymbolCharProperty, int(symbol.symbol));
    if (symbol.points > 0)
        f.setFontPointSize(symbol.points);
    // This makes fieldShown true for the field, so close does not keep it as RTF.
    m_shownFields.insert(format.field);
    insertShown(QString(QChar(symbol.shown)), f);
}

} // namespace Rtf
