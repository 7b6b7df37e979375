#pragma once
// The program's settings file, the one TIniFile takes for the executable's path with
// ".ini" (beside the executable in a build run from its folder, else the player's own
// copy): one-key reads and writes, and the memory of a window's place on the screen.
// Reads never fail: whatever keeps a key from being read gives its default. A write that
// cannot be made throws Exception, as TIniFile's writes do, so that it reaches the error
// box: also when the settings object itself cannot be made.
#include "vcl/Forms.h"
#include "vcl/IniFiles.h"
#include <memory>
#include <vector>

// The settings object of the routine running now; empty between routines. Only the
// routines below use it; it is exported so that the tests can see it let go.
extern std::unique_ptr<TIniFile> SettingsIni;

// While one lives, what the routines below write is held, and goes to the file in one
// write when it is committed: the close's keys cost one change of the file, not one
// each. Reads are not held back, and read the file as it stands.
class TSettingsBatch {
  public:
    TSettingsBatch();
    // Drops what was not committed.
    ~TSettingsBatch();
    TSettingsBatch(const TSettingsBatch&) = delete;
    TSettingsBatch& operator=(const TSettingsBatch&) = delete;
    // Writes what was held, and holds nothing more; throws as a write would.
    void Commit();
    // Holds one key's write until the commit.
    void Hold(TIniKey Key) { keys.push_back(std::move(Key)); }

  private:
    std::vector<TIniKey> keys;
    TSettingsBatch* outer;
};

// Makes the settings object for the executable's path with ".ini" into Target; false,
// with Target left as it was, when that path cannot be read.
bool OpenSettings(std::unique_ptr<TIniFile>& Target);
// Write one key. They return true once the key is written; a write that cannot be made
// throws instead, so no caller needs the result.
bool WriteSettingInt(const String& Section, const String& Key, int Value);
bool WriteSettingBool(const String& Section, const String& Key, bool Value);
int ReadSettingInt(const String& Section, const String& Key, int Default);
bool ReadSettingBool(const String& Section, const String& Key, bool Default);

// The form's name without the digits that tell instances of the form apart, which names its
// section. A name that ends in a digit from 1 to 9 loses, from its end back to its last "_", every
// digit from 1 to 9 and that "_" (the whole name when it has no "_"); a "0" and every
// other character stay. Any other name stays whole. Form1_2 -> Form1, Form12 -> Form,
// Ab1cd2 -> Abcd, A01 -> A0, Form10 -> Form10.
String BaseFormName(const String& Name);
// Writes the window's place (and with WithSize its outer size) in its normal state, and
// whether it was maximised; the window's state is left as it is.
void SaveWindowPos(TForm* Window, bool WithSize);
// Puts the window back at its place (and with WithSize maximises it again), on the
// desktop: wholly on one monitor or another, or pulled whole onto the nearest one. The
// window keeps its own size; a stored one only helps keep it on the desktop.
void LoadWindowPos(TForm* Window, bool WithSize);
