// The program's texts in the player's language: the window, the menu, what a screen reader
// is told, the error box and the command line, in German and in English; the choice of the
// language; the plural forms; and the fixed buttons holding the longer captions.
#include "GameFixture.h"
#include "Languages.h"
#include "vcl/ScreenReader.h"
#include "vcl/Translate.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>
#include <functional>

namespace {

// The languages of the build (cmake/Translations.cmake), sorted.
std::vector<String> BuildLanguages() {
    std::vector<String> languages{SLIDE_LANGUAGES};
    std::sort(languages.begin(), languages.end());
    return languages;
}

// Each language's words where the player first meets them: the window's title, the two
// captions, the counter as a screen reader names it, and --help's first line. A language
// added to the build is checked without a row here too (the fit of its captions, its
// --help's columns); a row checks the words themselves.
struct Spoken {
    const char* language;
    const char* locale;
    const char* title;
    const char* start;
    const char* options;
    const char* moves;
    const char* usage;
};
const std::vector<Spoken> everyLanguage = {
    {"en", "en_US.UTF-8", "Slide Puzzle", "Start", "Options", "Moves: 0",
     "Usage: slide-puzzle [--help | --version]"},
    {"de", "de_DE.UTF-8", "Schiebepuzzle", "Start", "Optionen", "Züge: 0",
     "Aufruf: slide-puzzle [--help | --version]"},
    {"es", "es_ES.UTF-8", "Juego del quince", "Jugar", "Opciones", "Movimientos: 0",
     "Uso: slide-puzzle [--help | --version]"},
    {"fr", "fr_FR.UTF-8", "Jeu de taquin", "Jouer", "Options", "Coups\u00a0: 0",
     "Usage\u00a0: slide-puzzle [--help | --version]"},
    {"it", "it_IT.UTF-8", "Gioco del quindici", "Gioca", "Opzioni", "Mosse: 0",
     "Uso: slide-puzzle [--help | --version]"},
    {"ja", "ja_JP.UTF-8", "スライドパズル", "開始", "設定", "手数: 0",
     "使用法: slide-puzzle [--help | --version]"},
    {"nl", "nl_NL.UTF-8", "Schuifpuzzel", "Start", "Opties", "Zetten: 0",
     "Gebruik: slide-puzzle [--help | --version]"},
    {"pl", "pl_PL.UTF-8", "Piętnastka", "Graj", "Opcje", "Ruchy: 0",
     "Użycie: slide-puzzle [--help | --version]"},
    {"pt_BR", "pt_BR.UTF-8", "Jogo do Quinze", "Jogar", "Opções", "Jogadas: 0",
     "Uso: slide-puzzle [--help | --version]"},
    {"ru", "ru_RU.UTF-8", "Пятнашки", "Игра", "Меню", "Ходов: 0",
     "Использование: slide-puzzle [--help | --version]"},
    {"uk", "uk_UA.UTF-8", "П’ятнашки", "Грай", "Меню", "Ходів: 0",
     "Використання: slide-puzzle [--help | --version]"},
    {"zh_CN", "zh_CN.UTF-8", "数字华容道", "开始", "选项", "步数：0",
     "用法：slide-puzzle [--help | --version]"},
};

// What --help prints under this environment (the language variables all unset first).
std::string Help(const std::vector<std::pair<const char*, const char*>>& Env) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        env.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : Env)
        env.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(GAME_PATH), {QStringLiteral("--help")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.readAllStandardOutput().toStdString();
}

// The columns a line takes in a terminal: two for a wide (CJK) character.
int Columns(const QString& Line) {
    int columns = 0;
    for (const QChar c : Line) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6);
        columns += wide ? 2 : 1;
    }
    return columns;
}

QAccessibleInterface* Accessible(TControl* Control) {
    return QAccessible::queryAccessibleInterface(Control->Widget());
}

std::vector<std::string> announced;
void Hear(QAccessibleEvent* Event) {
    QAccessibleInterface* object = Event->accessibleInterface();
    if (Event->type() == QAccessible::ObjectShow && object &&
        object->role() == QAccessible::Notification)
        announced.push_back(object->text(QAccessible::Name).toStdString());
}

// A game window shown in Language, with a screen reader listening.
class TranslatedTest : public GameTest {
  protected:
    void TearDown() override {
        SetScreenReaderPause(250);
        SetScreenReaderObserver({});
        GameTest::TearDown();
        UseLanguage("en");
    }
    void Open(const String& Language) {
        game.reset();
        UseLanguage(Language);
        GameTest::SetUp();
        announced.clear();
        SetScreenReaderObserver(Hear);
        SetScreenReaderPause(1); // the changes come a few at a time all the same
        StartUp();               // 1 7 2 / 3 8 4 / 5 _ 6
    }
    std::vector<std::string> Announced() {
        DrainScreenReader(); // announcements wait for the end of the turn
        std::vector<std::string> said;
        said.swap(announced);
        return said;
    }
};

struct Shown {
    const char* what;
    std::function<std::string(TSlideWindow*)> text;
    const char* english;
    const char* german;
};

std::string Caption(TControl* C) {
    return static_cast<QPushButton*>(C->Widget())->text().toStdString();
}
std::string MenuText(TSlideWindow* W, int I) {
    return W->PopupMenu1->Menu()->actions().at(I)->text().toStdString();
}
std::string Name(TControl* C) {
    return Accessible(C)->text(QAccessible::Name).toStdString();
}

const std::vector<Shown> shownTexts = {
    {"title", [](TSlideWindow* w) { return w->Widget()->windowTitle().toStdString(); },
     "Slide Puzzle", "Schiebepuzzle"},
    {"Start", [](TSlideWindow* w) { return Caption(w->BitBtn1); }, "Start", "Start"},
    {"Options", [](TSlideWindow* w) { return Caption(w->BitBtn2); }, "Options", "Optionen"},
    {"size item", [](TSlideWindow* w) { return MenuText(w, 0); }, "&3x3", "&3x3"},
    {"Save", [](TSlideWindow* w) { return MenuText(w, 6); }, "&Save", "&Speichern"},
    {"Open", [](TSlideWindow* w) { return MenuText(w, 7); }, "Open", "Öffnen"},
    {"Sound", [](TSlideWindow* w) { return MenuText(w, 8); }, "Sound", "Ton"},
    {"board's name", [](TSlideWindow* w) { return Name(w->BtnPanel); }, "Board", "Spielfeld"},
    {"counter's name", [](TSlideWindow* w) { return Name(w->Panel3); }, "Moves: 0", "Züge: 0"},
    {"tile's place",
     [](TSlideWindow* w) {
         auto* seven = dynamic_cast<TControl*>(w->FindComponent("Btn7"));
         return Accessible(seven)->text(QAccessible::Description).toStdString();
     },
     "row 1, column 2", "Zeile 1, Spalte 2"},
    {"empty cell",
     [](TSlideWindow* w) {
         QAccessibleInterface* board = Accessible(w->BtnPanel);
         for (int i = 0; i < board->childCount(); i++)
             if (board->child(i)->role() != QAccessible::Button)
                 return board->child(i)->text(QAccessible::Name).toStdString() + "; " +
                        board->child(i)->text(QAccessible::Description).toStdString();
         return std::string();
     },
     "empty; row 3, column 2", "leer; Zeile 3, Spalte 2"},
};

} // namespace

TEST_F(TranslatedTest, TheWindowInGermanAndInEnglish) {
    for (const char* language : {"de", "en"}) {
        Open(language);
        const bool german = String(language) == "de";
        for (const Shown& s : shownTexts)
            EXPECT_EQ(s.text(w), german ? s.german : s.english) << language << ": " << s.what;
    }
}

// The title, the captions and the counter's name in each language.
TEST_F(TranslatedTest, TheWindowInEveryLanguage) {
    for (const Spoken& l : everyLanguage) {
        Open(l.language);
        EXPECT_EQ(TranslationLanguage(), l.language);
        EXPECT_EQ(w->Widget()->windowTitle().toStdString(), l.title) << l.language;
        EXPECT_EQ(Caption(w->BitBtn1), l.start) << l.language;
        EXPECT_EQ(Caption(w->BitBtn2), l.options) << l.language;
        EXPECT_EQ(Name(w->Panel3), l.moves) << l.language;
    }
}

TEST_F(TranslatedTest, WhatIsAnnouncedInGermanAndInEnglish) {
    struct Case {
        std::function<void()> act;
        const char* english;
        const char* german;
    };
    const std::vector<Case> cases = {
        {[&] { Press(6); }, "6, row 3, column 2", "6, Zeile 3, Spalte 2"},
        {[&] { Type('D'); }, "Moves: 0", "Züge: 0"},
        {[&] { w->N4x4->Click(); }, "New 4 by 4 board", "Neues Spielfeld, 4 mal 4"},
        {[&] {
             w->MakeArray(3);
             Arrange(Exchanged(Solved(3), 8, 0));
             Announced();
             Press(8);
         },
         "8, row 3, column 2. Solved in 1 move", "8, Zeile 3, Spalte 2. In 1 Zug gelöst"},
        {[&] {
             Type('D');
             Press(8);
             Announced();
             Press(8);
         },
         "8, row 3, column 2. Solved in 2 moves", "8, Zeile 3, Spalte 2. In 2 Zügen gelöst"},
    };
    for (const char* language : {"de", "en"}) {
        Open(language);
        Announced();
        for (const Case& c : cases) {
            c.act();
            const std::vector<std::string> said = Announced();
            EXPECT_EQ(said,
                      std::vector<std::string>{String(language) == "de" ? c.german : c.english})
                << language << ": " << c.english;
        }
    }
}

// Every count gets the form its language gives it: Russian has three.
TEST(TranslateTest, PluralForms) {
    struct Case {
        const char* language;
        int n;
        const char* said;
    };
    for (const Case& c : std::vector<Case>{
             {"en", 0, "Solved in 0 moves"},
             {"en", 1, "Solved in 1 move"},
             {"en", 2, "Solved in 2 moves"},
             {"en", 21, "Solved in 21 moves"},
             {"de", 1, "In 1 Zug gelöst"},
             {"de", 2, "In 2 Zügen gelöst"},
             {"fr", 0, "Résolu en 0 coup"},
             {"fr", 1, "Résolu en 1 coup"},
             {"fr", 2, "Résolu en 2 coups"},
             {"es", 1, "Resuelto en 1 movimiento"},
             {"es", 2, "Resuelto en 2 movimientos"},
             {"ru", 1, "Решено за 1 ход"},
             {"ru", 2, "Решено за 2 хода"},
             {"ru", 5, "Решено за 5 ходов"},
             {"ru", 11, "Решено за 11 ходов"},
             {"ru", 21, "Решено за 21 ход"},
             {"ru", 22, "Решено за 22 хода"},
             {"uk", 1, "Розв’язано за 1 хід"},
             {"uk", 3, "Розв’язано за 3 ходи"},
             {"uk", 11, "Розв’язано за 11 ходів"},
             {"uk", 21, "Розв’язано за 21 хід"},
             {"pl", 1, "Ułożono w 1 ruchu"},
             {"pl", 2, "Ułożono w 2 ruchach"},
             {"pl", 5, "Ułożono w 5 ruchach"},
             {"pl", 12, "Ułożono w 12 ruchach"},
             {"pl", 22, "Ułożono w 22 ruchach"},
             {"it", 1, "Risolto in 1 mossa"},
             {"it", 0, "Risolto in 0 mosse"},
             {"nl", 1, "Opgelost in 1 zet"},
             {"nl", 2, "Opgelost in 2 zetten"},
             {"pt_BR", 0, "Resolvido em 0 jogada"},
             {"pt_BR", 1, "Resolvido em 1 jogada"},
             {"pt_BR", 2, "Resolvido em 2 jogadas"},
             {"ja", 1, "1 手で完成"},
             {"ja", 21, "21 手で完成"},
             {"zh_CN", 1, "用 1 步完成"},
             {"zh_CN", 21, "用 21 步完成"},
         }) {
        UseLanguage(c.language);
        EXPECT_EQ(Translate("SlideWindow", "Solved in %n move(s)", nullptr, c.n), c.said)
            << c.language << " " << c.n;
    }
    UseLanguage("en");
}

// A text no translation has yet (new in the code) reads in English, plural forms
// included; so does every text in a language the program has no translation of.
TEST(TranslateTest, AMissingTranslationReadsInEnglish) {
    for (const char* language : {"de", "ru", "fi", "en"}) {
        UseLanguage(language);
        EXPECT_EQ(Translate("SlideWindow", "Not yet translated"), "Not yet translated");
        EXPECT_EQ(Translate("SlideWindow", "%n new text(s)", nullptr, 3), "3 new text(s)");
        EXPECT_EQ(Translate("NoSuchContext", "Start"), "Start") << "looked up by its context";
    }
    UseLanguage("fi");
    EXPECT_EQ(TranslationLanguage(), "en");
    EXPECT_EQ(Translate("SlideWindow", "Options"), "Options");
    EXPECT_EQ(Translate("SlideWindow", "Solved in %n move(s)", nullptr, 1), "Solved in 1 move");
    UseLanguage("en");
}

TEST(TranslateTest, TheLanguageIsTheFirstWantedOneThatHasATranslation) {
    using Wanted = std::vector<String>;
    const std::vector<std::pair<Wanted, String>> cases = {
        {{"de-DE"}, "de"},
        {{"de_AT.UTF-8"}, "de"},
        {{"de_DE@euro"}, "de"},
        {{"fr-CA", "de"}, "fr"},
        {{"fi-FI", "es-ES"}, "es"},
        {{"ru"}, "ru"},
        {{"fi-FI"}, "en"},
        {{"pt-BR", "it"}, "pt_BR"},
        {{"pt_BR.UTF-8"}, "pt_BR"},
        {{"pt-PT", "it"}, "it"}, // Portugal's Portuguese is not Brazil's
        {{"zh_CN.UTF-8"}, "zh_CN"},
        {{"zh-Hans-CN"}, "zh_CN"},
        {{"zh-TW", "ja"}, "ja"}, // nor traditional Chinese the simplified
        {{"uk_UA.UTF-8", "ru"}, "uk"},
        {{"nl_BE@euro"}, "nl"},
        {{"C"}, "en"},
        {{"POSIX"}, "en"},
        {{"en-US", "de-DE"}, "en"}, // English first: English, though German follows
        {{"en-GB"}, "en"},
        {{}, "en"},
        {{""}, "en"},
    };
    for (const auto& [wanted, chosen] : cases)
        EXPECT_EQ(ChooseLanguage(wanted), chosen) << (wanted.empty() ? "none" : wanted[0]);
    std::vector<String> languages = TranslatedLanguages();
    std::sort(languages.begin(), languages.end());
    EXPECT_EQ(languages, BuildLanguages());
}

TEST(TranslateTest, FormatReplacesEachMarker) {
    EXPECT_EQ(Format("New %1 by %1 board", {"8"}), "New 8 by 8 board");
    EXPECT_EQ(Format("%2 before %1", {"a", "b"}), "b before a");
    EXPECT_EQ(Format("%1", {"%2"}), "%2") << "a value is not read for markers";
    EXPECT_EQ(Format("100% and %3 and %", {"x"}), "100% and %3 and %");
}

// The error box: the program's message, and the toolkit's own button in the same
// language (Debian's translations of the toolkit).
TEST_F(TranslatedTest, TheErrorBoxSpeaksTheLanguageToo) {
    struct Case {
        const char* language;
        const char* starts;
        const char* button;
    };
    for (const Case& c : std::vector<Case>{{"en", "Unable to write to /", "OK"},
                                           {"de", "Schreiben in /", "OK"},
                                           {"es", "No se puede escribir en /", "Aceptar"},
                                           {"fr", "Impossible d’écrire dans /", "OK"},
                                           {"uk", "Не вдається записати до /", "OK"},
                                           {"pl", "Nie można zapisać do /", "OK"},
                                           {"pt_BR", "Não foi possível escrever em /", "OK"},
                                           {"zh_CN", "无法写入 /", "确定"}}) {
        Open(c.language);
        MakeSettingsUnwritable();
        w->N5x5->Click();
        QMessageBox* box = WaitForErrorBox();
        ASSERT_NE(box, nullptr) << c.language;
        EXPECT_EQ(box->text().toStdString().rfind(c.starts, 0), 0u)
            << c.language << ": " << box->text().toStdString();
        const std::string text = box->text().toStdString();
        EXPECT_NE(text.find(SettingsPath()), std::string::npos)
            << "the file's name in place of the marker: " << text;
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons()[0]->text().remove(QLatin1Char('&')).toStdString(), c.button)
            << c.language;
        box->accept();
        QApplication::processEvents();
        RemoveSettings();
    }
}

// Every caption fits its fixed button in every language: the icon and the caption
// between the button's margins, nothing cut off. The program runs once at scale 1 and
// once at scale 2.
TEST_F(TranslatedTest, CaptionsFitTheirButtonsInEveryLanguage) {
    std::vector<String> languages = TranslatedLanguages();
    languages.push_back("en");
    for (const String& language : languages) {
        Open(language);
        for (TControl* control :
             {static_cast<TControl*>(w->BitBtn1), static_cast<TControl*>(w->BitBtn2)}) {
            auto* button = static_cast<QPushButton*>(control->Widget());
            QStyle* style = button->style();
            const QString caption = QString(button->text()).remove(QLatin1Char('&'));
            int needed = QFontMetrics(button->font()).horizontalAdvance(caption);
            if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
            needed += 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                      2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            EXPECT_LE(needed, button->width())
                << language << ": \"" << caption.toStdString() << "\" needs " << needed << " of "
                << button->width() << " pixels";
            // Drawn in real glyphs, not boxes: a face installed (the CJK one for Japanese
            // and Chinese) has each character.
            QTextLayout layout(caption, button->font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            int drawn = 0;
            for (const QGlyphRun& run : layout.glyphRuns()) {
                for (const quint32 glyph : run.glyphIndexes())
                    EXPECT_NE(glyph, 0u) << language << ": \"" << caption.toStdString()
                                         << "\" has a character no face has, in "
                                         << run.rawFont().familyName().toStdString();
                drawn += static_cast<int>(run.glyphIndexes().size());
            }
            EXPECT_EQ(drawn, caption.size()) << language << ": " << caption.toStdString();
        }
    }
}

// "D" on a keyboard of another script: Shift and the key where D stands (X keycode 40 on
// the US layout, typing "В" under a Russian one) reset the counter; the same key without
// Shift, another Cyrillic letter's key, and a letter no key carries do not. (No X server
// here: the key's place on the US layout decides, as it does under a Russian layout
// alone; the e2e scenario plays the layouts on a real one.)
TEST_F(TranslatedTest, DFollowsTheKeyUnderAnotherScript) {
    Open("ru");
    struct Case {
        quint32 keycode;
        const char* text;
        Qt::KeyboardModifiers modifiers;
        bool resets;
    };
    for (const Case& c : std::vector<Case>{
             {40, "В", Qt::ShiftModifier, true},
             {40, "в", Qt::NoModifier, false},
             {41, "А", Qt::ShiftModifier, false}, // where F stands
             {40, "D", Qt::ShiftModifier, true},  // a Latin layout: the letter itself
             {0, "В", Qt::ShiftModifier, false},  // no key code to place it by
             {94, "Ё", Qt::ShiftModifier, false}, // a key with no Latin letter
         }) {
        Press(6);
        ASSERT_GT(Count(), 0);
        QKeyEvent press(QEvent::KeyPress, 0, c.modifiers, c.keycode, 0, 0,
                        QString::fromUtf8(c.text));
        QApplication::sendEvent(w->BitBtn1->Widget(), &press);
        EXPECT_EQ(Count() == 0, c.resets) << c.text << " on keycode " << c.keycode;
    }
}

// A right-to-left desktop does not mirror the board: tile 1's home is the top-left cell.
TEST_F(TranslatedTest, ARightToLeftLayoutKeepsTheBoardLeftToRight) {
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    Open("en");
    Arrange(Solved(3));
    const QPoint one = Tile(1)->Widget()->mapToGlobal(QPoint(0, 0));
    const QPoint two = Tile(2)->Widget()->mapToGlobal(QPoint(0, 0));
    const QPoint four = Tile(4)->Widget()->mapToGlobal(QPoint(0, 0));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_LT(one.x(), two.x());
    EXPECT_EQ(one.y(), two.y());
    EXPECT_LT(one.y(), four.y());
    EXPECT_EQ(one.x(), four.x());
}

// The language as the desktop asks for it, read from the environment as the toolkit reads
// it, seen in --help, which answers before the toolkit starts.
TEST(TranslateTest, TheDesktopsLanguageIsTheProgramsOne) {
    const std::string english = Help({{"LANG", "C"}});
    ASSERT_EQ(english.rfind("Usage: slide-puzzle [--help | --version]\n\nA sliding-tile", 0), 0u);
    UseLanguage("en");
    EXPECT_EQ(english, Translate("CommandLine", english.c_str())) << "the source text itself";
    struct Case {
        std::vector<std::pair<const char*, const char*>> env;
        const char* starts; // nullptr: the English, byte for byte
    };
    const std::vector<Case> cases = {
        {{{"LANG", "C.UTF-8"}}, nullptr},
        {{{"LANG", "en_US.UTF-8"}}, nullptr},
        {{{"LANG", "fi_FI.UTF-8"}}, nullptr},
        {{}, nullptr},
        {{{"LANG", "de_DE.UTF-8"}}, "Aufruf: slide-puzzle"},
        {{{"LANG", "ru_RU.UTF-8"}}, "Использование: slide-puzzle"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "Usage\u00a0: slide-puzzle"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "es_ES.UTF-8"}}, "Uso: slide-puzzle"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, nullptr},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fi:fr"}}, "Usage\u00a0: slide-puzzle"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en_GB:de"}}, nullptr},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "pt_BR:de"}}, "Uso: slide-puzzle"},
        // In the C locale LANGUAGE is not read, as gettext does; elsewhere it leads.
        {{{"LC_ALL", "C"}, {"LANGUAGE", "de"}}, nullptr},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, nullptr},
        {{{"LANG", "POSIX"}, {"LANGUAGE", "de"}}, nullptr},
        {{{"LANGUAGE", "de"}}, nullptr}, // no locale set: the C locale
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "C"}, {"LANGUAGE", "fr"}}, nullptr},
        {{{"LANG", "C"}, {"LC_MESSAGES", "it_IT.UTF-8"}, {"LANGUAGE", "fr"}},
         "Usage\u00a0: slide-puzzle"},
        {{{"LC_ALL", "uk_UA.UTF-8"}, {"LANGUAGE", "ja"}}, "使用法: slide-puzzle"},
    };
    for (const Case& c : cases) {
        const std::string said = Help(c.env);
        std::string where;
        for (const auto& [name, value] : c.env)
            where += std::string(name) + "=" + value + " ";
        if (!c.starts)
            EXPECT_EQ(said, english) << where;
        else
            EXPECT_EQ(said.rfind(c.starts, 0), 0u) << where << ": " << said.substr(0, 40);
    }
}

// --help in every language of the build: translated, and within a terminal's 80 columns
// as the English is (a CJK character takes two); and its first line where it is known,
// under the language's own locale.
TEST(TranslateTest, HelpInEveryLanguage) {
    const std::string english = Help({{"LANG", "C"}});
    std::vector<String> languages = BuildLanguages();
    languages.push_back("en");
    for (const String& language : languages) {
        const std::string said = Help({{"LANG", "en_US.UTF-8"}, {"LANGUAGE", language.c_str()}});
        if (language != "en") {
            EXPECT_NE(said, english) << language << ": not translated";
        }
        const QStringList lines = QString::fromStdString(said).split(QLatin1Char('\n'));
        EXPECT_GT(lines.size(), 10) << language;
        for (const QString& line : lines)
            EXPECT_LE(Columns(line), 80) << language << ": " << line.toStdString();
        // It names the settings folder the build was configured with.
        for (const char* folder : {"/etc/xdg/" SLIDE_SETTINGS_FOLDER "/slide-puzzle.ini",
                                   "~/.config/" SLIDE_SETTINGS_FOLDER "/"})
            EXPECT_NE(said.find(folder), std::string::npos) << language << ": no " << folder;
    }
    for (const Spoken& l : everyLanguage) {
        const std::string said = Help({{"LANG", l.locale}});
        EXPECT_EQ(said.substr(0, said.find('\n')), l.usage) << l.language;
    }
}
