"""Settings files, read as the program reads them, and the checks that a write kept
what it does not own."""

from common import Failure, check


WINDOW_SECTION = "WindowPos\\SlideWindow"
# The keys the program writes, by section; everything else in the file is the player's.
PROGRAM_KEYS = {
    "Options": ("Slide Size", "SlideSound"),
    WINDOW_SECTION: ("Visible", "Max", "Top", "Left", "Width", "Height"),
}
BOM = b"\xef\xbb\xbf"
BLANKS = b" \t\r"
MAX_LINE = 1 << 20  # a longer line is neither a section nor a key to the program


def read_file(path):
    """A file's bytes; None when there is no file there."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except (FileNotFoundError, IsADirectoryError):
        return None


def file_lines(raw):
    """The lines of a file, each with its line end ("\\n" or "\\r\\n"; none on a last
    line without one)."""
    parts = raw.split(b"\n")
    return [p + b"\n" for p in parts[:-1]] + ([parts[-1]] if parts[-1] else [])


def parse_line(line, first):
    """("section", name), ("key", name, value) or None for a line: blanks around names
    and values do not count, ";" and "#" start a comment, a section's name ends at its
    first "]", a byte-order mark before the first line is no part of it, and a line
    longer than MAX_LINE is passed over."""
    text = line[:-1] if line.endswith(b"\n") else line
    if len(text) > MAX_LINE:
        return None
    if first and text.startswith(BOM):
        text = text[len(BOM) :]
    text = text.strip(BLANKS)
    if not text or text[:1] in b";#":
        return None
    if text[:1] == b"[":
        close = text.find(b"]")
        return ("section", text[1:close].strip(BLANKS)) if close >= 0 else None
    if b"=" not in text:
        return None
    name, value = text.split(b"=", 1)
    return ("key", name.strip(BLANKS), value.strip(BLANKS))


def folded(name):
    """A name as the program compares names: ASCII letters in either case are one."""
    return (name.encode("latin-1") if isinstance(name, str) else name).lower()


def counted(lines):
    """(line index, section, key, value) of each line that counts to the program: the
    first line opening a section of a name (key and value None) and, in that section,
    the first line of each key name. A later section of the same name counts for
    nothing. Names and values are bytes."""
    sections, section, keys = set(), None, set()
    for i, line in enumerate(lines):
        parsed = parse_line(line, i == 0)
        if parsed is None:
            continue
        if parsed[0] == "section":
            section = None if folded(parsed[1]) in sections else parsed[1]
            if section is not None:
                sections.add(folded(section))
                keys = set()
                yield i, section, None, None
        elif section is not None and folded(parsed[1]) not in keys:
            keys.add(folded(parsed[1]))
            yield i, section, parsed[1], parsed[2]


def section_line(lines, section):
    """The index of the line opening the section that counts, or None."""
    want = folded(section)
    return next((i for i, s, k, _ in counted(lines) if k is None and folded(s) == want), None)


def key_line(lines, section, key):
    """The index of the line that counts for a key, or None."""
    want = (folded(section), folded(key))
    return next((i for i, s, k, _ in counted(lines) if k is not None and (folded(s), folded(k)) == want), None)


def value(raw, section, key):
    """The text of a key as the program reads it, or None."""
    return parse_ini(raw or b"").get(section, {}).get(key)


def saved_place(raw):
    """The window's place (left, top) in a settings file's text; -1 for a key missing."""
    return tuple(int(value(raw, WINDOW_SECTION, k) or -1) for k in ("Left", "Top"))


class Names(dict):
    """{name: ...} with the names as the file spells them, looked up as the program looks
    them up: ASCII letters in either case are one."""

    def _spelled(self, name):
        want = folded(name)
        return next((k for k in self if folded(k) == want), name)

    def __getitem__(self, name):
        return dict.__getitem__(self, self._spelled(name))

    def __contains__(self, name):
        return dict.__contains__(self, self._spelled(name))

    def get(self, name, default=None):
        return dict.get(self, self._spelled(name), default)



def parse_ini(raw):
    """{section: {key: value}} of the sections and keys that count to the program, as
    text."""
    sections = Names()
    for _, section, key, text in counted(file_lines(raw)):
        names = sections.setdefault(section.decode("latin-1"), Names())
        if key is not None:
            names[key.decode("latin-1")] = text.decode("latin-1")
    return sections


def show(line):
    """A line for a message: its start, and its length when it is long."""
    return repr(line[:60]) + (" (%d bytes)" % len(line) if len(line) > 60 else "")


def check_kept(old, new, what):
    """Every line of the old file but the program's own keys is in the new file, byte for
    byte and in the same order; the new file adds nothing else than the program's keys,
    the program's sections that were missing, and a blank line before such a section.
    A last line without a line end may have got one, the file's own."""
    old_lines, new_lines = file_lines(old), file_lines(new)

    def program_lines(lines):
        return {key_line(lines, s, k) for s, keys in PROGRAM_KEYS.items() for k in keys} - {None}

    old_program = program_lines(old_lines)
    kept = [line for i, line in enumerate(old_lines) if i not in old_program]
    new_program = program_lines(new_lines)
    added_sections = {
        section_line(new_lines, s) for s in PROGRAM_KEYS if section_line(old_lines, s) is None
    } - {None}
    first_nl = old.find(b"\n")
    eol = b"\r\n" if first_nl > 0 and old[first_nl - 1 : first_nl] == b"\r" else b"\n"
    # A "\r" ending a last line is the first half of a "\r\n" that lost its "\n".
    ended = lambda last: b"\n" if last.endswith(b"\r") else eol
    j = 0
    for i, line in enumerate(new_lines):
        if i in new_program:
            continue
        if j < len(kept) and (
            line == kept[j] or (not kept[j].endswith(b"\n") and line == kept[j] + ended(kept[j]))
        ):
            j += 1
        elif i in added_sections or (i + 1 in added_sections and not line.strip()):
            continue
        else:
            raise Failure(
                "%s: line %d of the rewritten file, %s, is neither the old line there (%s) nor one "
                "the program writes" % (what, i + 1, show(line), show(kept[j]) if j < len(kept) else "none")
            )
    check(
        j == len(kept),
        "%s: the old line %s is gone from the rewritten file"
        % (what, show(kept[j]) if j < len(kept) else None),
    )
    return len(kept)
