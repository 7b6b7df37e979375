#!/usr/bin/env python3
"""Writes the committed seed inputs of the fuzz targets into corpus/.

Run it again after changing a seed here; the files it writes are the ones committed.
An inifile seed names its section, key and value in full (selector byte 0x80, a length
byte, the bytes), so it keeps its meaning when the targets' tables change.
"""
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent

REAL = (b"[Options]\nSlide Size=4\nSlideSound=1\n\n[WindowPos\\SlideWindow]\n"
        b"Visible=1\nMax=0\nTop=10\nLeft=20\nWidth=300\nHeight=350\n")
CRLF = (b"; Settings kept by hand\r\n\r\n[Options]\r\nSlide Size=4\r\n"
        b"  ; a note of the player's own\r\nTheme = dark \r\n\r\n"
        b"[WindowPos\\SlideWindow]\r\nVisible=1\r\nTop=10\r\n\r\n[Other]\r\nkey=value\r\n")

# name: (section, key, value, file)
INIFILE = {
    "real_new_key": (b"Options", b"SlideSound", b"0", REAL.replace(b"SlideSound=1\n", b"")),
    "real_replace": (b"Options", b"Slide Size", b"7", REAL),
    "real_window": (b"WindowPos\\SlideWindow", b"Top", b"-5", REAL),
    "real_case": (b"windowpos\\slidewindow", b"HEIGHT", b"$1F4", REAL),
    "crlf_comments": (b"WindowPos\\SlideWindow", b"Left", b"15", CRLF),
    "crlf_new_section": (b"New", b"k", b"v", CRLF),
    "bom": (b"Options", b"slide size", b"6", b"\xef\xbb\xbf[Options]\r\nSlide Size=5\r\n"),
    "bom_only": (b"Options", b"Slide Size", b"3", b"\xef\xbb\xbf"),
    "duplicates": (b"Options", b"SlideSound", b"0",
                   b"[Options]\nSlide Size=4\nslide size=5\n[options]\nSlideSound=1\n"
                   b"[OPTIONS]\nSlideSound=0\n[Other]\nSlideSound=1\n"),
    "nul_bytes": (b"Options", b"Slide Size", b"3",
                  b"[Options]\nSlide\x00Size=4\nSlide Size=\x00\n[\x00]\n\x00=\x00\n"),
    "empty_file": (b"New Section", b"key", b"value", b""),
    "no_last_line_end": (b"Options", b"SlideSound", b"1", b"[Options]\nSlide Size=4"),
    "lone_cr_at_end": (b"Options", b"SlideSound", b"1", b"[Options]\r\nSlide Size=4\r"),
    "lone_cr_new_section": (b"Other", b"k", b"1", b"[Options]\r\nSlide Size=4\r"),
    "cr_only_lines": (b"Options", b"Slide Size", b"5", b"[Options]\rSlide Size=4\r"),
    "mixed_line_ends": (b"Options", b"C", b"3", b"[Options]\r\nA=1\nB=2\r\n\n"),
    "key_before_sections": (b"Options", b"Slide Size", b"4", b"Slide Size=8\n[Options]\n"),
    "section_later": (b"Options", b"k", b"3", b"[Other]\nk=1\n[Options]\nk=2\n"),
    "blanks_around": (b" Options ", b"\tSlide Size ", b"3",
                      b"  [ Options ]  \n  Slide Size = 4  \n\t Theme\t=\tdark\t\n"),
    "comments_only": (b"Options", b"Top", b"1", b"; c\n# d\n;[Options]\n#Top=2\n"),
    "open_section": (b"Options", b"Top", b"1", b"[Options\nTop=2\n[Options]x\nTop=3\n"),
    "empty_names": (b"", b"", b"5", b"[]\n=4\n[ ]\n = 3\n"),
    "key_odd_but_storable": (b"Options", b"x]", b"1", b"[Options]\nx]=2\nx[=3\n"),
    "section_odd_but_storable": (b"[Options", b"Top", b"1", b"[[Options]\nTop=2\n[Options]\n"),
    "value_specials": (b"Options", b"Theme", b"a=b;c [d] #e", b"[Options]\nTheme=x\n"),
    "hostile_section": (b"a]b", b"Top", b"1", b"[a]b]\nTop=2\n"),
    "hostile_key_eq": (b"Options", b"a=b", b"1", b"[Options]\na=b=2\n"),
    "hostile_key_bracket": (b"Options", b"[x", b"1", b"[Options]\n"),
    "hostile_key_comment": (b"Options", b";x", b"1", b"[Options]\n;x=2\n"),
    "hostile_value_blanks": (b"Options", b"Top", b" 5 ", b"[Options]\nTop=4\n"),
    "hostile_value_newline": (b"Options", b"Top", b"5\r\n[Evil]", b"[Options]\nTop=4\n"),
    "hostile_section_cr": (b"Opt\rions", b"Top", b"1", b"[Options]\nTop=4\n"),
    "binary_noise": (b"Options", b"Top", b"9",
                     bytes(range(256)) + b"\n[Options]\nTop=1\n" + bytes(range(255, -1, -1))),
}

STRTOINT = {
    "zero": b"0", "minus_zero": b"-0", "plus": b"+5", "sign_only": b"-", "plus_only": b"+",
    "empty": b"", "blanks_only": b"   ", "leading_blank": b" 6", "trailing_blank": b"6 ",
    "leading_tab": b"\t6", "blanks_then_sign": b"  -12", "sign_then_blank": b"- 12",
    "int_max": b"2147483647", "int_max_plus_1": b"2147483648", "int_min": b"-2147483648",
    "int_min_minus_1": b"-2147483649", "leading_zeros_dec": b"-00002147483648",
    "eleven_digits": b"12345678901", "hex_7fffffff": b"$7FFFFFFF", "hex_80000000": b"$80000000",
    "hex_ffffffff": b"$FFFFFFFF", "hex_100000000": b"$100000000",
    "hex_leading_zeros": b"0x000000000ff", "hex_0x_only": b"0x", "hex_0X_digits": b"0X1f",
    "dollar_only": b"$", "x_only": b"x", "X_digits": b"Xabc", "blank_0x": b" 0x10",
    "hex_with_sign": b"$-1", "sign_with_hex": b"-$1", "double_prefix": b"0x$5",
    "decimal_point": b"1.0", "exponent": b"1e3", "nul_after": b"6\x00",
    "non_ascii_digit": "\u0663".encode(),
}


def write(folder, files):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in files.items():
        assert len(data) < 4096, name
        (folder / name).write_bytes(data)


def inifile_input(section, key, value, text):
    head = bytes([0x80, 0x80, 0x80])
    for part in (section, key, value):
        assert len(part) <= 32, part
        head += bytes([len(part)]) + part
    return head + text


write(HERE / "corpus" / "inifile", {n: inifile_input(*v) for n, v in INIFILE.items()})
write(HERE / "corpus" / "strtoint", STRTOINT)
