<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../src/main.cpp" line="+19"/>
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
        <extracomment>Every line at most 80 columns of a terminal, a Chinese or Japanese character taking two (&quot;make test&quot; checks it). The first column names the window&apos;s buttons by their captions and the player&apos;s actions; the descriptions start in column 21, as here. %1 is the settings folder&apos;s name under a config home (slide-puzzle unless the build was configured with another); keep it wherever the folder is named.</extracomment>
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
        <location filename="../src/vcl/DisplayCheck.cpp" line="+94"/>
        <source>no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session, or on a virtual screen with &quot;xvfb-run -a %1&quot;</source>
        <translation>kein Display, auf dem sich das Fenster öffnen ließe: Weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt; starten Sie das Spiel aus einer Desktop-Sitzung oder auf einem virtuellen Bildschirm mit „xvfb-run -a %1“</translation>
    </message>
    <message>
        <location line="-58"/>
        <source>the X display (DISPLAY is not set)</source>
        <extracomment>Completes &quot;cannot open %1&quot;, alone or joined by &quot;%1 or %2&quot;.</extracomment>
        <translation>das X-Display (DISPLAY ist nicht gesetzt)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the X display &quot;%1&quot; (DISPLAY)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the display&apos;s name (&quot;:0&quot;).</extracomment>
        <translation>das X-Display „%1“ (DISPLAY)</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the Wayland display &quot;wayland-0&quot; (WAYLAND_DISPLAY is not set)</source>
        <extracomment>Completes &quot;cannot open %1&quot;, alone or joined by &quot;%1 or %2&quot;.</extracomment>
        <translation>das Wayland-Display „wayland-0“ (WAYLAND_DISPLAY ist nicht gesetzt)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the Wayland display &quot;%1&quot; (WAYLAND_DISPLAY)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the display&apos;s name (&quot;wayland-1&quot;).</extracomment>
        <translation>das Wayland-Display „%1“ (WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <location line="+148"/>
        <location line="+10"/>
        <source>a display through the platform &quot;%1&quot; (QT_QPA_PLATFORM)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the toolkit&apos;s platform plugin (&quot;eglfs&quot;).</extracomment>
        <translation>ein Display über die Plattform „%1“ (QT_QPA_PLATFORM)</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>%1 or %2</source>
        <extracomment>Two of the displays that complete &quot;cannot open %1&quot; (&quot;the X display ... or the Wayland display ...&quot;); %1 may itself be two joined so.</extracomment>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>cannot open %1</source>
        <extracomment>After the program&apos;s name and a colon, on one line of the terminal. %1 is one of the displays above (&quot;the X display &quot;:0&quot; (DISPLAY)&quot;), or two joined by &quot;%1 or %2&quot;: word it so that any of them can follow.</extracomment>
        <translation>%1 lässt sich nicht öffnen</translation>
    </message>
    <message>
        <location filename="../src/vcl/ErrorBox.cpp" line="+27"/>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <location filename="../src/vcl/Windows.cpp" line="+36"/>
        <source>Cannot find the path of the executable</source>
        <translation>Der Pfad des Programms ist nicht zu finden</translation>
    </message>
    <message>
        <location filename="../src/vcl/DisplayCheck.cpp" line="-155"/>
        <location line="+130"/>
        <source>%1=&quot;%2&quot; ignored: %3</source>
        <translation>%1=&quot;%2&quot; wird ignoriert: %3</translation>
    </message>
    <message>
        <location line="-89"/>
        <source>a scale factor lies between 0.25 and 8</source>
        <translation>Ein Skalierungsfaktor liegt zwischen 0,25 und 8</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>the scale factors together lie between 0.25 and 8</source>
        <translation>Die Skalierungsfaktoren liegen zusammen zwischen 0,25 und 8</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+71"/>
        <source>with the scale factors, a font DPI lies between 24 and 768</source>
        <translation>Mit den Skalierungsfaktoren liegt eine Schrift-DPI zwischen 24 und 768</translation>
    </message>
    <message>
        <location filename="../src/Ini_U.cpp" line="+41"/>
        <source>Unable to write to the settings file: %1</source>
        <translation>Schreiben in die Einstellungsdatei nicht möglich: %1</translation>
    </message>
    <message>
        <location filename="../src/vcl/IniFiles.cpp" line="+68"/>
        <source>Unable to write to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path; %2 the system&apos;s reason, such as &quot;Read-only file system&quot;, in the player&apos;s language where the system has it.</extracomment>
        <translation>Schreiben in %1 nicht möglich: %2</translation>
    </message>
</context>
<context>
    <name>SlideWindow</name>
    <message>
        <location filename="../src/Slide1.cpp" line="+42"/>
        <source>row %1, column %2</source>
        <translation>Zeile %1, Spalte %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Slide Puzzle</source>
        <translation>Schiebepuzzle</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>&amp;3x3</source>
        <translation>&amp;3x3</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;4x4</source>
        <translation>&amp;4x4</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;5x5</source>
        <translation>&amp;5x5</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;6x6</source>
        <translation>&amp;6x6</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;7x7</source>
        <translation>&amp;7x7</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;8x8</source>
        <translation>&amp;8x8</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open</source>
        <comment>menu item</comment>
        <extracomment>A menu item: open a saved game (the verb).</extracomment>
        <translation>Öffnen</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Start</source>
        <comment>button that deals</comment>
        <extracomment>The button that deals the tiles for a new game (the verb). At most about 39 pixels of text beside its picture: &quot;make test&quot; measures it (test_translate).</extracomment>
        <translation>Start</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Options</source>
        <comment>button that opens the menu</comment>
        <extracomment>The button that opens the menu of board sizes and sound. At most about 59 pixels of text: &quot;make test&quot; measures it (test_translate).</extracomment>
        <translation>Optionen</translation>
    </message>
    <message>
        <location line="+386"/>
        <source>empty</source>
        <comment>the empty cell</comment>
        <extracomment>A screen reader&apos;s name for the board&apos;s one empty cell (an adjective, of a cell).</extracomment>
        <translation>leer</translation>
    </message>
    <message>
        <location line="-415"/>
        <source>Sound</source>
        <translation>Ton</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Board</source>
        <translation>Spielfeld</translation>
    </message>
    <message>
        <location line="+124"/>
        <source>New %1 by %1 board</source>
        <translation>Neues Spielfeld, %1 mal %1</translation>
    </message>
    <message numerus="yes">
        <location line="+59"/>
        <source>Solved in %n move(s)</source>
        <translation>
            <numerusform>In %n Zug gelöst</numerusform>
            <numerusform>In %n Zügen gelöst</numerusform>
        </translation>
    </message>
    <message>
        <location line="+173"/>
        <source>Moves: %1</source>
        <translation>Züge: %1</translation>
    </message>
</context>
</TS>
