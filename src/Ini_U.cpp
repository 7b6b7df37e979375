// The settings file beside the executable. Every routine makes its own settings object
// and lets go of it before it returns, also when a write fails.
#include "Ini_U.h"
#include "vcl/Windows.h"
#include <algorithm>

std::unique_ptr<TIniFile> SettingsIni;

namespace {

// The batch whose keys the writes go to now, if any.
TSettingsBatch* Batch = nullptr;

// Holds SettingsIni for the length of one routine. A routine that only writes opens no
// file while a batch holds its writes.
class SettingsScope {
  public:
    explicit SettingsScope(bool WritesOnly = false) {
        if (!(WritesOnly && Batch)) OpenSettings(SettingsIni);
    }
    ~SettingsScope() { SettingsIni.reset(); }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
};

// Without a settings object (only when memory ran out) reads give their default and
// writes are dropped: the callers count on both returning.
int ReadInt(const String& Section, const String& Key, int Default) {
    return SettingsIni ? SettingsIni->ReadInteger(Section, Key, Default) : Default;
}
bool ReadBool(const String& Section, const String& Key, bool Default) {
    return SettingsIni ? SettingsIni->ReadBool(Section, Key, Default) : Default;
}
void WriteInt(const String& Section, const String& Key, int Value) {
    if (Batch)
        Batch->Hold({Section, Key, std::to_string(Value)});
    else if (SettingsIni)
        SettingsIni->WriteInteger(Section, Key, Value);
}
void WriteBool(const String& Section, const String& Key, bool Value) {
    if (Batch)
        Batch->Hold({Section, Key, Value ? "1" : "0"});
    else if (SettingsIni)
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
        auto ini = std::make_unique<TIniFile>(ChangeFileExt(GetModuleFileName(), ".ini"));
        Target = std::move(ini);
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
    SettingsScope scope;
    if (SettingsIni) SettingsIni->WriteKeys(writing);
}

bool WriteSettingInt(const String& Section, const String& Key, int Value) {
    SettingsScope scope(true);
    WriteInt(Section, Key, Value);
    return true;
}

bool WriteSettingBool(const String& Section, const String& Key, bool Value) {
    SettingsScope scope(true);
    WriteBool(Section, Key, Value);
    return true;
}

int ReadSettingInt(const String& Section, const String& Key, int Default) {
    SettingsScope scope;
    return ReadInt(Section, Key, Default);
}

bool ReadSettingBool(const String& Section, const String& Key, bool Default) {
    SettingsScope scope;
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
    SettingsScope scope(true);
    const String section = WindowSection(Window);
    WriteBool(section, "Visible", Window->Visible);
    WriteBool(section, "Max", Window->WindowState == wsMaximized);
    // The form keeps the bounds of its normal state while it is maximised or minimised,
    // so they are read as they stand: restoring the window first would run the event
    // loop inside the close and wait for the window manager (for ever, for a window that
    // is minimised).
    WriteInt(section, "Top", Window->Top);
    WriteInt(section, "Left", Window->Left);
    if (WithSize) {
        WriteInt(section, "Width", Window->Width);
        WriteInt(section, "Height", Window->Height);
    }
}

void LoadWindowPos(TForm* Window, bool WithSize) {
    SettingsScope scope;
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
