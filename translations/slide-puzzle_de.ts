<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: slide-puzzle [--help | --version]

A sliding-tile puzzle for one player: slide the numbered tiles back into order.

  Start             deal the tiles
  left click        slide a tile beside the empty cell into it
  arrow keys        slide the tile beside the empty cell that way
  Tab, Space        move the focus between the buttons, press the focused one
  D                 set the move counter back to 0
  Options, or a right click: board size (3x3 to 8x8) and sound

A screen reader reads each tile as a button named by its number.

Settings: an installed copy keeps them in
  $XDG_CONFIG_HOME/%1/slide-puzzle.ini (~/.config/%1/...),
first made from /etc/xdg/%1/slide-puzzle.ini if there is one; a copy
run from its build folder keeps them in slide-puzzle.ini beside the program.

Any other argument is ignored. More in the manual: man 6 slide-puzzle
</source>
        <translation>Aufruf: slide-puzzle [--help | --version]

Ein Schiebepuzzle für eine Person: Schieben Sie die nummerierten Steine wieder
in die richtige Reihenfolge.

  Start             mischt die Steine
  Linksklick        schiebt einen Stein neben dem leeren Feld hinein
  Pfeiltasten       schieben den Stein neben dem leeren Feld in diese Richtung
  Tab, Leertaste    bewegen den Fokus zwischen den Knöpfen, drücken den Knopf
                    mit dem Fokus
  D                 setzt den Zugzähler auf 0 zurück
  Optionen oder ein Rechtsklick: Spielfeldgröße (3x3 bis 8x8) und Ton

Ein Bildschirmleser liest jeden Stein als Knopf vor, benannt nach seiner Nummer.

Einstellungen: Eine installierte Kopie speichert sie in
  $XDG_CONFIG_HOME/%1/slide-puzzle.ini (~/.config/%1/...),
beim ersten Mal aus /etc/xdg/%1/slide-puzzle.ini angelegt, falls es
sie gibt; eine Kopie, die aus ihrem Build-Ordner läuft, speichert sie in
slide-puzzle.ini neben dem Programm.

Jedes andere Argument wird ignoriert. Mehr im Handbuch: man 6 slide-puzzle
</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session, or on a virtual screen with &quot;xvfb-run -a %1&quot;</source>
        <translation>kein Display, auf dem sich das Fenster öffnen ließe: Weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt; starten Sie das Spiel aus einer Desktop-Sitzung oder auf einem virtuellen Bildschirm mit &quot;xvfb-run -a %1&quot;</translation>
    </message>
    <message>
        <source>the X display (DISPLAY is not set)</source>
        <translation>das X-Display (DISPLAY ist nicht gesetzt)</translation>
    </message>
    <message>
        <source>the X display &quot;%1&quot; (DISPLAY)</source>
        <translation>das X-Display „%1“ (DISPLAY)</translation>
    </message>
    <message>
        <source>the Wayland display &quot;wayland-0&quot; (WAYLAND_DISPLAY is not set)</source>
        <translation>das Wayland-Display „wayland-0“ (WAYLAND_DISPLAY ist nicht gesetzt)</translation>
    </message>
    <message>
        <source>the Wayland display &quot;%1&quot; (WAYLAND_DISPLAY)</source>
        <translation>das Wayland-Display „%1“ (WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <source>a display through the platform &quot;%1&quot; (QT_QPA_PLATFORM)</source>
        <translation>ein Display über die Plattform „%1“ (QT_QPA_PLATFORM)</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>%1 lässt sich nicht öffnen</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>Unable to write to %s</source>
        <translation>Schreiben in %s nicht möglich</translation>
    </message>
    <message>
        <source>Cannot find the path of the executable</source>
        <translation>Der Pfad des Programms ist nicht zu finden</translation>
    </message>
    <message>
        <source>%1=&quot;%2&quot; ignored: %3</source>
        <translation>%1=&quot;%2&quot; wird ignoriert: %3</translation>
    </message>
    <message>
        <source>a scale factor lies between 0.25 and 8</source>
        <translation>Ein Skalierungsfaktor liegt zwischen 0,25 und 8</translation>
    </message>
    <message>
        <source>the scale factors together lie between 0.25 and 8</source>
        <translation>Die Skalierungsfaktoren liegen zusammen zwischen 0,25 und 8</translation>
    </message>
    <message>
        <source>with the scale factors, a font DPI lies between 24 and 768</source>
        <translation>Mit den Skalierungsfaktoren liegt eine Schrift-DPI zwischen 24 und 768</translation>
    </message>
    <message>
        <source>Unable to write to the settings file: %1</source>
        <translation>Schreiben in die Einstellungsdatei nicht möglich: %1</translation>
    </message>
</context>
<context>
    <name>SlideWindow</name>
    <message>
        <source>row %1, column %2</source>
        <translation>Zeile %1, Spalte %2</translation>
    </message>
    <message>
        <source>Slide Puzzle</source>
        <translation>Schiebepuzzle</translation>
    </message>
    <message>
        <source>&amp;3x3</source>
        <translation>&amp;3x3</translation>
    </message>
    <message>
        <source>&amp;4x4</source>
        <translation>&amp;4x4</translation>
    </message>
    <message>
        <source>&amp;5x5</source>
        <translation>&amp;5x5</translation>
    </message>
    <message>
        <source>&amp;6x6</source>
        <translation>&amp;6x6</translation>
    </message>
    <message>
        <source>&amp;7x7</source>
        <translation>&amp;7x7</translation>
    </message>
    <message>
        <source>&amp;8x8</source>
        <translation>&amp;8x8</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>Spielfeld</translation>
    </message>
    <message>
        <source>New %1 by %1 board</source>
        <translation>Neues Spielfeld, %1 mal %1</translation>
    </message>
    <message numerus="yes">
        <source>Solved in %n move(s)</source>
        <translation>
            <numerusform>In %n Zug gelöst</numerusform>
            <numerusform>In %n Zügen gelöst</numerusform>
        </translation>
    </message>
    <message>
        <source>Moves: %1</source>
        <translation>Züge: %1</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>leer</translation>
    </message>
</context>
</TS>
