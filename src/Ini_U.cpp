// The program's settings file. Every routine makes its own settings object and lets go of
// it before it returns, also when a write fails.
#include "Ini_U.h"
#include "vcl/ErrorBox.h"
#include "vcl/Translate.h"
#include "vcl/Windows.h"
#include <algorithm>
#include <exception>

std::unique_ptr<TIniFile> SettingsIni;

namespace {

// The batch whose keys the writes go to now, if any.
TSettingsBatch* Batch = nullptr;

// The settings object for the executable's path with ".ini"; throws Exception when that
// path cannot be read.
std::unique_ptr<TIniFile> MakeSettings() {
    return std::make_unique<TIniFile>(ChangeFileExt(GetModuleFileName(), ".ini"));
}

// Holds SettingsIni for the length of one routine. A routine that only writes opens no
// file while a batch holds its writes.
class SettingsScope {
  public:
    enum Use { Reads, Writes };
    // Without a settings object (the executable's path could not be read), reads give
    // their defaults, and a write is refused as one the file refuses: it throws, and its
    // caller reports it.
    explicit SettingsScope(Use For) {
        if (For == Writes && Batch) return;
        if (For == Reads) {
            OpenSettings(SettingsIni);
            return;
        }
        // Made here rather than through OpenSettings, so that the error says why.
        try {
            SettingsIni = MakeSettings();
        } catch (...) {
            throw Exception(Format(Translate("Errors", "Unable to write to the settings file: %1"),
                                   {MessageOf(std::current_exception())}));
        }
    }
    ~SettingsScope() { SettingsIni.reset(); }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
};

// Inside a scope: a read without a settings object gives its default; a write goes to
// the batch when there is one, else to the settings object, which a scope for writes has
// made (or it threw).
int ReadInt(const String& Section, const String& Key, int Default) {
    return SettingsIni ? SettingsIni->ReadInteger(Section, Key, Default) : Default;
}
bool ReadBool(const String& Section, const String& Key, bool Default) {
    return SettingsIni ? SettingsIni->ReadBool(Section, Key, Default) : Default;
}
void WriteInt(const String& Section, const String& Key, int Value) {
    if (Batch)
        Batch->Hold({Section, Key, std::to_string(Value)});
    else
        SettingsIni->WriteInteger(Section, Key, Value);
}
void WriteBool(const String& Section, const String& Key, bool Value) {
    if (Batch)
        Batch->Hold({Section, Key, Value ? "1" : "0"});
    else
        SettingsIni->WriteBool(Section, Key, Value);
}

String WindowSection(const TForm* Window) {
    return "WindowPos\\" + BaseFormName(Window->Name);
}

bool IsNonZeroDigit(char C) {
    return C >= '1' && C <= '9';
}

} // namespace

bool OpenSettings(std::unique_ptr<TIniFile>& Target) {
    try {
        Target = MakeSettings();
        return true;
    } catch (...) {
        return false;
    }
}

TSettingsBatch::TSettingsBatch() : outer(Batch) {
    Batch = this;
}

TSettingsBatch::~TSettingsBatch() {
    Batch = outer;
}

void TSettingsBatch::Commit() {
    std::vector<TIniKey> writing;
    writing.swap(keys);
    if (writing.empty()) return;
    // The file is opened for the write alone, as by any routine.
    struct Restore {
        TSettingsBatch* batch;
        ~Restore() { Batch = batch; }
    } restore{Batch};
    Batch = nullptr;
    SettingsScope scope(SettingsScope::Writes);
    SettingsIni->WriteKeys(writing);
}

bool WriteSettingInt(const String& Section, const String& Key, int Value) {
    SettingsScope scope(SettingsScope::Writes);
    WriteInt(Section, Key, Value);
    return true;
}

bool WriteSettingBool(const String& Section, const String& Key, bool Value) {
    SettingsScope scope(SettingsScope::Writes);
    WriteBool(Section, Key, Value);
    return true;
}

int ReadSettingInt(const String& Section, const String& Key, int Default) {
    SettingsScope scope(SettingsScope::Reads);
    return ReadInt(Section, Key, Default);
}

bool ReadSettingBool(const String& Section, const String& Key, bool Default) {
    SettingsScope scope(SettingsScope::Reads);
    return ReadBool(Section, Key, Default);
}

String BaseFormName(const String& Name) {
    if (Name.empty() || !IsNonZeroDigit(Name.back())) return Name;
    // From the end back to the last "_": drop the digits 1 to 9 and that "_".
    String result = Name;
    for (size_t i = Name.size(); i-- > 0;) {
        char c = Name[i];
        if (IsNonZeroDigit(c) || c == '_') {
            result.erase(i, 1);
            if (c == '_') break;
        }
    }
    return result;
}

void SaveWindowPos(TForm* Window, bool WithSize) {
    SettingsScope scope(SettingsScope::Writes);
    const String section = WindowSection(Window);
    WriteBool(section, "Visible", Window->Visible);
    WriteBool(section, "Max", Window->WindowState == wsMaximized);
    // The form keeps the bounds of its normal state while it is maximised or minimised,
    // so they are read as they stand, and the window is not restored first, for two
    // reasons: restoring waits for the window manager, which runs the event loop inside
    // the close (timers, input and queued calls of a window that is closing); and a
    // window restored at close stands where the window manager puts it, which for one
    // minimised before its place was set is not the place the settings gave it. The
    // window stays maximised or minimised until it goes.
    WriteInt(section, "Top", Window->Top);
    WriteInt(section, "Left", Window->Left);
    if (WithSize) {
        WriteInt(section, "Width", Window->Width);
        WriteInt(section, "Height", Window->Height);
    }
}

void LoadWindowPos(TForm* Window, bool WithSize) {
    SettingsScope scope(SettingsScope::Reads);
    const String section = WindowSection(Window);
    int top = ReadInt(section, "Top", Window->Top);
    int left = ReadInt(section, "Left", Window->Left);
    // The window keeps its own size: a stored one was taken under another frame, scale or
    // window manager (or typed in), and would cut the board off or leave a band beside
    // it. It still keeps the window on the desktop, as does the window's own, whichever
    // is larger.
    int width = Window->Width;
    int height = Window->Height;
    bool maximise = false;
    if (WithSize) {
        width = std::max(width, ReadInt(section, "Width", width));
        height = std::max(height, ReadInt(section, "Height", height));
        maximise = ReadBool(section, "Max", false);
    }
    // Wholly on one monitor or another it stays; otherwise it is pulled whole onto the
    // nearest monitor, its top and left edges winning when it is too big.
    const TPoint place = Screen->KeepOnDesktop(TPoint{left, top}, width, height);
    top = place.Y;
    left = place.X;
    // Placed before it is maximised: the window manager returns it there when the
    // player restores it.
    Window->Top = top;
    Window->Left = left;
    if (maximise) Window->WindowState = wsMaximized;
}
