#!/usr/bin/python3
"""Parses SWF files with an independent parser (yaswfp) and exits non-zero on
any problem: a tag or action it cannot read exactly, a header length that is
not the file's, frame counts that differ from the ShowFrame tags, a missing
End tag.

    check_swf.py FILE.swf [FILE.swf ...]
"""
import io
import sys
import zlib

from yaswfp import swfparser

# Tags yaswfp has no reader for: their bytes are skipped, not checked.
UNREAD_OK = {"DefineBitsLossless2", "DefineBitsLossless", "DefineBitsJPEG3"}


def problems_in(tags, where):
    problems = []
    for tag in tags:
        kind = type(tag).__name__
        if kind == "FailingObject":
            problems.append("%s: tag %s could not be read exactly" % (where, tag.name))
        elif kind == "UnknownObject" and tag.name not in UNREAD_OK:
            problems.append("%s: unknown tag %s" % (where, tag.name))
        if getattr(tag, "name", "") == "DefineSprite":
            inner = "%s/sprite %d" % (where, tag.CharacterID)
            shows = sum(1 for t in tag.ControlTags if getattr(t, "name", "") == "ShowFrame")
            if shows != tag.FrameCount:
                problems.append("%s: FrameCount %d but %d ShowFrame tags" % (inner, tag.FrameCount, shows))
            problems += problems_in(tag.ControlTags, inner)
    return problems


def check(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:3] not in (b"FWS", b"CWS"):
        return ["%s: not a SWF file" % path]
    declared = int.from_bytes(data[4:8], "little")
    body = data[8:] if data[:1] == b"F" else zlib.decompress(data[8:])
    if data[:1] == b"F" and declared > len(data):
        return ["%s: header length %d beyond the file's %d bytes" % (path, declared, len(data))]
    if len(body) + 8 != declared:
        return ["%s: header length %d, content %d" % (path, declared, len(body) + 8)]
    # Bytes after the declared length (a template's trailer) are not the movie's.
    movie = data[:declared] if data[:1] == b"F" else data
    try:
        parsed = swfparser.SWFParser(io.BytesIO(movie))
    except Exception as e:  # the parser raises on malformed actions and headers
        return ["%s: %s: %s" % (path, type(e).__name__, e)]
    problems = problems_in(parsed.tags, path)
    shows = sum(1 for t in parsed.tags if getattr(t, "name", "") == "ShowFrame")
    if shows != parsed.header.FrameCount:
        problems.append("%s: FrameCount %d but %d ShowFrame tags" % (path, parsed.header.FrameCount, shows))
    if parsed.header.FrameCount < 1:
        problems.append("%s: no frames" % path)
    return problems


def main(paths):
    if not paths:
        print(__doc__)
        return 2
    failures = []
    for path in paths:
        failures += check(path)
    for line in failures:
        print(line, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
