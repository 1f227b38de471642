#pragma once

#include "FlatHtml.h"

class QTextCursor;
class QTextDocument;

// What Qt read of flat HTML (FlatHtml), put into a note as its own paragraphs: the markers become
// table paragraphs (TableProperty, CellEndProperty) and list items (ListProperty, the mark and a tab
// with ListMarkProperty, a hanging indent); Qt's frames, lists and rulers are not taken over. One
// pass over what Qt read; the paragraphs go in at cursor, which ends after them.
namespace PastedParagraphs {

void insert(QTextCursor& cursor, const QTextDocument& read, const FlatHtml::Result& flat);

// A list item's indent in pixels: the left margin of its level and the mark's place before it.
constexpr double ListIndent = 24; // 0.25 in at 96 dpi

} // namespace PastedParagraphs
