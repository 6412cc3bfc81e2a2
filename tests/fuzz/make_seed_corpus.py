#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into corpus/<target>/ from the fixtures the unit and
end-to-end tests use: index lines and files of the sample package, texts with trailing white
space, the paths the run composes, and hostile names. Run it from anywhere; it replaces the seeds.

    make_seed_corpus.py [PACKAGE_DIR]

PACKAGE_DIR, when given, is an update package made by codldiff make (its three index files are
taken as seeds as they are)."""
import pathlib
import shutil
import sys

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"


def ndx_line(marker, name, rest="12345678 a description"):
    return f"{marker} {name:<12} {rest}\n"


def member_line(name, digest="0A1B2C3D"):
    return f"{name:<12} {digest} a description\n"


def sample_ndx():
    return ("".join([ndx_line("*", "codlings.ndx"), ndx_line("*", "Primes.txt"),
                     ndx_line("+", "Owl.poe"), ndx_line("-", "FOX.POE"), ndx_line("|", "OLD.TXT"),
                     ndx_line(" ", "README.TXT"), "x    \n", "k\n"]))


def sample_member_file(tag):
    return tag + "\n" + "".join(member_line(n) for n in ["README.TXT", "Primes.txt", "Owl.poe"])


def index_seeds():
    line_79 = "x" * 79
    return {
        "sample_ndx": sample_ndx(),
        "sample_old": sample_member_file("9612"),
        "crlf": sample_ndx().replace("\n", "\r\n"),
        "no_final_line_feed": "* one\n+ two",
        "eof_mark_behind_line": "* one\n\x1ajunk\n",
        "eof_mark_inside_line": "* one\n+ tw\x1ao\n",
        "empty": "",
        "line_79": line_79 + "\nnext\n",
        "line_80": line_79 + "y\nnext\n",
        "line_100": "y" * 100 + "\nnext\n",
        "nul_bytes": "* na\x00me\n+ two\n",
        "lines_512": "".join(f"{i}\n" for i in range(512)),
        "lines_513": "".join(f"{i}\n" for i in range(513)),
        "lines_512_unterminated": "".join(f"{i}\n" for i in range(511)) + "last",
    }


def write(target, name, data):
    directory = CORPUS / target
    directory.mkdir(parents=True, exist_ok=True)
    (directory / name).write_bytes(data if isinstance(data, bytes) else data.encode("latin-1"))


def main():
    if CORPUS.exists():
        shutil.rmtree(CORPUS)
    package = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else None

    indexes = index_seeds()
    if package:
        for name in ["codlings.ndx", "codlings.old", "codlings.new"]:
            indexes["package_" + name.replace(".", "_")] = (package / name).read_bytes().decode("latin-1")
    # index_loader: a mode byte (even: the file's own digest is expected), then the file.
    for name, text in indexes.items():
        write("index_loader", name, "\x00" + text)
    write("index_loader", "sample_wrong_digest", "\x01" + sample_ndx())

    # file_digest: CRC start (2 bytes), permutation index (2), repeats (1), then the content.
    for name, text in [("empty", ""), ("sample", sample_ndx()), ("eof_mark", "a\x1ab\r\n")]:
        write("file_digest", name, b"\x00\x00\x00\x00\x00" + text.encode("latin-1"))
    write("file_digest", "sample_start_ffff", b"\xff\xff\x7d\x12\x00" + sample_ndx().encode())
    write("file_digest", "32k", b"\x12\x34\x00\x01\x07" + b"p" * 4096)       # 8 x 4096
    write("file_digest", "past_64k", b"\x00\x00\x00\x02\x0f" + b"q" * 4500)  # 16 x 4500

    # crc_fold: CRC start (2 bytes), where to split (2), then the data: short, one block short
    # of each path's step, and long enough for every path's loop.
    pattern = bytes(range(256))
    write("crc_fold", "empty", b"\x00\x00\x00\x00")
    write("crc_fold", "sample", b"\xff\xff\x00\x07" + sample_ndx().encode())
    write("crc_fold", "step_less_one_block", b"\x1d\x0f\x00\x40" + pattern[:112])
    write("crc_fold", "long", b"\x12\x34\x03\x01" + pattern * 12 + b"tail")

    # cut_name_field: a choice byte (bit 0: column 2; bits 1-2: the prefix), then the line.
    lines = sample_ndx().splitlines(keepends=True)
    for i, line in enumerate(lines):
        write("cut_name_field", f"ndx_{i}", "\x01" + line)
        write("cut_name_field", f"ndx_{i}_delta_prefix", "\x05" + line)
    for i, line in enumerate(sample_member_file("9612").splitlines(keepends=True)):
        write("cut_name_field", f"member_{i}", "\x06" + line)
    write("cut_name_field", "exactly_12", "\x01* ABCDEFGH.TXTmore\n")
    write("cut_name_field", "short_line", "\x01*\n")
    write("cut_name_field", "tab_in_field", "\x01*\tname.txt\n")

    # merge_path: absent parts (bit per part), buffer size - 1, then six texts split by 0xFF.
    def merge(absent, size, parts):
        return bytes([absent, size]) + b"\xff".join(p.encode("latin-1") for p in parts)
    write("merge_path", "old_archive", merge(0b101101, 79, ["", "old/dir", "", "", "CODL9612", "LZH"]))
    write("merge_path", "kept_member", merge(0b110101, 79, ["", "$odl$.wrk", "", "README.TXT", "", ""]))
    write("merge_path", "new_archive", merge(0b101101, 79, ["", ".", "", "", "CODL9701", "ZIP"]))
    write("merge_path", "bare_drive", merge(0b000000, 79, ["C:", "", "dir\\", "", "name", ".ext"]))
    write("merge_path", "directory_only", merge(0b110000, 79, ["", "$odl$.wrk", "", "", "", ""]))
    write("merge_path", "too_long", merge(0b101101, 79, ["", "d" * 70, "", "", "CODL9612", "LZH"]))
    write("merge_path", "small_buffer", merge(0b101101, 8, ["", "a/b/", "", "", "CODLX", "ARJ"]))

    # trim_trailing (and strip_newline): the text itself.
    for name, text in [("blanks", "name.txt    "), ("line_end", "tag\n"), ("crlf", "tag\r\n"),
                       ("all_white", " \t\n\v\f\r"), ("inner_white", "a b\tc\n "),
                       ("high_bytes", "n\xa0\x85 "), ("empty", "")]:
        write("trim_trailing", name, text)

    # name_checks: the three index files split by 0xFF.
    def three(ndx, old, new):
        return "\xff".join([ndx, old, new])
    write("name_checks", "sample", three(sample_ndx(), sample_member_file("9612"), sample_member_file("9701")))
    if package:
        write("name_checks", "package", three(indexes["package_codlings_ndx"], indexes["package_codlings_old"],
                                               indexes["package_codlings_new"]))
        for i, line in enumerate(indexes["package_codlings_ndx"].splitlines(keepends=True)[:8]):
            write("cut_name_field", f"package_ndx_{i}", "\x01" + line)
    for name, bad in [("dot_dot_backslash", "..\\x"), ("slash", "a/b"), ("colon", "C:x"),
                      ("absolute", "\\etc\\x"), ("control", "a\x01b"), ("dot_dot", ".."),
                      ("wildcard", "*.*"), ("blank_inside", "a b.txt"),
                      ("response_file", "CODLGEN.RSP")]:
        write("name_checks", "ndx_" + name, three(ndx_line("*", bad), sample_member_file("9612"),
                                                   sample_member_file("9701")))
        write("name_checks", "old_" + name, three(sample_ndx(), "9612\n" + member_line(bad),
                                                   sample_member_file("9701")))
        write("name_checks", "tag_" + name, three(sample_ndx(), sample_member_file(bad),
                                                   sample_member_file("9701")))


if __name__ == "__main__":
    main()
