#pragma once
// An INI file accessed directly on every call: nothing is cached and releasing the
// object writes nothing.
#include "vcl/Classes.h"

class TIniFile : public TObject {
  public:
    explicit TIniFile(String FileName) : fileName(std::move(FileName)) {}
    const String& FileName() const { return fileName; }

    // The key's text, or Default when the file, the section or the key is missing.
    String ReadString(const String& Section, const String& Ident, const String& Default) const;
    // Writes the key; the file holds it when the call returns. Throws Exception
    // "Unable to write to <path>" when the file cannot be written.
    void WriteString(const String& Section, const String& Ident, const String& Value);
    int ReadInteger(const String& Section, const String& Ident, int Default) const;
    void WriteInteger(const String& Section, const String& Ident, int Value);
    bool ReadBool(const String& Section, const String& Ident, bool Default) const;
    void WriteBool(const String& Section, const String& Ident, bool Value);

  private:
    String fileName;
};

// Decimal or hexadecimal ("$", "x", "0x") text to a 32-bit integer; Default when the
// text is not a number.
int StrToIntDef(const String& Text, int Default);
// Replaces the path's extension (text from the last "." with no "/" after it).
String ChangeFileExt(const String& FileName, const String& Extension);
