<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../src/main.cpp" line="+10"/>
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
  $XDG_CONFIG_HOME/slide-puzzle/slide-puzzle.ini (~/.config/slide-puzzle/...),
first made from /etc/xdg/slide-puzzle/slide-puzzle.ini if there is one; a copy
run from its build folder keeps them in slide-puzzle.ini beside the program.

Any other argument is ignored. More in the manual: man 6 slide-puzzle
</source>
        <translation>Użycie: slide-puzzle [--help | --version]

Piętnastka dla jednego gracza: przesuwaj ponumerowane klocki, aż znów ułożą
się po kolei.

  Graj              tasuje klocki
  kliknięcie lewym  przesuwa na puste pole sąsiedni klocek
  strzałki          przesuwają w tę stronę klocek obok pustego pola
  Tab, Spacja       przenoszą fokus między przyciskami, naciskają przycisk
                    z fokusem
  D                 zeruje licznik ruchów
  Opcje lub kliknięcie prawym: rozmiar planszy (od 3x3 do 8x8) i dźwięk

Czytnik ekranu odczytuje każdy klocek jako przycisk nazwany jego numerem.

Ustawienia: zainstalowana kopia przechowuje je w
  $XDG_CONFIG_HOME/slide-puzzle/slide-puzzle.ini (~/.config/slide-puzzle/...),
utworzonym najpierw z /etc/xdg/slide-puzzle/slide-puzzle.ini, jeśli istnieje;
kopia uruchomiona z własnego katalogu kompilacji przechowuje je
w slide-puzzle.ini obok programu.

Każdy inny argument jest ignorowany. Więcej w podręczniku: man 6 slide-puzzle
</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <location filename="../src/Ini_U.cpp" line="+41"/>
        <source>Unable to write to the settings file: %1</source>
        <translation>Nie można zapisać pliku ustawień: %1</translation>
    </message>
    <message>
        <location filename="../src/vcl/DisplayCheck.cpp" line="+33"/>
        <source>the X display (DISPLAY is not set)</source>
        <translation>ekran X (nie ustawiono DISPLAY)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the X display &quot;%1&quot; (DISPLAY)</source>
        <translation>ekran X „%1” (DISPLAY)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>the Wayland display &quot;wayland-0&quot; (WAYLAND_DISPLAY is not set)</source>
        <translation>ekran Wayland „wayland-0” (nie ustawiono WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the Wayland display &quot;%1&quot; (WAYLAND_DISPLAY)</source>
        <translation>ekran Wayland „%1” (WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session, or on a virtual screen with &quot;xvfb-run -a %1&quot;</source>
        <translation>brak ekranu, na którym można otworzyć okno: nie ustawiono ani DISPLAY, ani WAYLAND_DISPLAY; uruchom grę z sesji pulpitu albo na ekranie wirtualnym poleceniem „xvfb-run -a %1”</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>%1=&quot;%2&quot; ignored: %3</source>
        <translation>zignorowano %1=&quot;%2&quot;: %3</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>a scale factor lies between 0.25 and 8</source>
        <translation>współczynnik skalowania mieści się między 0,25 a 8</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>the scale factors together lie between 0.25 and 8</source>
        <translation>współczynniki skalowania razem mieszczą się między 0,25 a 8</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>with the scale factors, a font DPI lies between 24 and 768</source>
        <translation>przy współczynnikach skalowania DPI czcionki mieści się między 24 a 768</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+8"/>
        <source>a display through the platform &quot;%1&quot; (QT_QPA_PLATFORM)</source>
        <translation>ekran przez platformę „%1” (QT_QPA_PLATFORM)</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>%1 or %2</source>
        <translation>%1 lub %2</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>cannot open %1</source>
        <translation>nie można otworzyć: %1</translation>
    </message>
    <message>
        <location filename="../src/vcl/ErrorBox.cpp" line="+27"/>
        <source>Unknown error</source>
        <translation>Nieznany błąd</translation>
    </message>
    <message>
        <location filename="../src/vcl/IniFiles.cpp" line="+21"/>
        <source>Unable to write to %s</source>
        <translation>Nie można zapisać do %s</translation>
    </message>
    <message>
        <location filename="../src/vcl/Windows.cpp" line="+36"/>
        <source>Cannot find the path of the executable</source>
        <translation>Nie można odnaleźć ścieżki pliku wykonywalnego</translation>
    </message>
</context>
<context>
    <name>SlideWindow</name>
    <message>
        <location filename="../src/Slide1.cpp" line="+42"/>
        <source>row %1, column %2</source>
        <translation>wiersz %1, kolumna %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Slide Puzzle</source>
        <translation>Piętnastka</translation>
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
        <translation>&amp;Zapisz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open</source>
        <translation>Otwórz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sound</source>
        <translation>Dźwięk</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Start</source>
        <translation>Graj</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Options</source>
        <translation>Opcje</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Board</source>
        <translation>Plansza</translation>
    </message>
    <message>
        <location line="+121"/>
        <source>New %1 by %1 board</source>
        <translation>Nowa plansza %1 na %1</translation>
    </message>
    <message numerus="yes">
        <location line="+59"/>
        <source>Solved in %n move(s)</source>
        <translation>
            <numerusform>Ułożono w %n ruchu</numerusform>
            <numerusform>Ułożono w %n ruchach</numerusform>
            <numerusform>Ułożono w %n ruchach</numerusform>
        </translation>
    </message>
    <message>
        <location line="+173"/>
        <source>Moves: %1</source>
        <translation>Ruchy: %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>empty</source>
        <translation>puste</translation>
    </message>
</context>
</TS>
