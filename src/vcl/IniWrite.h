#pragma once
// How the settings file gets its new text. Where a new file can be made the old one's
// exact equal (same owner, group, mode, ACL and extended attributes, and no hard link to
// the old one), the new text goes to a temporary file beside it that then replaces it by
// rename: a reader sees the old text or the new, never half of one, and a full disk leaves
// the old file whole. Otherwise the file itself is rewritten in place, after room for the
// new text has been set aside.
// Private to the platform layer.
#include "vcl/IniStore.h"
#include "vcl/IniText.h"
#include <string>
#include <sys/stat.h>

namespace IniStore {

enum class Outcome { Done, Refused, InPlace };

// Our temporary files in the folder open as Dir that no writer holds: left by a write cut
// short. They are named after Base, the settings file's own name (never after a link's
// target), and Keep, the name the walk to the settings file ended at, is never taken,
// whatever it looks like. Only regular files of this user's with exactly our naming go,
// and only while this cleanup holds their lock; a link, a pipe, a folder or another
// user's file is left alone. The fixed name an older instance of the program used is
// looked for at every write, and goes only when Locked and no write of this run went ahead
// without the lock: an older instance writes it under the lock, but one that locked a file
// since replaced (by a write that gave the lock up) may still be writing it. Our own
// naming is looked for once a run in each folder, at the first write there: a write of
// this run never leaves its temporary file behind, so what there is to take was left by
// an instance that ended before this one looked (one that ends later leaves it to the
// next run).
void RemoveLeftovers(int Dir, const std::string& Base, const std::string& Keep, bool Locked);

// Forgets the folders this run has looked in for leftovers (see ResetRunState).
void ForgetLeftoverLooks();

// Writes the new text to a new file that then takes the place of Name in the folder open
// as Dir, when the new file can be the old one's equal (owner, group, mode to the last
// bit, ACL and extended attributes); InPlace when it cannot, Refused when the write
// failed. The temporary file is named after TempBase, the settings file's own name, with a
// part no other writer uses, so that writers without the lock never meet. Source is the
// file the pieces of Text refer to (-1: none); OldInfo what fstat says of the old file
// (null: there is none), which is then Source. The new file, locked, is left in Locked.
Outcome Replace(int Dir, const std::string& Name, const std::string& TempBase, int Source,
                const struct stat* OldInfo, const IniText::Pieces& Text, UniqueFd& Locked,
                struct stat& LockedInfo);

// Rewrites the file open as Fd itself (Source, the file the pieces refer to) with Text.
// Room for a longer text is set aside past the file's end first, so that a write that
// does not fit is refused before the file is touched.
bool WriteInPlace(int Fd, const IniText::Pieces& Text);

// Makes the file Name in the folder open as Dir, with Text (its pieces from Source, -1:
// none), where no temporary name can be had. The file is whole before it has its name
// where the file system makes unnamed files; elsewhere it is locked as soon as it is made
// and removed when its write fails. The new file, locked when its lock could be had, is
// left in Made.
bool WriteNewFile(int Dir, const std::string& Name, int Source, const IniText::Pieces& Text,
                  UniqueFd& Made, struct stat& MadeInfo);

} // namespace IniStore
