#pragma once
// An INI file accessed directly on every call: nothing is cached and releasing the
// object writes nothing. While the object lives it holds an advisory lock on the file,
// so that another instance of the program waits for a routine's reads and writes to end.
#include "vcl/Classes.h"
#include <memory>
#include <vector>

namespace IniStore {
// Forgets all this run has learnt of settings files: reads refused, the waits for locks
// and the files locked here, the folders looked in for leftovers. For tests, which run
// many programs' worth of routines in one process; never while a TIniFile lives.
void ResetRunState();
} // namespace IniStore

// A key and its new text, for a write of several keys at once.
struct TIniKey {
    String Section, Ident, Value;
};

class TIniFile : public TObject {
  public:
    // The path is taken as bytes, exactly as the system gave it. Where this user may
    // neither write that file nor make one in its folder (a program installed under
    // /usr), a per-user copy takes its place: ~/.config/slide-puzzle/<its name> (or under
    // $XDG_CONFIG_HOME), made on the first write from the text of the file named here,
    // which stands for it until then and is never changed. An installed build always
    // takes the per-user copy, started from a system-wide default in $XDG_CONFIG_DIRS
    // (/etc/xdg) when there is one, else from the file named here.
    explicit TIniFile(String FileName);
    ~TIniFile() override;
    // The file written: the path given, or the per-user copy.
    const String& FileName() const { return fileName; }

    // The key's text, or Default when the file, the section or the key is missing.
    String ReadString(const String& Section, const String& Ident, const String& Default) const;
    // Writes the key; the file holds it when the call returns. Throws Exception
    // "Unable to write to <path>: <why>" when the file cannot be written, the why being the
    // C library's text for the error ("Read-only file system", "No space left on device",
    // "Permission denied"), in the player's language where the system has it.
    void WriteString(const String& Section, const String& Ident, const String& Value);
    // Writes every key as one change of the file, whatever its size: one new file put in
    // its place (or one write in place), under one lock, with every guarantee of a single
    // key's write, and the bytes that writing the keys one by one in their order would
    // give. Nothing is written when a key could not be stored; the exception is that of
    // WriteString.
    void WriteKeys(const std::vector<TIniKey>& Keys);
    int ReadInteger(const String& Section, const String& Ident, int Default) const;
    void WriteInteger(const String& Section, const String& Ident, int Value);
    bool ReadBool(const String& Section, const String& Ident, bool Default) const;
    void WriteBool(const String& Section, const String& Ident, bool Value);

  private:
    String fileName; // the settings file: the path given, or the per-user copy
    String seedName; // for a per-user copy, the file it starts from
    // The file is walked to from the folder the program starts from (the program's own,
    // or the config home for a per-user copy): the links on the way from there are
    // checked, one at a time.
    // The way to the file, the walk that found the file locked now (kept while that file
    // is the settings file) and the lock.
    struct Store;
    std::unique_ptr<Store> store;
};

// Decimal or hexadecimal ("$", "x", "0x") text to a 32-bit integer; Default when the
// text is not a number.
int StrToIntDef(const String& Text, int Default);
// Replaces the path's extension (text from the last "." with no "/" after it).
String ChangeFileExt(const String& FileName, const String& Extension);
