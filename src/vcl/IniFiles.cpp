// The settings object: each call finds the file, locks it, and reads or edits its text.
#include "vcl/IniFiles.h"
#include "vcl/IniLocation.h"
#include "vcl/IniLock.h"
#include "vcl/IniText.h"
#include "vcl/IniWrite.h"
#include "vcl/Translate.h"
#include <cstdint>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <utility>

using namespace IniStore;
using namespace IniText;

namespace {

[[noreturn]] void WriteFailed(const String& FileName) {
    // The file's name in place of the printf-style marker the message has always shown.
    String text = Translate("Errors", "Unable to write to %s");
    if (const size_t at = text.find("%s"); at != String::npos) text.replace(at, 2, FileName);
    throw Exception(text);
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
    Resolved Found;
    Lock FileLock;
};

TIniFile::TIniFile(String FileName) : store(std::make_unique<Store>()) {
    Location where = Locate(FileName, Environment::Current());
    fileName = std::move(where.File);
    seedName = std::move(where.Seed);
    store->Walk = std::move(where.Walk);
    // The opening that chose the file is locked, when a non-blocking attempt takes its lock.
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
    for (const TIniKey& key : Keys)
        if (!Storable(Trim(key.Section), Trim(key.Ident), key.Value)) WriteFailed(fileName);
    for (size_t done = 0; done < Keys.size();)
        done += WriteFrom(Keys, done);
}

size_t TIniFile::WriteFrom(const std::vector<TIniKey>& Keys, size_t First) {
    // The file a per-user copy starts from is never written, nor a file whose read was
    // refused.
    if (fileName == seedName || RefusedReads().contains(fileName)) WriteFailed(fileName);
    // The old file, open for writing too: one that may not be written is refused, though
    // its folder would take a new one. Usually the locked opening serves, found by the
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
    const std::string& base = store->Found.Name;
    UniqueFd file;
    if (fd < 0) {
        file = OpenPlainFile(dir, base.c_str(), O_RDWR | O_NOFOLLOW, old);
        if (!file && errno != ENOENT) WriteFailed(fileName);
        fd = file.Get();
    }
    const bool exists = fd >= 0;
    RemoveLeftovers(dir, base, store->FileLock.Holding());
    // A new per-user copy starts as the file it starts from, when there is one.
    UniqueFd seed;
    struct stat seedInfo {};
    if (!exists && !seedName.empty()) seed = OpenSeed(seedName, seedInfo);
    int source = exists ? fd : seed.Get();
    Place place;
    std::string text;
    bool whole = source < 0;
    const TIniKey& first = Keys[First];
    if (source >= 0 && !LocateInFile(source, exists ? old.st_size : seedInfo.st_size,
                                     Trim(first.Section), Trim(first.Ident), place, text, whole))
        WriteFailed(fileName);
    size_t written = 1;
    Edit edit;
    if (whole) {
        // A small file's new text is made here whole, with every key, and written in one
        // call.
        const off_t oldSize = static_cast<off_t>(text.size());
        for (size_t i = First; i < Keys.size(); ++i) {
            const std::string_view section = Trim(Keys[i].Section), ident = Trim(Keys[i].Ident);
            if (i > First || source < 0) {
                place = Place();
                LocateInText(text, section, ident, place);
            }
            const Edit one = MakeEdit(place, section, ident, Keys[i].Value);
            text.replace(static_cast<size_t>(one.From), static_cast<size_t>(one.To - one.From),
                         one.Text);
        }
        written = Keys.size() - First;
        edit = {0, oldSize, std::move(text)};
        source = -1;
    } else {
        edit = MakeEdit(place, Trim(first.Section), Trim(first.Ident), first.Value);
    }

    UniqueFd replaced;
    struct stat replacedInfo {};
    switch (Replace(dir, base, source, exists ? &old : nullptr, edit, replaced, replacedInfo)) {
    case Outcome::Done:
        if (replaced) store->FileLock.Adopt(std::move(replaced), replacedInfo, O_RDWR);
        return written;
    case Outcome::Refused:
        WriteFailed(fileName);
    case Outcome::InPlace:
        break;
    }
    if (!WriteInPlace(dir, base, fd, source, edit)) WriteFailed(fileName);
    return written;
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
