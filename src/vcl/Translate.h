#pragma once
// The program's texts in the player's language. Every text is written in English in the
// code (the source text) and looked up by its context and that text; a language without
// a translation, or a text missing from one, reads the English.
#include "vcl/Classes.h"

#include <initializer_list>
#include <vector>

// The text in the player's language. With N of 0 or more the text has plural forms
// ("Solved in %n move(s)"): the one that fits N is taken and %n becomes N. Callable
// before the application object exists (--help, the one-line errors).
String Translate(const char* Context, const char* Source, const char* Disambiguation = nullptr,
                 int N = -1);

// Marks a text to be translated where it is used, not where it is written.
#define TRANSLATE_NOOP(Context, Source) Source

// Text with %1, %2 ... replaced by the values, in order; a marker may appear more than once.
String Format(const String& Text, std::initializer_list<String> Values);

// The language the texts are shown in: "de", "fr" ..., or "en" for the source texts.
String TranslationLanguage();

// The language the program would choose for these desktop languages, most wanted first
// ("de-DE", "pt_BR.UTF-8", "C"): the first one it has a translation for, for that
// territory ("pt_BR") or for the language alone ("de"), and English when an English one
// (or C) comes first or none has.
String ChooseLanguage(const std::vector<String>& Wanted);

// Shows the texts in Language from now on ("en" for the source texts). The language is
// otherwise chosen once, from the desktop's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) as
// gettext does: LANGUAGE leads unless the messages locale is C (or POSIX).
void UseLanguage(const String& Language);

// The languages the program has translations of, besides English.
std::vector<String> TranslatedLanguages();

// How many texts Translate has looked up in this run, for tests.
long TranslationLookups();

// Hands the toolkit its own texts (the standard buttons) in the same language; once the
// application object exists.
void InstallToolkitTranslations();
