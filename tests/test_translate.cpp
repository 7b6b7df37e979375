// The program's texts in the player's language: the window, the menu, what a screen reader
// is told, the error box and the command line, in German and in English; the choice of the
// language; the plural forms; and the fixed buttons holding the longer captions.
#include "GameFixture.h"
#include "vcl/ScreenReader.h"
#include "vcl/Translate.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <functional>

namespace {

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
    for (const char* language : {"de", "ru", "it", "en"}) {
        UseLanguage(language);
        EXPECT_EQ(Translate("SlideWindow", "Not yet translated"), "Not yet translated");
        EXPECT_EQ(Translate("SlideWindow", "%n new text(s)", nullptr, 3), "3 new text(s)");
        EXPECT_EQ(Translate("NoSuchContext", "Start"), "Start") << "looked up by its context";
    }
    UseLanguage("it");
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
        {{"it-IT", "es-ES"}, "es"},
        {{"ru"}, "ru"},
        {{"it-IT"}, "en"},
        {{"pt-BR", "it"}, "en"},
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
    EXPECT_EQ(languages, (Wanted{"de", "es", "fr", "ru"}));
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
                                           {"fr", "Impossible d'écrire dans /", "OK"}}) {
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
        }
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
    auto help = [](const std::vector<std::pair<const char*, const char*>>& Env) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            env.remove(QString::fromLatin1(name));
        for (const auto& [name, value] : Env)
            env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GAME_PATH), {QStringLiteral("--help")});
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.readAllStandardOutput().toStdString();
    };
    const std::string english = help({{"LANG", "C"}});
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
        {{{"LANG", "it_IT.UTF-8"}}, nullptr},
        {{}, nullptr},
        {{{"LANG", "de_DE.UTF-8"}}, "Aufruf: slide-puzzle"},
        {{{"LANG", "ru_RU.UTF-8"}}, "Использование: slide-puzzle"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "Usage : slide-puzzle"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "es_ES.UTF-8"}}, "Uso: slide-puzzle"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, nullptr},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "it:fr"}}, "Usage : slide-puzzle"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en_GB:de"}}, nullptr},
    };
    // Every translation of --help keeps to a terminal's 80 columns, as the English does,
    // and names the settings folder the build was configured with.
    for (const char* lang : {"de_DE.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "C"}) {
        const std::string text = help({{"LANG", lang}});
        for (const char* folder : {"/etc/xdg/" SLIDE_SETTINGS_FOLDER "/slide-puzzle.ini",
                                   "~/.config/" SLIDE_SETTINGS_FOLDER "/"})
            EXPECT_NE(text.find(folder), std::string::npos) << lang << ": no " << folder;
        const QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
        EXPECT_GT(lines.size(), 10) << lang;
        for (const QString& line : lines)
            EXPECT_LE(line.size(), 80) << lang << ": " << line.toStdString();
    }
    for (const Case& c : cases) {
        const std::string said = help(c.env);
        const std::string where = c.env.empty() ? "no language set" : c.env.back().second;
        if (!c.starts)
            EXPECT_EQ(said, english) << where;
        else
            EXPECT_EQ(said.rfind(c.starts, 0), 0u) << where << ": " << said.substr(0, 40);
    }
}
