#pragma once
// How the settings file gets its new text. Where a new file can be made the old one's
// exact equal (same owner, group and permissions, and no other name for it), the new text
// goes to a temporary file beside it that then replaces it: a reader sees the old text or
// the new, never half of one, and a full disk leaves the old file whole. Otherwise the
// file itself is rewritten in place, after room for the new text has been set aside.
// Private to the platform layer.
#include "vcl/IniStore.h"
#include "vcl/IniText.h"
#include <string>
#include <sys/stat.h>

namespace IniStore {

enum class Outcome { Done, Refused, InPlace };

// Our temporary files beside the settings file that no writer has open: left by a write
// cut short. Only plain files of this user's with exactly our naming go; a link, a pipe,
// a folder or another user's file is left alone. The fixed name an older instance of the
// program used is looked for at every write, and goes only when Locked and no write of
// this run went ahead without the lock: an older instance writes it under the lock, but
// one that locked a file since replaced (by a write that gave the lock up) may still be
// writing it. Our own naming is looked for once a run in each folder, at the first write
// there: a write of this run never leaves its temporary file behind, so what there is to
// take was left by an instance that ended before this one looked (one that ends later
// leaves it to the next run).
void RemoveLeftovers(int Dir, const std::string& Base, bool Locked);

// Forgets the folders this run has looked in for leftovers (see ResetRunState).
void ForgetLeftoverLooks();

// Writes the edited text to a new file that then takes the old one's place, when the new
// file can be the old one's equal; InPlace when it cannot, Refused when the write failed.
// Dir is the folder, Base the file's name in it, Old the old file (-1: none) and OldInfo
// what stat says of it. The new file, locked, is left in Locked. The temporary file has a
// name no other writer uses, so that writers without the lock never meet.
Outcome Replace(int Dir, const std::string& Base, int Old, const struct stat* OldInfo,
                const IniText::Edit& E, UniqueFd& Locked, struct stat& LockedInfo);

// Rewrites the file open as Fd itself, from the edit on. Room for a longer text is set
// aside first, so that a full disk refuses the write before the file is touched. With no
// file (Fd -1) one is made from Source's text (none: -1) with the edit.
bool WriteInPlace(int Dir, const std::string& Base, int Fd, int Source, const IniText::Edit& E);

} // namespace IniStore
