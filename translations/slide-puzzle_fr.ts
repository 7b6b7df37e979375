<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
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
        <translation>Usage : slide-puzzle [--help | --version]

Un taquin pour un joueur : faites glisser les pièces numérotées pour les
remettre dans l&apos;ordre.

  Jouer             mélange les pièces
  clic gauche       fait glisser dans la case vide une pièce qui la touche
  flèches           font glisser dans ce sens la pièce voisine de la case vide
  Tab, Espace       déplacent le focus entre les boutons, appuient sur celui qui
                    a le focus
  D                 remet le compteur de coups à 0
  Options, ou un clic droit : taille du plateau (3x3 à 8x8) et son

Un lecteur d&apos;écran lit chaque pièce comme un bouton portant son numéro.

Réglages : une copie installée les garde dans
  $XDG_CONFIG_HOME/%1/slide-puzzle.ini (~/.config/%1/...),
d&apos;abord créé à partir de /etc/xdg/%1/slide-puzzle.ini s&apos;il existe ;
une copie lancée depuis son dossier de compilation les garde dans
slide-puzzle.ini, à côté du programme.

Tout autre argument est ignoré. Plus d&apos;informations dans le manuel :
man 6 slide-puzzle
</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session, or on a virtual screen with &quot;xvfb-run -a %1&quot;</source>
        <translation>aucun écran où ouvrir la fenêtre : ni DISPLAY ni WAYLAND_DISPLAY n&apos;est défini ; lancez le jeu depuis une session de bureau, ou sur un écran virtuel avec &quot;xvfb-run -a %1&quot;</translation>
    </message>
    <message>
        <source>the X display (DISPLAY is not set)</source>
        <translation>l&apos;écran X (DISPLAY n&apos;est pas défini)</translation>
    </message>
    <message>
        <source>the X display &quot;%1&quot; (DISPLAY)</source>
        <translation>l&apos;écran X « %1 » (DISPLAY)</translation>
    </message>
    <message>
        <source>the Wayland display &quot;wayland-0&quot; (WAYLAND_DISPLAY is not set)</source>
        <translation>l&apos;écran Wayland « wayland-0 » (WAYLAND_DISPLAY n&apos;est pas défini)</translation>
    </message>
    <message>
        <source>the Wayland display &quot;%1&quot; (WAYLAND_DISPLAY)</source>
        <translation>l&apos;écran Wayland « %1 » (WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <source>a display through the platform &quot;%1&quot; (QT_QPA_PLATFORM)</source>
        <translation>un écran par la plateforme « %1 » (QT_QPA_PLATFORM)</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 ou %2</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>impossible d&apos;ouvrir %1</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>Unable to write to %s</source>
        <translation>Impossible d&apos;écrire dans %s</translation>
    </message>
    <message>
        <source>Cannot find the path of the executable</source>
        <translation>Impossible de trouver le chemin de l&apos;exécutable</translation>
    </message>
    <message>
        <source>%1=&quot;%2&quot; ignored: %3</source>
        <translation>%1=&quot;%2&quot; ignoré : %3</translation>
    </message>
    <message>
        <source>a scale factor lies between 0.25 and 8</source>
        <translation>un facteur d&apos;échelle est compris entre 0,25 et 8</translation>
    </message>
    <message>
        <source>the scale factors together lie between 0.25 and 8</source>
        <translation>les facteurs d&apos;échelle ensemble sont compris entre 0,25 et 8</translation>
    </message>
    <message>
        <source>with the scale factors, a font DPI lies between 24 and 768</source>
        <translation>avec les facteurs d&apos;échelle, une résolution de police (DPI) est comprise entre 24 et 768</translation>
    </message>
    <message>
        <source>Unable to write to the settings file: %1</source>
        <translation>Impossible d&apos;écrire dans le fichier des réglages : %1</translation>
    </message>
</context>
<context>
    <name>SlideWindow</name>
    <message>
        <source>row %1, column %2</source>
        <translation>ligne %1, colonne %2</translation>
    </message>
    <message>
        <source>Slide Puzzle</source>
        <translation>Jeu de taquin</translation>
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
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Son</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Jouer</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>Plateau</translation>
    </message>
    <message>
        <source>New %1 by %1 board</source>
        <translation>Nouveau plateau de %1 sur %1</translation>
    </message>
    <message numerus="yes">
        <source>Solved in %n move(s)</source>
        <translation>
            <numerusform>Résolu en %n coup</numerusform>
            <numerusform>Résolu en %n coups</numerusform>
        </translation>
    </message>
    <message>
        <source>Moves: %1</source>
        <translation>Coups : %1</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>vide</translation>
    </message>
</context>
</TS>
