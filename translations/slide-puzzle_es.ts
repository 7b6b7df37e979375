<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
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
        <translation>Uso: slide-puzzle [--help | --version]

Un rompecabezas deslizante para un jugador: deslice las fichas numeradas hasta
devolverlas a su orden.

  Jugar             reparte las fichas
  clic izquierdo    desliza a la casilla vacía una ficha que está a su lado
  flechas           deslizan en esa dirección la ficha junto a la casilla vacía
  Tab, Espacio      mueven el foco entre los botones, pulsan el que tiene
                    el foco
  D                 pone el contador de movimientos a 0
  Opciones, o un clic derecho: tamaño del tablero (3x3 a 8x8) y sonido

Un lector de pantalla lee cada ficha como un botón con su número por nombre.

Configuración: una copia instalada la guarda en
  $XDG_CONFIG_HOME/%1/slide-puzzle.ini (~/.config/%1/...),
creado primero a partir de /etc/xdg/%1/slide-puzzle.ini si existe; una
copia que se ejecuta desde su carpeta de compilación la guarda en
slide-puzzle.ini, junto al programa.

Cualquier otro argumento se ignora. Más en el manual: man 6 slide-puzzle
</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session, or on a virtual screen with &quot;xvfb-run -a %1&quot;</source>
        <translation>no hay pantalla donde abrir la ventana: no está definida ni DISPLAY ni WAYLAND_DISPLAY; inicie el juego desde una sesión de escritorio o en una pantalla virtual con &quot;xvfb-run -a %1&quot;</translation>
    </message>
    <message>
        <source>the X display (DISPLAY is not set)</source>
        <translation>la pantalla X (DISPLAY no está definida)</translation>
    </message>
    <message>
        <source>the X display &quot;%1&quot; (DISPLAY)</source>
        <translation>la pantalla X «%1» (DISPLAY)</translation>
    </message>
    <message>
        <source>the Wayland display &quot;wayland-0&quot; (WAYLAND_DISPLAY is not set)</source>
        <translation>la pantalla Wayland «wayland-0» (WAYLAND_DISPLAY no está definida)</translation>
    </message>
    <message>
        <source>the Wayland display &quot;%1&quot; (WAYLAND_DISPLAY)</source>
        <translation>la pantalla Wayland «%1» (WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <source>a display through the platform &quot;%1&quot; (QT_QPA_PLATFORM)</source>
        <translation>una pantalla mediante la plataforma «%1» (QT_QPA_PLATFORM)</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 o %2</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>no se puede abrir %1</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Error desconocido</translation>
    </message>
    <message>
        <source>Unable to write to %s</source>
        <translation>No se puede escribir en %s</translation>
    </message>
    <message>
        <source>Cannot find the path of the executable</source>
        <translation>No se encuentra la ruta del ejecutable</translation>
    </message>
    <message>
        <source>%1=&quot;%2&quot; ignored: %3</source>
        <translation>%1=&quot;%2&quot; ignorado: %3</translation>
    </message>
    <message>
        <source>a scale factor lies between 0.25 and 8</source>
        <translation>un factor de escala está entre 0,25 y 8</translation>
    </message>
    <message>
        <source>the scale factors together lie between 0.25 and 8</source>
        <translation>los factores de escala juntos están entre 0,25 y 8</translation>
    </message>
    <message>
        <source>with the scale factors, a font DPI lies between 24 and 768</source>
        <translation>con los factores de escala, un DPI de fuente está entre 24 y 768</translation>
    </message>
    <message>
        <source>Unable to write to the settings file: %1</source>
        <translation>No se puede escribir en el archivo de configuración: %1</translation>
    </message>
</context>
<context>
    <name>SlideWindow</name>
    <message>
        <source>row %1, column %2</source>
        <translation>fila %1, columna %2</translation>
    </message>
    <message>
        <source>Slide Puzzle</source>
        <translation>Rompecabezas deslizante</translation>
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
        <translation>&amp;Guardar</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Sonido</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Jugar</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>Tablero</translation>
    </message>
    <message>
        <source>New %1 by %1 board</source>
        <translation>Nuevo tablero de %1 por %1</translation>
    </message>
    <message numerus="yes">
        <source>Solved in %n move(s)</source>
        <translation>
            <numerusform>Resuelto en %n movimiento</numerusform>
            <numerusform>Resuelto en %n movimientos</numerusform>
        </translation>
    </message>
    <message>
        <source>Moves: %1</source>
        <translation>Movimientos: %1</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>vacía</translation>
    </message>
</context>
</TS>
