<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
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

El juego del quince para un jugador: deslice las fichas numeradas hasta
devolverlas a su orden.

  Jugar             reparte las fichas
  clic izquierdo    desliza a la casilla vacía una ficha que está a su lado
  flechas           deslizan en esa dirección la ficha junto a la casilla vacía
  Tab, Espacio      mueven el foco entre los botones, pulsan el que tiene
                    el foco
  D                 pone el contador de movimientos a 0
  Opciones, o un clic derecho: tamaño del tablero (3x3 a 8x8) y sonido

Un lector de pantalla lee cada ficha como un botón que lleva su número.

Configuración: una copia instalada la guarda en
  $XDG_CONFIG_HOME/%1/slide-puzzle.ini (~/.config/%1/...),
archivo creado a partir de /etc/xdg/%1/slide-puzzle.ini si existe;
una copia que se ejecuta desde su carpeta de compilación la guarda en
slide-puzzle.ini, junto al programa.

Cualquier otro argumento se ignora. Más en el manual: man 6 slide-puzzle
</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <location filename="../src/vcl/DisplayCheck.cpp" line="+94"/>
        <source>no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session, or on a virtual screen with &quot;xvfb-run -a %1&quot;</source>
        <translation>no hay pantalla donde abrir la ventana: no está definida ni DISPLAY ni WAYLAND_DISPLAY; inicie el juego desde una sesión de escritorio o en una pantalla virtual con «xvfb-run -a %1»</translation>
    </message>
    <message>
        <location line="-58"/>
        <source>the X display (DISPLAY is not set)</source>
        <extracomment>Completes &quot;cannot open %1&quot;, alone or joined by &quot;%1 or %2&quot;.</extracomment>
        <translation>la pantalla X (DISPLAY no está definida)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the X display &quot;%1&quot; (DISPLAY)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the display&apos;s name (&quot;:0&quot;).</extracomment>
        <translation>la pantalla X «%1» (DISPLAY)</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the Wayland display &quot;wayland-0&quot; (WAYLAND_DISPLAY is not set)</source>
        <extracomment>Completes &quot;cannot open %1&quot;, alone or joined by &quot;%1 or %2&quot;.</extracomment>
        <translation>la pantalla Wayland «wayland-0» (WAYLAND_DISPLAY no está definida)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the Wayland display &quot;%1&quot; (WAYLAND_DISPLAY)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the display&apos;s name (&quot;wayland-1&quot;).</extracomment>
        <translation>la pantalla Wayland «%1» (WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <location line="+148"/>
        <location line="+10"/>
        <source>a display through the platform &quot;%1&quot; (QT_QPA_PLATFORM)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the toolkit&apos;s platform plugin (&quot;eglfs&quot;).</extracomment>
        <translation>una pantalla mediante la plataforma «%1» (QT_QPA_PLATFORM)</translation>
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
        <translation>no se puede abrir %1</translation>
    </message>
    <message>
        <location filename="../src/vcl/ErrorBox.cpp" line="+27"/>
        <source>Unknown error</source>
        <translation>Error desconocido</translation>
    </message>
    <message>
        <location filename="../src/vcl/Windows.cpp" line="+36"/>
        <source>Cannot find the path of the executable</source>
        <translation>No se encuentra la ruta del ejecutable</translation>
    </message>
    <message>
        <location filename="../src/vcl/DisplayCheck.cpp" line="-155"/>
        <location line="+130"/>
        <source>%1=&quot;%2&quot; ignored: %3</source>
        <translation>%1=&quot;%2&quot; ignorado: %3</translation>
    </message>
    <message>
        <location line="-89"/>
        <source>a scale factor lies between 0.25 and 8</source>
        <translation>un factor de escala está entre 0,25 y 8</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>the scale factors together lie between 0.25 and 8</source>
        <translation>los factores de escala juntos están entre 0,25 y 8</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+71"/>
        <source>with the scale factors, a font DPI lies between 24 and 768</source>
        <translation>con los factores de escala, un DPI de fuente está entre 24 y 768</translation>
    </message>
    <message>
        <location filename="../src/Ini_U.cpp" line="+41"/>
        <source>Unable to write to the settings file: %1</source>
        <translation>No se puede escribir en el archivo de configuración: %1</translation>
    </message>
    <message>
        <location filename="../src/vcl/IniFiles.cpp" line="+68"/>
        <source>Unable to write to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path; %2 the system&apos;s reason, such as &quot;Read-only file system&quot;, in the player&apos;s language where the system has it.</extracomment>
        <translation>No se puede escribir en %1: %2</translation>
    </message>
</context>
<context>
    <name>SlideWindow</name>
    <message>
        <location filename="../src/Slide1.cpp" line="+42"/>
        <source>row %1, column %2</source>
        <translation>fila %1, columna %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Slide Puzzle</source>
        <translation>Juego del quince</translation>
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
        <translation>&amp;Guardar</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open</source>
        <comment>menu item</comment>
        <extracomment>A menu item: open a saved game (the verb).</extracomment>
        <translation>Abrir</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Start</source>
        <comment>button that deals</comment>
        <extracomment>The button that deals the tiles for a new game (the verb). At most about 39 pixels of text beside its picture: &quot;make test&quot; measures it (test_translate).</extracomment>
        <translation>Jugar</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Options</source>
        <comment>button that opens the menu</comment>
        <extracomment>The button that opens the menu of board sizes and sound. At most about 59 pixels of text: &quot;make test&quot; measures it (test_translate).</extracomment>
        <translation>Opciones</translation>
    </message>
    <message>
        <location line="+386"/>
        <source>empty</source>
        <comment>the empty cell</comment>
        <extracomment>A screen reader&apos;s name for the board&apos;s one empty cell (an adjective, of a cell).</extracomment>
        <translation>vacía</translation>
    </message>
    <message>
        <location line="-415"/>
        <source>Sound</source>
        <translation>Sonido</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Board</source>
        <translation>Tablero</translation>
    </message>
    <message>
        <location line="+124"/>
        <source>New %1 by %1 board</source>
        <translation>Nuevo tablero de %1 por %1</translation>
    </message>
    <message numerus="yes">
        <location line="+59"/>
        <source>Solved in %n move(s)</source>
        <translation>
            <numerusform>Resuelto en %n movimiento</numerusform>
            <numerusform>Resuelto en %n movimientos</numerusform>
        </translation>
    </message>
    <message>
        <location line="+173"/>
        <source>Moves: %1</source>
        <translation>Movimientos: %1</translation>
    </message>
</context>
</TS>
