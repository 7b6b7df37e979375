#include "vcl/Translate.h"
#include "vcl/Resources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// The compiled translations are embedded as resources of type "QM", named by their
// language; "en" holds only the English plural forms.
constexpr const char* TranslationType = "QM";
constexpr const char* English = "en";

struct TState {
    String language = English;
    std::unique_ptr<QTranslator> chosen;  // the player's language; none for English
    std::unique_ptr<QTranslator> english; // the English plural forms, always
    std::unique_ptr<QTranslator> toolkit; // the toolkit's own texts in that language
    bool installed = false;               // the toolkit's translator is in the application
};

std::mutex stateLock; // the one-line errors may be worded on another thread
TState* state = nullptr;
std::once_flag chosenOnce;
std::atomic<long> lookups{0};

std::unique_ptr<QTranslator> Embedded(const String& Language) {
    HRSRC res = FindResource(Language.c_str(), TranslationType);
    if (!res) return nullptr;
    auto t = std::make_unique<QTranslator>();
    if (!t->load(static_cast<const uchar*>(LockResource(LoadResource(res))),
                 static_cast<int>(SizeofResource(res))))
        return nullptr;
    return t;
}

// Debian's own translations of the toolkit, where it installs them.
std::unique_ptr<QTranslator> ToolkitTranslator(const String& Language) {
    if (Language == English) return nullptr;
    auto t = std::make_unique<QTranslator>();
    if (!t->load(QStringLiteral("qtbase_") + QString::fromStdString(Language),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return t;
}

void Load(TState& S, const String& Language) {
    S.chosen.reset();
    S.language = English;
    if (Language != English)
        if ((S.chosen = Embedded(Language))) S.language = Language;
    if (!S.english) S.english = Embedded(English);
    // The toolkit's texts only once there is an application to show them: --help and the
    // one-line errors read no file for them.
    if (!S.installed) return;
    if (S.toolkit) QCoreApplication::removeTranslator(S.toolkit.get());
    S.toolkit = ToolkitTranslator(S.language);
    if (S.toolkit) QCoreApplication::installTranslator(S.toolkit.get());
}

String Environment(const char* Name) {
    const char* value = std::getenv(Name);
    return value ? String(value) : String();
}

// The C locale, by name: "C", "POSIX", or one of them with a character set ("C.UTF-8").
bool IsCLocale(const String& Name) {
    const String base = Name.substr(0, Name.find('.'));
    return Name.empty() || base == "C" || base == "POSIX";
}

// The desktop's languages, most wanted first, as gettext reads them: the messages locale
// is LC_ALL, else LC_MESSAGES, else LANG; in the C locale the texts stay English, whatever
// LANGUAGE says; otherwise LANGUAGE's list leads where it is set.
std::vector<String> DesktopLanguages() {
    String messages = Environment("LC_ALL");
    if (messages.empty()) messages = Environment("LC_MESSAGES");
    if (messages.empty()) messages = Environment("LANG");
    if (IsCLocale(messages)) return {"C"};
    std::vector<String> wanted;
    const String list = Environment("LANGUAGE");
    for (size_t begin = 0; begin <= list.size();) {
        size_t end = list.find(':', begin);
        if (end == String::npos) end = list.size();
        if (end > begin) wanted.push_back(list.substr(begin, end - begin));
        begin = end + 1;
    }
    if (wanted.empty()) wanted.push_back(messages);
    return wanted;
}

// The state, with the desktop's language chosen on first use.
TState& State() {
    std::call_once(chosenOnce, [] {
        static TState s;
        Load(s, ChooseLanguage(DesktopLanguages()));
        state = &s;
    });
    return *state;
}

} // namespace

String ChooseLanguage(const std::vector<String>& Wanted) {
    for (const String& name : Wanted) {
        // "pt-BR", "pt_BR.UTF-8", "de_DE@euro", "zh-Hans-CN": the language comes first, then
        // a script and a territory; a translation for the language in that territory
        // ("pt_BR") comes before one for the language alone ("de").
        const size_t end = name.find_first_of(".@");
        std::vector<String> parts;
        for (size_t begin = 0; begin <= std::min(end, name.size());) {
            size_t stop = name.find_first_of("-_.@", begin);
            if (stop == String::npos) stop = name.size();
            parts.push_back(name.substr(begin, stop - begin));
            if (stop >= std::min(end, name.size())) break;
            begin = stop + 1;
        }
        const String language = parts.empty() ? String() : parts[0];
        if (language.empty()) continue;
        if (language == "C" || language == "POSIX" || language == English) return English;
        for (size_t i = 1; i < parts.size(); ++i) {
            if (parts[i].size() != 2 && parts[i].size() != 3) continue; // a script ("Hans")
            String territory = parts[i];
            for (char& c : territory)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const String regional = language + "_" + territory;
            if (FindResource(regional.c_str(), TranslationType)) return regional;
            break;
        }
        if (FindResource(language.c_str(), TranslationType)) return language;
    }
    return English;
}

String Translate(const char* Context, const char* Source, const char* Disambiguation, int N) {
    lookups.fetch_add(1, std::memory_order_relaxed);
    QString text;
    {
        TState& s = State();
        const std::lock_guard<std::mutex> lock(stateLock);
        for (const QTranslator* t : {s.chosen.get(), s.english.get()}) {
            if (!t) continue;
            text = t->translate(Context, Source, Disambiguation, N);
            if (!text.isNull()) break;
        }
    }
    if (text.isNull()) text = QString::fromUtf8(Source);
    if (N >= 0) text.replace(QLatin1String("%n"), QString::number(N));
    return text.toStdString();
}

long TranslationLookups() {
    return lookups.load(std::memory_order_relaxed);
}

String Format(const String& Text, std::initializer_list<String> Values) {
    String out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '%' && i + 1 < Text.size() && Text[i + 1] >= '1' && Text[i + 1] <= '9') {
            const size_t k = static_cast<size_t>(Text[i + 1] - '1');
            if (k < Values.size()) {
                out += *(Values.begin() + k);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

String TranslationLanguage() {
    TState& s = State();
    const std::lock_guard<std::mutex> lock(stateLock);
    return s.language;
}

void UseLanguage(const String& Language) {
    TState& s = State();
    const std::lock_guard<std::mutex> lock(stateLock);
    Load(s, Language);
}

std::vector<String> TranslatedLanguages() {
    std::vector<String> languages;
    for (int i = 0; i < ResourceCount; ++i)
        if (String(ResourceTable[i].Type) == TranslationType &&
            String(ResourceTable[i].Name) != English)
            languages.emplace_back(ResourceTable[i].Name);
    return languages;
}

void InstallToolkitTranslations() {
    TState& s = State();
    const std::lock_guard<std::mutex> lock(stateLock);
    if (s.installed) return;
    s.installed = true;
    s.toolkit = ToolkitTranslator(s.language);
    if (s.toolkit) QCoreApplication::installTranslator(s.toolkit.get());
}
