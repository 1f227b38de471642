#pragma once

// Context help of the whole application: F1 walks up from the widget with the keyboard focus to the first
// one whose dynamic property "HelpContext" is not 0 and asks the application for context help with that
// number. The walk stops at the window's border and at a note window (property "NoteWindow"), so F1
// inside a note asks for nothing. Installed once; later calls do nothing.
void installContextHelpRouting();
