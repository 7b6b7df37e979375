// The settings object: each call finds the file, locks it, and reads or edits its text.
#include "vcl/IniFiles.h"
#include "vcl/IniLocation.h"
#include "vcl/IniLock.h"
#include "vcl/IniText.h"
#include "vcl/IniWrite.h"
#include "vcl/Translate.h"
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

using namespace IniStore;
using namespace IniText;

namespace {

// The locale whose messages the C library's texts are taken from: that of the language the
// program speaks, where the system has it (the environment's own locale when it is of that
// language, else <language>_<LANGUAGE>.UTF-8), else the environment's. Made again only
// when the language changes.
locale_t MessagesLocale() {
    static String made;
    static locale_t messages = nullptr;
    const String language = TranslationLanguage();
    if (messages && made == language) return messages;
    if (messages) ::freelocale(messages);
    made = language;
    messages = nullptr;
    std::vector<String> names;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && value[0]) {
            if (String(value).starts_with(language)) names.push_back(value);
            break;
        }
    if (language == "en") names.push_back("C.UTF-8");
    String upper = language;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names.push_back(language + "_" + upper + ".UTF-8");
    names.push_back("");
    names.push_back("C");
    for (const String& name : names)
        if ((messages = ::newlocale(LC_MESSAGES_MASK, name.c_str(), nullptr))) break;
    return messages;
}

// The C library's text for Error ("Read-only file system"), in the player's language
// where the system has it.
String ErrorText(int Error) {
    const locale_t messages = MessagesLocale();
    return messages ? ::strerror_l(Error, messages) : std::to_string(Error);
}

// A write that failed, and why: Error, the errno that told (EACCES for a file the link
// rule refused, as the kernel's protected_symlinks would).
[[noreturn]] void WriteFailed(const String& FileName, int Error = errno) {
    //: %1 is the settings file's path; %2 the system's reason, such as "Read-only file
    //: system", in the player's language where the system has it.
    throw Exception(Format(Translate("Errors", "Unable to write to %1: %2"),
                           {FileName, ErrorText(Error != 0 ? Error : EIO)}));
}

bool IsHexDigit(char C, unsigned& Digit) {
    if (C >= '0' && C <= '9')
        Digit = static_cast<unsigned>(C - '0');
    else if (C >= 'a' && C <= 'f')
        Digit = static_cast<unsigned>(C - 'a' + 10);
    else if (C >= 'A' && C <= 'F')
        Digit = static_cast<unsigned>(C - 'A' + 10);
    else
        return false;
    return true;
}

// The file a per-user copy starts from, open for reading.
UniqueFd OpenSeed(const std::string& Seed, struct stat& Info) {
    Resolved where;
    if (Walk({FolderOf(Seed), BaseOf(Seed)}, false, where, O_RDONLY) != WalkResult::Found)
        return {};
    Info = where.Info;
    return std::move(where.File);
}

// Settings files whose read this run was refused by the link rule. The file is then left
// alone for the run: the start-up's defaults, taken in place of what could not be read,
// must not be written over the player's own file when a later walk passes.
std::set<std::string>& RefusedReads() {
    static std::set<std::string> files;
    return files;
}

} // namespace

void IniStore::ResetRunState() {
    RefusedReads().clear();
    ResetLockWaits();
    ForgetLeftoverLooks();
}

struct TIniFile::Store {
    WalkPath Walk;
    // The settings file's own name: temporary files and leftovers are named after it,
    // never after a link's target.
    std::string OwnName;
    Resolved Found;
    Lock FileLock;
};

TIniFile::TIniFile(String FileName) : store(std::make_unique<Store>()) {
    Location where = Locate(FileName, Environment::Current());
    fileName = std::move(where.File);
    seedName = std::move(where.Seed);
    store->Walk = std::move(where.Walk);
    store->OwnName = BaseOf(fileName);
    // The descriptor that chose the file is locked, when a non-blocking flock takes it.
    Resolved& there = where.Found;
    if (there.File &&
        store->FileLock.TryHold(there.Dir.Get(), there.Name, there.File, there.Info)) {
        if (store->FileLock.Holding()) store->Found = std::move(there);
        return;
    }
    there = {};
    struct stat now {};
    if (Walk(store->Walk, false, there) == WalkResult::Found) {
        store->FileLock.Hold(there.Dir.Get(), there.Name, now);
        if (store->FileLock.Holding()) store->Found = std::move(there);
    }
}

TIniFile::~TIniFile() = default;

String TIniFile::ReadString(const String& Section, const String& Ident,
                            const String& Default) const {
    // Reading never fails: whatever goes wrong gives the default.
    try {
        // The locked file when it is still the settings file, else the file there now.
        struct stat info {};
        int fd = store->Found.Dir
                     ? store->FileLock.Current(store->Found.Dir.Get(), store->Found.Name, info)
                     : -1;
        UniqueFd file;
        if (fd < 0) {
            Resolved where;
            const WalkResult walked = Walk(store->Walk, false, where, O_RDONLY);
            if (walked == WalkResult::Refused) {
                RefusedReads().insert(fileName);
                return Default;
            }
            file = std::move(where.File);
            info = where.Info;
            // Until the per-user copy is made (or where it cannot be read), the file it
            // starts from stands for it.
            if (!file && !seedName.empty()) file = OpenSeed(seedName, info);
            fd = file.Get();
        }
        Place place;
        std::string text;
        bool whole = false;
        if (fd < 0 ||
            !LocateInFile(fd, info.st_size, Trim(Section), Trim(Ident), place, text, whole) ||
            !place.KeyFound)
            return Default;
        return place.Value;
    } catch (...) {
        return Default;
    }
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    WriteKeys({{Section, Ident, Value}});
}

void TIniFile::WriteKeys(const std::vector<TIniKey>& Keys) {
    if (Keys.empty()) return;
    for (const TIniKey& key : Keys)
        if (!Storable(Trim(key.Section), Trim(key.Ident), key.Value)) WriteFailed(fileName, EINVAL);
    // The file a per-user copy starts from is never written, nor a file whose read was
    // refused.
    if (fileName == seedName || RefusedReads().contains(fileName)) WriteFailed(fileName, EACCES);
    // The old file, open for writing too: one that may not be written is refused, though
    // its folder would take a new one. Usually the locked file serves, found by the
    // constructor's walk: no new walk while that file is still the settings file.
    struct stat old {};
    int fd = store->Found.Dir
                 ? store->FileLock.Current(store->Found.Dir.Get(), store->Found.Name, old, true)
                 : -1;
    if (fd < 0) {
        if (!seedName.empty() && !MakeFolders(store->Walk.Start)) WriteFailed(fileName);
        store->Found = {};
        if (Walk(store->Walk, !seedName.empty(), store->Found) != WalkResult::Found)
            WriteFailed(fileName);
        fd = store->FileLock.Hold(store->Found.Dir.Get(), store->Found.Name, old);
    }
    const int dir = store->Found.Dir.Get();
    const std::string& name = store->Found.Name;
    UniqueFd file;
    if (fd < 0) {
        file = OpenPlainFile(dir, name.c_str(), O_RDWR | O_NOFOLLOW, old);
        if (!file && errno != ENOENT) WriteFailed(fileName);
        fd = file.Get();
    }
    const bool exists = fd >= 0;
    RemoveLeftovers(dir, store->OwnName, name, store->FileLock.Holding());
    // A new per-user copy starts as the file it starts from, when there is one.
    UniqueFd seed;
    struct stat seedInfo {};
    if (!exists && !seedName.empty()) seed = OpenSeed(seedName, seedInfo);
    const int source = exists ? fd : seed.Get();

    // Every key in one new text, so that the file changes once. A small file is read
    // whole and edited in memory; a larger one is edited as pieces of itself, each key
    // found in the text the keys before it made.
    Pieces text;
    if (source < 0) {
        std::string made;
        for (const TIniKey& key : Keys) {
            const std::string_view section = Trim(key.Section), ident = Trim(key.Ident);
            Place place;
            LocateInText(made, section, ident, place);
            const Edit one = MakeEdit(place, section, ident, key.Value);
            made.replace(static_cast<size_t>(one.From), static_cast<size_t>(one.To - one.From),
                         one.Text);
        }
        text = {Piece{0, 0, std::move(made), true}};
    } else {
        Place place;
        std::string whole;
        bool isWhole = false;
        const TIniKey& first = Keys.front();
        if (!LocateInFile(source, exists ? old.st_size : seedInfo.st_size, Trim(first.Section),
                          Trim(first.Ident), place, whole, isWhole))
            WriteFailed(fileName);
        if (isWhole) {
            // Bytes appended since the read (by a writer without the lock) stay after it.
            const off_t read = static_cast<off_t>(whole.size());
            for (size_t i = 0; i < Keys.size(); ++i) {
                const std::string_view section = Trim(Keys[i].Section), ident = Trim(Keys[i].Ident);
                if (i > 0) {
                    place = Place();
                    LocateInText(whole, section, ident, place);
                }
                const Edit one = MakeEdit(place, section, ident, Keys[i].Value);
                whole.replace(static_cast<size_t>(one.From), static_cast<size_t>(one.To - one.From),
                              one.Text);
            }
            text = {Piece{0, 0, std::move(whole), true}, Piece{read, -1, {}, false}};
        } else {
            text = WholeFile();
            for (size_t i = 0; i < Keys.size(); ++i) {
                const std::string_view section = Trim(Keys[i].Section), ident = Trim(Keys[i].Ident);
                if (i > 0) {
                    place = Place();
                    if (!LocateInPieces(source, text, section, ident, place)) WriteFailed(fileName);
                }
                ApplyEdit(text, MakeEdit(place, section, ident, Keys[i].Value));
            }
        }
    }

    UniqueFd made;
    struct stat madeInfo {};
    switch (
        Replace(dir, name, store->OwnName, source, exists ? &old : nullptr, text, made, madeInfo)) {
    case Outcome::Done:
        if (made) store->FileLock.Adopt(std::move(made), madeInfo, O_RDWR);
        return;
    case Outcome::Refused:
        WriteFailed(fileName);
    case Outcome::InPlace:
        break;
    }
    if (exists ? !WriteInPlace(fd, text) : !WriteNewFile(dir, name, source, text, made, madeInfo))
        WriteFailed(fileName);
    if (made) store->FileLock.Adopt(std::move(made), madeInfo, O_RDWR);
}

int TIniFile::ReadInteger(const String& Section, const String& Ident, int Default) const {
    return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TIniFile::WriteInteger(const String& Section, const String& Ident, int Value) {
    WriteString(Section, Ident, std::to_string(Value));
}

bool TIniFile::ReadBool(const String& Section, const String& Ident, bool Default) const {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

int StrToIntDef(const String& Text, int Default) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    std::string_view s = std::string_view(Text).substr(i);

    size_t prefix = 0;
    if (s.starts_with("$") || s.starts_with("x") || s.starts_with("X"))
        prefix = 1;
    else if (s.starts_with("0x") || s.starts_with("0X"))
        prefix = 2;

    if (prefix > 0) {
        s.remove_prefix(prefix);
        if (s.empty()) return Default;
        // Leading zeros are free; the value must fit in 32 bits.
        std::uint64_t value = 0;
        for (char c : s) {
            unsigned digit = 0;
            if (!IsHexDigit(c, digit)) return Default;
            value = value * 16 + digit;
            if (value > 0xFFFFFFFFu) return Default;
        }
        return static_cast<int>(static_cast<std::uint32_t>(value)); // the 32-bit pattern
    }

    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return Default;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return Default;
        value = value * 10 + (c - '0');
        if (value > limit) return Default;
    }
    return static_cast<int>(negative ? -value : value);
}

String ChangeFileExt(const String& FileName, const String& Extension) {
    size_t dot = FileName.find_last_of('.');
    if (dot == String::npos || FileName.find('/', dot) != String::npos) return FileName + Extension;
    return FileName.substr(0, dot) + Extension;
}
