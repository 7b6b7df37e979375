// The settings object: each call finds the file, locks it, and reads or edits its text.
#include "vcl/IniFiles.h"
#include "vcl/IniStore.h"
#include "vcl/Translate.h"
#include <cstdint>
#include <fcntl.h>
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
    const std::string path = FollowLinks(Seed);
    if (path.empty()) return {};
    return OpenPlainFile(AT_FDCWD, path.c_str(), O_RDONLY | O_NOFOLLOW, Info);
}

} // namespace

TIniFile::TIniFile(String FileName)
    : fileName(std::move(FileName)), lock(std::make_unique<Lock>()) {
    if (InstalledBuild()) {
        // Nothing is ever written under the install prefix: the player's own copy, which
        // starts from the system-wide default, or else from the file beside the program.
        // Without a home for the copy, the file beside stands alone, and is never written.
        std::string perUser = PerUserPath(fileName);
        seedName = perUser.empty() ? std::string() : SystemDefaultPath(fileName);
        if (seedName.empty()) seedName = fileName;
        if (!perUser.empty()) fileName = std::move(perUser);
    } else {
        // Usually the file is there and may be written: it is then locked through the
        // same opening.
        const std::string path = FollowLinks(fileName);
        struct stat info {};
        UniqueFd file;
        if (!path.empty()) file = OpenPlainFile(AT_FDCWD, path.c_str(), O_RDWR | O_NOFOLLOW, info);
        if (file && lock->TryHold(path, file, info)) return;
        if (!file && FolderRefusesNewFiles(FolderOf(fileName)) && !WritablePlainFile(fileName)) {
            std::string perUser = PerUserPath(fileName);
            if (!perUser.empty()) {
                seedName = std::move(fileName);
                fileName = std::move(perUser);
            }
        }
    }
    struct stat now {};
    if (const std::string path = FollowLinks(fileName); !path.empty()) lock->Hold(path, now);
}

TIniFile::~TIniFile() = default;

String TIniFile::ReadString(const String& Section, const String& Ident,
                            const String& Default) const {
    // Reading never fails: whatever goes wrong gives the default.
    try {
        // The locked file when it is still the settings file, else the file there now.
        struct stat info {};
        const std::string path = FollowLinks(fileName);
        int fd = path.empty() ? -1 : lock->Current(path, info);
        UniqueFd file;
        if (fd < 0) {
            if (!path.empty())
                file = OpenPlainFile(AT_FDCWD, path.c_str(), O_RDONLY | O_NOFOLLOW, info);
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
    std::string_view section = Trim(Section), ident = Trim(Ident);
    if (!Storable(section, ident, Value)) WriteFailed(fileName);

    // The file a per-user copy starts from is never written.
    const std::string target = FollowLinks(fileName);
    if (target.empty() || fileName == seedName) WriteFailed(fileName);
    const std::string base = BaseOf(target);
    if (!seedName.empty() && !MakeFolders(FolderOf(target))) WriteFailed(fileName);
    UniqueFd dir(::open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir || base.empty()) WriteFailed(fileName);

    // The old file, open for writing too: one that may not be written is refused, though
    // its folder would take a new one. Usually the locked opening serves.
    struct stat old {};
    int fd = lock->Hold(target, old);
    UniqueFd file;
    if (fd < 0) {
        file = OpenPlainFile(dir.Get(), base.c_str(), O_RDWR | O_NOFOLLOW, old);
        if (!file && errno != ENOENT) WriteFailed(fileName);
        fd = file.Get();
    }
    const bool exists = fd >= 0;
    RemoveLeftovers(dir.Get(), base, lock->Holding());
    // A new per-user copy starts as the file it starts from, when there is one.
    UniqueFd seed;
    struct stat seedInfo {};
    if (!exists && !seedName.empty()) seed = OpenSeed(seedName, seedInfo);
    int source = exists ? fd : seed.Get();
    Place place;
    std::string text;
    bool whole = false;
    if (source >= 0 && !LocateInFile(source, exists ? old.st_size : seedInfo.st_size, section,
                                     ident, place, text, whole))
        WriteFailed(fileName);
    Edit edit = MakeEdit(place, section, ident, Value);
    if (whole) {
        // A small file's new text is made here whole, and written in one call.
        std::string out = text.substr(0, static_cast<size_t>(edit.From)) + edit.Text;
        out.append(text, static_cast<size_t>(edit.To));
        edit = {0, static_cast<off_t>(text.size()), std::move(out)};
        source = -1;
    }

    UniqueFd replaced;
    struct stat replacedInfo {};
    switch (
        Replace(dir.Get(), base, source, exists ? &old : nullptr, edit, replaced, replacedInfo)) {
    case Outcome::Done:
        if (replaced) lock->Adopt(std::move(replaced), replacedInfo, O_RDWR);
        return;
    case Outcome::Refused:
        WriteFailed(fileName);
    case Outcome::InPlace:
        break;
    }
    if (!WriteInPlace(dir.Get(), base, fd, source, edit)) WriteFailed(fileName);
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
