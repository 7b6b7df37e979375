// The settings object: each call finds the file, locks it, and reads or edits its text.
#include "vcl/IniFiles.h"
#include "vcl/IniStore.h"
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
    if (Walk(FolderOf(Seed), BaseOf(Seed), false, where) != WalkResult::Found) return {};
    return OpenPlainFile(where.Dir.Get(), where.Name.c_str(), O_RDONLY | O_NOFOLLOW, Info);
}

// Settings files whose read this run was refused by the link rule. The file is then left
// alone for the run: the start-up's defaults, taken in place of what could not be read,
// must not be written over the player's own file when a later walk passes.
std::set<std::string>& RefusedReads() {
    static std::set<std::string> files;
    return files;
}

} // namespace

TIniFile::TIniFile(String FileName)
    : fileName(std::move(FileName)), walkStart(FolderOf(fileName)), walkRest(BaseOf(fileName)),
      lock(std::make_unique<Lock>()) {
    if (InstalledBuild()) {
        // Nothing is ever written under the install prefix: the player's own copy, which
        // starts from the system-wide default, or else from the file beside the program.
        // Without a home for the copy, the file beside stands alone, and is never written.
        const std::string home = ConfigHome();
        seedName = home.empty() ? std::string() : SystemDefaultPath(fileName);
        if (seedName.empty()) seedName = fileName;
        if (!home.empty()) UsePerUserCopy(home);
    } else {
        // Usually the file is there and may be written: it is then locked through the
        // same opening.
        Resolved where;
        struct stat info {};
        UniqueFd file;
        if (Walk(walkStart, walkRest, false, where) == WalkResult::Found)
            file = OpenPlainFile(where.Dir.Get(), where.Name.c_str(), O_RDWR | O_NOFOLLOW, info);
        if (file && lock->TryHold(where.Dir.Get(), where.Name, file, info)) return;
        if (!file && FolderRefusesNewFiles(FolderOf(fileName)) && !WritablePlainFile(fileName)) {
            if (const std::string home = ConfigHome(); !home.empty()) {
                seedName = fileName;
                UsePerUserCopy(home);
            }
        }
    }
    Resolved where;
    struct stat now {};
    if (Walk(walkStart, walkRest, false, where) == WalkResult::Found)
        lock->Hold(where.Dir.Get(), where.Name, now);
}

TIniFile::~TIniFile() = default;

void TIniFile::UsePerUserCopy(const std::string& Home) {
    walkStart = Home;
    walkRest = PerUserRest(fileName);
    fileName = Home + "/" + walkRest;
}

String TIniFile::ReadString(const String& Section, const String& Ident,
                            const String& Default) const {
    // Reading never fails: whatever goes wrong gives the default.
    try {
        // The locked file when it is still the settings file, else the file there now.
        struct stat info {};
        Resolved where;
        const WalkResult walked = Walk(walkStart, walkRest, false, where);
        if (walked == WalkResult::Refused) {
            RefusedReads().insert(fileName);
            return Default;
        }
        const bool found = walked == WalkResult::Found;
        int fd = found ? lock->Current(where.Dir.Get(), where.Name, info) : -1;
        UniqueFd file;
        if (fd < 0) {
            if (found)
                file =
                    OpenPlainFile(where.Dir.Get(), where.Name.c_str(), O_RDONLY | O_NOFOLLOW, info);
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
    if (!seedName.empty() && !MakeFolders(walkStart)) WriteFailed(fileName);
    Resolved where;
    if (Walk(walkStart, walkRest, !seedName.empty(), where) != WalkResult::Found)
        WriteFailed(fileName);
    const int dir = where.Dir.Get();
    const std::string& base = where.Name;

    // The old file, open for writing too: one that may not be written is refused, though
    // its folder would take a new one. Usually the locked opening serves.
    struct stat old {};
    int fd = lock->Hold(dir, base, old);
    UniqueFd file;
    if (fd < 0) {
        file = OpenPlainFile(dir, base.c_str(), O_RDWR | O_NOFOLLOW, old);
        if (!file && errno != ENOENT) WriteFailed(fileName);
        fd = file.Get();
    }
    const bool exists = fd >= 0;
    RemoveLeftovers(dir, base, lock->Holding());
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
        if (replaced) lock->Adopt(std::move(replaced), replacedInfo, O_RDWR);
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
