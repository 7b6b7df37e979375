<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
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
        <translation>Uso: slide-puzzle [--help | --version]

Il gioco del quindici per un giocatore: fai scorrere le tessere numerate
finché non tornano in ordine.

  Gioca             mescola le tessere
  clic sinistro     fa scorrere nella casella vuota una tessera vicina
  tasti freccia     fanno scorrere in quella direzione la tessera vicina alla
                    casella vuota
  Tab, Spazio       spostano il focus tra i pulsanti, premono quello col focus
  D                 riporta a 0 il contatore delle mosse
  Opzioni, o un clic destro: dimensione del tavoliere (da 3x3 a 8x8) e suono

Un lettore di schermo legge ogni tessera come un pulsante col suo numero.

Impostazioni: una copia installata le conserva in
  $XDG_CONFIG_HOME/%1/slide-puzzle.ini (~/.config/%1/...),
file creato all&apos;inizio da /etc/xdg/%1/slide-puzzle.ini se esiste;
una copia avviata dalla sua cartella di compilazione le conserva in
slide-puzzle.ini accanto al programma.

Ogni altro argomento viene ignorato. Altro nel manuale: man 6 slide-puzzle
</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <location filename="../src/Ini_U.cpp" line="+41"/>
        <source>Unable to write to the settings file: %1</source>
        <translation>Impossibile scrivere nel file delle impostazioni: %1</translation>
    </message>
    <message>
        <location filename="../src/vcl/DisplayCheck.cpp" line="+36"/>
        <source>the X display (DISPLAY is not set)</source>
        <extracomment>Completes &quot;cannot open %1&quot;, alone or joined by &quot;%1 or %2&quot;.</extracomment>
        <translation>il display X (DISPLAY non impostata)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the X display &quot;%1&quot; (DISPLAY)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the display&apos;s name (&quot;:0&quot;).</extracomment>
        <translation>il display X «%1» (DISPLAY)</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the Wayland display &quot;wayland-0&quot; (WAYLAND_DISPLAY is not set)</source>
        <extracomment>Completes &quot;cannot open %1&quot;, alone or joined by &quot;%1 or %2&quot;.</extracomment>
        <translation>il display Wayland «wayland-0» (WAYLAND_DISPLAY non impostata)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the Wayland display &quot;%1&quot; (WAYLAND_DISPLAY)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the display&apos;s name (&quot;wayland-1&quot;).</extracomment>
        <translation>il display Wayland «%1» (WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session, or on a virtual screen with &quot;xvfb-run -a %1&quot;</source>
        <translation>nessuno schermo su cui aprire la finestra: né DISPLAY né WAYLAND_DISPLAY sono impostate; avvia il gioco da una sessione desktop, o su uno schermo virtuale con «xvfb-run -a %1»</translation>
    </message>
    <message>
        <location line="+21"/>
        <location line="+130"/>
        <source>%1=&quot;%2&quot; ignored: %3</source>
        <translation>%1=&quot;%2&quot; ignorata: %3</translation>
    </message>
    <message>
        <location line="-89"/>
        <source>a scale factor lies between 0.25 and 8</source>
        <translation>un fattore di scala è compreso tra 0,25 e 8</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>the scale factors together lie between 0.25 and 8</source>
        <translation>i fattori di scala insieme sono compresi tra 0,25 e 8</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+71"/>
        <source>with the scale factors, a font DPI lies between 24 and 768</source>
        <translation>con i fattori di scala, i DPI dei caratteri sono compresi tra 24 e 768</translation>
    </message>
    <message>
        <location line="-51"/>
        <location line="+10"/>
        <source>a display through the platform &quot;%1&quot; (QT_QPA_PLATFORM)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the toolkit&apos;s platform plugin (&quot;eglfs&quot;).</extracomment>
        <translation>un display tramite la piattaforma «%1» (QT_QPA_PLATFORM)</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>%1 or %2</source>
        <extracomment>Two of the displays that complete &quot;cannot open %1&quot; (&quot;the X display ... or the Wayland display ...&quot;); %1 may itself be two joined so.</extracomment>
        <translation>%1 o %2</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>cannot open %1</source>
        <extracomment>After the program&apos;s name and a colon, on one line of the terminal. %1 is one of the displays above (&quot;the X display &quot;:0&quot; (DISPLAY)&quot;), or two joined by &quot;%1 or %2&quot;: word it so that any of them can follow.</extracomment>
        <translation>impossibile aprire %1</translation>
    </message>
    <message>
        <location filename="../src/vcl/ErrorBox.cpp" line="+27"/>
        <source>Unknown error</source>
        <translation>Errore sconosciuto</translation>
    </message>
    <message>
        <location filename="../src/vcl/Windows.cpp" line="+36"/>
        <source>Cannot find the path of the executable</source>
        <translation>Impossibile trovare il percorso dell&apos;eseguibile</translation>
    </message>
    <message>
        <location filename="../src/vcl/IniFiles.cpp" line="+68"/>
        <source>Unable to write to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path; %2 the system&apos;s reason, such as &quot;Read-only file system&quot;, in the player&apos;s language where the system has it.</extracomment>
        <translation>Impossibile scrivere in %1: %2</translation>
    </message>
</context>
<context>
    <name>SlideWindow</name>
    <message>
        <location filename="../src/Slide1.cpp" line="+42"/>
        <source>row %1, column %2</source>
        <translation>riga %1, colonna %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Slide Puzzle</source>
        <translation>Gioco del quindici</translation>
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
        <translation>&amp;Salva</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open</source>
        <comment>menu item</comment>
        <extracomment>A menu item: open a saved game (the verb).</extracomment>
        <translation>Apri</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Start</source>
        <comment>button that deals</comment>
        <extracomment>The button that deals the tiles for a new game (the verb). At most about 39 pixels of text beside its picture: &quot;make test&quot; measures it (test_translate).</extracomment>
        <translation>Gioca</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Options</source>
        <comment>button that opens the menu</comment>
        <extracomment>The button that opens the menu of board sizes and sound. At most about 59 pixels of text: &quot;make test&quot; measures it (test_translate).</extracomment>
        <translation>Opzioni</translation>
    </message>
    <message>
        <location line="+386"/>
        <source>empty</source>
        <comment>the empty cell</comment>
        <extracomment>A screen reader&apos;s name for the board&apos;s one empty cell (an adjective, of a cell).</extracomment>
        <translation>vuota</translation>
    </message>
    <message>
        <location line="-415"/>
        <source>Sound</source>
        <translation>Suono</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Board</source>
        <translation>Tavoliere</translation>
    </message>
    <message>
        <location line="+124"/>
        <source>New %1 by %1 board</source>
        <translation>Nuovo tavoliere %1 per %1</translation>
    </message>
    <message numerus="yes">
        <location line="+59"/>
        <source>Solved in %n move(s)</source>
        <translation>
            <numerusform>Risolto in %n mossa</numerusform>
            <numerusform>Risolto in %n mosse</numerusform>
        </translation>
    </message>
    <message>
        <location line="+173"/>
        <source>Moves: %1</source>
        <translation>Mosse: %1</translation>
    </message>
</context>
</TS>
