<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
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
        <translation>Использование: slide-puzzle [--help | --version]

Головоломка «пятнашки» для одного игрока: передвигайте пронумерованные фишки,
пока они снова не встанут по порядку.

  Пуск              перемешать фишки
  щелчок левой      сдвинуть в пустую клетку соседнюю с ней фишку
  стрелки           сдвинуть в этом направлении фишку рядом с пустой клеткой
  Tab, Пробел       переводить фокус между кнопками, нажать кнопку в фокусе
  D                 сбросить счётчик ходов на 0
  Опции или щелчок правой кнопкой: размер поля (от 3x3 до 8x8) и звук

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
        <source>no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session, or on a virtual screen with &quot;xvfb-run -a %1&quot;</source>
        <translation>нет дисплея, на котором открыть окно: не задана ни DISPLAY, ни WAYLAND_DISPLAY; запустите игру из сеанса рабочего стола или на виртуальном экране командой &quot;xvfb-run -a %1&quot;</translation>
    </message>
    <message>
        <source>the X display (DISPLAY is not set)</source>
        <translation>X-дисплей (переменная DISPLAY не задана)</translation>
    </message>
    <message>
        <source>the X display &quot;%1&quot; (DISPLAY)</source>
        <translation>X-дисплей «%1» (DISPLAY)</translation>
    </message>
    <message>
        <source>the Wayland display &quot;wayland-0&quot; (WAYLAND_DISPLAY is not set)</source>
        <translation>Wayland-дисплей «wayland-0» (переменная WAYLAND_DISPLAY не задана)</translation>
    </message>
    <message>
        <source>the Wayland display &quot;%1&quot; (WAYLAND_DISPLAY)</source>
        <translation>Wayland-дисплей «%1» (WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <source>a display through the platform &quot;%1&quot; (QT_QPA_PLATFORM)</source>
        <translation>дисплей через платформу «%1» (QT_QPA_PLATFORM)</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 или %2</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>не удаётся открыть %1</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>Unable to write to %s</source>
        <translation>Не удаётся записать в %s</translation>
    </message>
    <message>
        <source>Cannot find the path of the executable</source>
        <translation>Не удаётся найти путь к исполняемому файлу</translation>
    </message>
    <message>
        <source>%1=&quot;%2&quot; ignored: %3</source>
        <translation>%1=&quot;%2&quot; игнорируется: %3</translation>
    </message>
    <message>
        <source>a scale factor lies between 0.25 and 8</source>
        <translation>коэффициент масштаба должен быть от 0,25 до 8</translation>
    </message>
    <message>
        <source>the scale factors together lie between 0.25 and 8</source>
        <translation>коэффициенты масштаба вместе должны быть от 0,25 до 8</translation>
    </message>
    <message>
        <source>with the scale factors, a font DPI lies between 24 and 768</source>
        <translation>с учётом коэффициентов масштаба DPI шрифта должен быть от 24 до 768</translation>
    </message>
    <message>
        <source>Unable to write to the settings file: %1</source>
        <translation>Не удаётся записать файл настроек: %1</translation>
    </message>
</context>
<context>
    <name>SlideWindow</name>
    <message>
        <source>row %1, column %2</source>
        <translation>строка %1, столбец %2</translation>
    </message>
    <message>
        <source>Slide Puzzle</source>
        <translation>Пятнашки</translation>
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
        <translation>&amp;Сохранить</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Звук</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Пуск</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Опции</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>Игровое поле</translation>
    </message>
    <message>
        <source>New %1 by %1 board</source>
        <translation>Новое поле %1 на %1</translation>
    </message>
    <message numerus="yes">
        <source>Solved in %n move(s)</source>
        <translation>
            <numerusform>Решено за %n ход</numerusform>
            <numerusform>Решено за %n хода</numerusform>
            <numerusform>Решено за %n ходов</numerusform>
        </translation>
    </message>
    <message>
        <source>Moves: %1</source>
        <translation>Ходы: %1</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>пусто</translation>
    </message>
</context>
</TS>
