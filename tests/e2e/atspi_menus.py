#!/usr/bin/python3
"""Reads the program's windows through AT-SPI, as a screen reader does.

atspi_menus.py tree         the note's menu bar lists its items, the editor is named after the note
atspi_menus.py item NAME    prints the centre of the note's bar item NAME (screen coordinates)
atspi_menus.py popup NAME   prints the extents of the open drop-down named NAME, or fails
atspi_menus.py entry NAME ENTRY   prints the centre of ENTRY in the open drop-down NAME
atspi_menus.py bars         every menu bar on screen is named "Menüleiste"
atspi_menus.py fontlists    the font dialog's two lists carry their names
atspi_menus.py nowindow TITLE   the program has no window TITLE, shown or hidden
"""
import sys
import time

import pyatspi

APP_NAMES = ("tolvane-notizen", "Tolvane Notizen")


def application():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name in APP_NAMES:
                return app
        time.sleep(0.1)
    sys.exit("FAIL: the program is not on the accessibility bus")


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def note_bar(app):
    bars = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_MENU_BAR and n.childCount == 5 and showing(n)]
    if not bars:
        sys.exit("FAIL: no note menu bar in the accessibility tree")
    return bars[0]


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def main():
    app = application()
    what = sys.argv[1]
    if what == "tree":
        bar = note_bar(app)
        names = [item.name for item in bar]
        if names != ["Datei", "Bearbeiten", "Zeichen", "Fenster", "Hilfe"]:
            sys.exit("FAIL: the menu bar lists %r" % names)
        for item in bar:
            if item.getRole() != pyatspi.ROLE_MENU_ITEM:
                sys.exit("FAIL: %s is a %s" % (item.name, item.getRoleName()))
            if not item.getState().contains(pyatspi.STATE_ENABLED):
                sys.exit("FAIL: %s is not enabled" % item.name)
        editors = [n for n in walk(app) if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_DOCUMENT_TEXT, pyatspi.ROLE_PARAGRAPH) and showing(n)]
        if not any(e.name == sys.argv[2] for e in editors):
            sys.exit("FAIL: no editor named %r: %r" % (sys.argv[2], [e.name for e in editors]))
        print("tree ok")
    elif what == "item":
        for item in note_bar(app):
            if item.name == sys.argv[2]:
                x, y, w, h = extents(item)
                print(x + w // 2, y + h // 2, y)
                return
        sys.exit("FAIL: no item %s" % sys.argv[2])
    elif what == "entry":
        for node in walk(app):
            if node.getRole() == pyatspi.ROLE_POPUP_MENU and node.name == sys.argv[2] and showing(node):
                for entry in node:
                    if entry.name == sys.argv[3]:
                        x, y, w, h = extents(entry)
                        print(x + w // 2, y + h // 2)
                        return
        sys.exit("FAIL: no entry %s in an open %s" % (sys.argv[3], sys.argv[2]))
    elif what == "bars":
        bars = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_MENU_BAR and showing(n)]
        if not bars or any(b.name != "Menüleiste" for b in bars):
            sys.exit("FAIL: menu bars named %r" % [b.name for b in bars])
        print("bars ok")
    elif what == "fontlists":
        names = sorted(n.name for n in walk(app) if n.getRole() == pyatspi.ROLE_LIST and showing(n))
        if "Schriftart" not in names or "Größe" not in names:
            sys.exit("FAIL: lists named %r" % names)
        print("lists ok")
    elif what == "nowindow":
        titles = [w.name for w in app]
        if sys.argv[2] in titles:
            sys.exit("FAIL: the program still has a window %s: %r" % (sys.argv[2], titles))
        print("no window ok")
    elif what == "popup":
        for node in walk(app):
            if node.getRole() == pyatspi.ROLE_POPUP_MENU and node.name == sys.argv[2] and showing(node):
                names = [c.name for c in node]
                x, y, w, h = extents(node)
                print(x, y, w, h, "|".join(names))
                return
        sys.exit(1)


main()
