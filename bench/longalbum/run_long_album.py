#!/usr/bin/env python3
"""The long album: many photos, songs with lyrics, an intro and an outro,
made as a PAL DVD at 704x576 by the album maker's command line.

Makes the material in a scratch folder, runs `Pelmaro2012 --make`, and prints
one table: at every tenth of the progress the elapsed time, the time left the
progress line showed against the time really left, and the resident memory
(current and peak, from /proc/PID/status). Then the output is checked with
dvdauthor and decoded once by ffmpeg.

    bench/longalbum/run_long_album.py                 # 500 photos, 10 songs
    bench/longalbum/run_long_album.py --photos 50     # a quick estimate first

Run it on a quiet machine for figures that mean something; under load they
are indicative only.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRESS = re.compile(r"(\d+)%\s+frame (\d+)/(\d+)\s+time left (\S+)")
WORK_SUBFOLDERS = ["zpyjj", "zhzp", "llzp", "jjzp", "xtsz", "pwwjj"]


def first_existing(paths):
    for path in paths:
        if path and os.path.exists(path):
            return path
    return None


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr))
    return result


def seconds(text):
    parts = text.split(":")
    if len(parts) != 3 or not all(p.isdigit() for p in parts):
        return None
    return int(parts[0]) * 3600 + int(parts[1]) * 60 + int(parts[2])


def clock(value):
    value = int(round(value))
    return "%02d:%02d:%02d" % (value // 3600, (value // 60) % 60, value % 60)


def memory(pid):
    """VmRSS and VmHWM of `pid` in MiB, or None once it has gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            fields = dict(line.split(":", 1) for line in status if ":" in line)
        return (int(fields["VmRSS"].split()[0]) / 1024.0, int(fields["VmHWM"].split()[0]) / 1024.0)
    except (OSError, KeyError, ValueError):
        return None


def make_material(folder, photos, songs, song_seconds, intro_seconds):
    photo_dir = os.path.join(folder, "photos")
    os.makedirs(photo_dir)
    # Modest photos, every one different (the test picture moves).
    run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=1024x768:r=5", "-frames:v", str(photos),
         "-q:v", "5", os.path.join(photo_dir, "photo%04d.jpg")])
    photo_files = sorted(os.path.join(photo_dir, f) for f in os.listdir(photo_dir))

    song_files, lyric_files = [], []
    for k in range(1, songs + 1):
        song = os.path.join(folder, "song%02d.mp3" % k)
        run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
             "sine=frequency=%d:duration=%d" % (220 + 40 * k, song_seconds),
             "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", song])
        lyric = os.path.join(folder, "song%02d.lrc" % k)
        with open(lyric, "w", encoding="utf-8") as out:
            out.write("[ti:Song %d]\n" % k)
            for line, at in enumerate(range(0, song_seconds, 4)):
                out.write("[%02d:%02d.00]Song %d, line %d\n" % (at // 60, at % 60, k, line + 1))
        song_files.append(song)
        lyric_files.append(lyric)

    intro = os.path.join(folder, "intro.mpg")
    run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=352x288:r=25:d=%d" % intro_seconds,
         "-f", "lavfi", "-i", "sine=frequency=660:duration=%d" % intro_seconds,
         "-c:v", "mpeg1video", "-q:v", "3", "-c:a", "mp2", "-f", "mpeg", intro])
    return photo_files, song_files, lyric_files, intro


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", help="the album maker (default: the build's or the installed one)")
    parser.add_argument("--content", help="the install folder's content (templates, outros)")
    parser.add_argument("--photos", type=int, default=500)
    parser.add_argument("--songs", type=int, default=10)
    parser.add_argument("--song-seconds", type=int, default=120)
    parser.add_argument("--intro-seconds", type=int, default=6)
    parser.add_argument("--folder", help="scratch folder (default: a new temporary one, removed after)")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    args = parser.parse_args()

    install = os.environ.get("ALBUMSTUDIO_INSTALL_DIR", os.path.expanduser("~/.local/opt/Pelmaro"))
    program = args.program or first_existing([
        os.path.join(REPO, "build/release/albumstudio/Pelmaro2012"),
        os.path.join(REPO, "build/test/albumstudio/Pelmaro2012"),
        os.path.join(install, "Pelmaro2012")])
    content = args.content or first_existing([
        os.path.join(REPO, "build/release/content"), os.path.join(REPO, "build/test/content"), install])
    if not program or not content:
        sys.exit("no album maker or content found: build the tree first, or give --program and --content")
    template = first_existing([os.path.join(content, "试用模板/试用模板.avi")])
    outros = sorted(os.listdir(os.path.join(content, "片尾模板"))) if os.path.isdir(
        os.path.join(content, "片尾模板")) else []
    if not template or not outros:
        sys.exit("the content folder %s holds no template or outro" % content)
    outro = os.path.join(content, "片尾模板", outros[0])

    folder = args.folder or tempfile.mkdtemp(prefix="longalbum-")
    os.makedirs(folder, exist_ok=True)
    try:
        started = time.time()
        photos, songs, lyrics, intro = make_material(folder, args.photos, args.songs, args.song_seconds,
                                                     args.intro_seconds)
        print("material: %d photos, %d songs with lyrics, a %d-second intro, outro %s (%.0f s to make)"
              % (len(photos), len(songs), args.intro_seconds, os.path.basename(outro), time.time() - started))

        system = os.path.join(folder, "system")
        work = os.path.join(system, "qorvix_1")
        seed = os.path.join(content, "data/workfolder")
        if os.path.isdir(seed):
            shutil.copytree(seed, work)
        for sub in WORK_SUBFOLDERS:
            os.makedirs(os.path.join(work, sub), exist_ok=True)
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(os.environ, ALBUMSTUDIO_SYSTEM_DIR=system, XDG_RUNTIME_DIR=runtime,
                   QT_QPA_PLATFORM="offscreen")

        output = os.path.join(folder, "long.mpg")
        command = [program, "--make", output, "--format", "dvd", "--tv", "pal", "--clarity", "2",
                   "--template", template, "--sync", "photos", "--intro", intro, "--outro", outro,
                   "--photos"] + photos + ["--music"] + songs + ["--lyrics"] + lyrics
        print("running %s --make %s --format dvd --clarity 2 ... (%d arguments)"
              % (program, output, len(command) - 1))
        sys.stdout.flush()

        begun = time.time()
        process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

        # Resident memory once a second, for the whole run.
        samples = []
        def sample_memory():
            while process.poll() is None:
                m = memory(process.pid)
                if m:
                    samples.append((time.time() - begun, m[0], m[1]))
                time.sleep(1.0)
        sampler = threading.Thread(target=sample_memory, daemon=True)
        sampler.start()

        rows = {}       # percent -> (elapsed, shown left, frame, total, rss, hwm)
        other = []
        for line in process.stderr:
            found = PROGRESS.search(line)
            if not found:
                other.append(line.rstrip("\n"))
                continue
            percent = int(found.group(1))
            if percent in rows:
                continue
            m = memory(process.pid) or (float("nan"), float("nan"))
            rows[percent] = (time.time() - begun, seconds(found.group(4)), int(found.group(2)),
                             int(found.group(3)), m[0], m[1])
        out = process.stdout.read()
        code = process.wait()
        ended = time.time() - begun
        sampler.join()
        if code != 0:
            print("\n".join(other))
            sys.exit("the album maker ended with status %d" % code)
        print(out.strip())
        print("made in %s; %d frames" % (clock(ended), rows[max(rows)][3] if rows else 0))
        print()
        print("progress  elapsed   shown left  true left  error   RSS MiB  peak RSS MiB")
        worst = 0.0
        for percent in range(10, 101, 10):
            if percent not in rows:
                print("%7d%%  (no progress line)" % percent)
                continue
            elapsed, shown, _, _, rss, hwm = rows[percent]
            truth = ended - elapsed
            if shown is not None and truth >= 1.0 and percent < 100:
                error = (shown - truth) / truth * 100.0
                worst = max(worst, abs(error))
                error_text = "%+5.1f%%" % error
            else:
                error_text = "   -  "
            print("%7d%%  %s  %s    %s   %s  %7.1f  %12.1f" % (
                percent, clock(elapsed), clock(shown) if shown is not None else "--:--:--", clock(truth),
                error_text, rss, hwm))
        if samples:
            print("resident memory over the run: min %.1f MiB, max %.1f MiB (%d samples)"
                  % (min(s[1] for s in samples), max(s[1] for s in samples), len(samples)))
        print("worst time-left error from 10%% to 90%%: %.1f%%" % worst)

        authored = subprocess.run(["dvdauthor", "-o", os.path.join(folder, "disc"), "-t", output],
                                  env=dict(os.environ, VIDEO_FORMAT="PAL"), stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
        warnings = [l for l in authored.stdout.splitlines() if "WARN" in l or "ERR" in l]
        print("dvdauthor: %s%s" % ("passed" if authored.returncode == 0 and not warnings else
                                   "FAILED (status %d)" % authored.returncode,
                                   "".join("\n  " + w for w in warnings[:10])))
        probed = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                 "default=noprint_wrappers=1:nokey=1", output], stdout=subprocess.PIPE, text=True)
        decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", output, "-f", "null", "-"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # ffmpeg's reading of AC-3 in a program stream prints this line every
        # few seconds for any DVD file, its own included; anything else counts.
        known = "non monotonically increasing dts"
        lines = [l for l in decoded.stderr.splitlines() if l.strip()]
        others = [l for l in lines if known not in l]
        print("output: %.1f MiB, %s s long, decode %s" % (
            os.path.getsize(output) / 1048576.0, probed.stdout.strip(),
            ("clean (%d of ffmpeg's AC-3 dts lines)" % (len(lines) - len(others)))
            if decoded.returncode == 0 and not others else
            "with errors (status %d):\n%s" % (decoded.returncode, "\n".join(others[:20]))))
    finally:
        if not args.keep and not args.folder:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
