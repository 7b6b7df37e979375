<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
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
        <translation>Использование: slide-puzzle [--help | --version]

Головоломка «пятнашки» для одного игрока: передвигайте пронумерованные фишки,
пока они снова не встанут по порядку.

  Игра              перемешать фишки
  щелчок левой      сдвинуть в пустую клетку соседнюю с ней фишку
  стрелки           сдвинуть в этом направлении фишку рядом с пустой клеткой
  Tab, Пробел       переводить фокус между кнопками, нажать кнопку в фокусе
  D                 сбросить счётчик ходов на 0
  Меню или щелчок правой кнопкой: размер поля (от 3x3 до 8x8) и звук

Программа чтения с экрана называет каждую фишку кнопкой с её номером.

Настройки: установленная копия хранит их в
  $XDG_CONFIG_HOME/%1/slide-puzzle.ini (~/.config/%1/...),
который сначала создаётся из /etc/xdg/%1/slide-puzzle.ini, если он
есть; копия, запущенная из своей папки сборки, хранит их в slide-puzzle.ini
рядом с программой.

Все прочие аргументы игнорируются. Подробнее в руководстве: man 6 slide-puzzle
</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <location filename="../src/vcl/DisplayCheck.cpp" line="+94"/>
        <source>no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session, or on a virtual screen with &quot;xvfb-run -a %1&quot;</source>
        <translation>нет дисплея, на котором открыть окно: не задана ни DISPLAY, ни WAYLAND_DISPLAY; запустите игру из сеанса рабочего стола или на виртуальном экране командой «xvfb-run -a %1»</translation>
    </message>
    <message>
        <location line="-58"/>
        <source>the X display (DISPLAY is not set)</source>
        <extracomment>Completes &quot;cannot open %1&quot;, alone or joined by &quot;%1 or %2&quot;.</extracomment>
        <translation>X-дисплей (переменная DISPLAY не задана)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the X display &quot;%1&quot; (DISPLAY)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the display&apos;s name (&quot;:0&quot;).</extracomment>
        <translation>X-дисплей «%1» (DISPLAY)</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the Wayland display &quot;wayland-0&quot; (WAYLAND_DISPLAY is not set)</source>
        <extracomment>Completes &quot;cannot open %1&quot;, alone or joined by &quot;%1 or %2&quot;.</extracomment>
        <translation>Wayland-дисплей «wayland-0» (переменная WAYLAND_DISPLAY не задана)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the Wayland display &quot;%1&quot; (WAYLAND_DISPLAY)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the display&apos;s name (&quot;wayland-1&quot;).</extracomment>
        <translation>Wayland-дисплей «%1» (WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <location line="+148"/>
        <location line="+10"/>
        <source>a display through the platform &quot;%1&quot; (QT_QPA_PLATFORM)</source>
        <extracomment>Completes &quot;cannot open %1&quot;; %1 is the toolkit&apos;s platform plugin (&quot;eglfs&quot;).</extracomment>
        <translation>дисплей через платформу «%1» (QT_QPA_PLATFORM)</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>%1 or %2</source>
        <extracomment>Two of the displays that complete &quot;cannot open %1&quot; (&quot;the X display ... or the Wayland display ...&quot;); %1 may itself be two joined so.</extracomment>
        <translation>%1 или %2</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>cannot open %1</source>
        <extracomment>After the program&apos;s name and a colon, on one line of the terminal. %1 is one of the displays above (&quot;the X display &quot;:0&quot; (DISPLAY)&quot;), or two joined by &quot;%1 or %2&quot;: word it so that any of them can follow.</extracomment>
        <translation>не удаётся открыть %1</translation>
    </message>
    <message>
        <location filename="../src/vcl/ErrorBox.cpp" line="+27"/>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <location filename="../src/vcl/Windows.cpp" line="+36"/>
        <source>Cannot find the path of the executable</source>
        <translation>Не удаётся найти путь к исполняемому файлу</translation>
    </message>
    <message>
        <location filename="../src/vcl/DisplayCheck.cpp" line="-155"/>
        <location line="+130"/>
        <source>%1=&quot;%2&quot; ignored: %3</source>
        <translation>%1=&quot;%2&quot; игнорируется: %3</translation>
    </message>
    <message>
        <location line="-89"/>
        <source>a scale factor lies between 0.25 and 8</source>
        <translation>коэффициент масштаба должен быть от 0,25 до 8</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>the scale factors together lie between 0.25 and 8</source>
        <translation>коэффициенты масштаба вместе должны быть от 0,25 до 8</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+71"/>
        <source>with the scale factors, a font DPI lies between 24 and 768</source>
        <translation>с учётом коэффициентов масштаба DPI шрифта должен быть от 24 до 768</translation>
    </message>
    <message>
        <location filename="../src/Ini_U.cpp" line="+41"/>
        <source>Unable to write to the settings file: %1</source>
        <translation>Не удаётся записать файл настроек: %1</translation>
    </message>
    <message>
        <location filename="../src/vcl/IniFiles.cpp" line="+68"/>
        <source>Unable to write to %1: %2</source>
        <extracomment>%1 is the settings file&apos;s path; %2 the system&apos;s reason, such as &quot;Read-only file system&quot;, in the player&apos;s language where the system has it.</extracomment>
        <translation>Не удаётся записать в %1: %2</translation>
    </message>
</context>
<context>
    <name>SlideWindow</name>
    <message>
        <location filename="../src/Slide1.cpp" line="+42"/>
        <source>row %1, column %2</source>
        <translation>строка %1, столбец %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Slide Puzzle</source>
        <translation>Пятнашки</translation>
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
        <translation>&amp;Сохранить</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open</source>
        <comment>menu item</comment>
        <extracomment>A menu item: open a saved game (the verb).</extracomment>
        <translation>Открыть</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Start</source>
        <comment>button that deals</comment>
        <extracomment>The button that deals the tiles for a new game (the verb). At most about 39 pixels of text beside its picture: &quot;make test&quot; measures it (test_translate).</extracomment>
        <translation>Игра</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Options</source>
        <comment>button that opens the menu</comment>
        <extracomment>The button that opens the menu of board sizes and sound. At most about 59 pixels of text: &quot;make test&quot; measures it (test_translate).</extracomment>
        <translation>Меню</translation>
    </message>
    <message>
        <location line="+386"/>
        <source>empty</source>
        <comment>the empty cell</comment>
        <extracomment>A screen reader&apos;s name for the board&apos;s one empty cell (an adjective, of a cell).</extracomment>
        <translation>пусто</translation>
    </message>
    <message>
        <location line="-415"/>
        <source>Sound</source>
        <translation>Звук</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Board</source>
        <translation>Игровое поле</translation>
    </message>
    <message>
        <location line="+124"/>
        <source>New %1 by %1 board</source>
        <translation>Новое поле %1 на %1</translation>
    </message>
    <message numerus="yes">
        <location line="+59"/>
        <source>Solved in %n move(s)</source>
        <translation>
            <numerusform>Решено за %n ход</numerusform>
            <numerusform>Решено за %n хода</numerusform>
            <numerusform>Решено за %n ходов</numerusform>
        </translation>
    </message>
    <message>
        <location line="+173"/>
        <source>Moves: %1</source>
        <translation>Ходов: %1</translation>
    </message>
</context>
</TS>
