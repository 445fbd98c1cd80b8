#!/usr/bin/env python3
"""Keeps the style: every tracked C++ file is formatted as .clang-format says,
and clang-tidy, with the repository's .clang-tidy, finds nothing in the
library code (the src/ folders of the libraries, and the headers they
include).

    python3 scripts/check_style.py BUILD_DIR

BUILD_DIR is a configured build whose compile_commands.json gives each
file's flags. A file that clang-tidy passed is remembered by the hash of its
preprocessed text, its flags, .clang-tidy and clang-tidy's version (in
$XDG_CACHE_HOME/valmora/clang-tidy), so that a second run, or a fresh clone,
checks only what changed. Exits 1 when anything is found.
"""

import concurrent.futures
import hashlib
import json
import os
import pathlib
import shlex
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def tracked(*patterns):
    out = subprocess.run(["git", "ls-files", "-z", "--", *patterns], cwd=ROOT, check=True,
                         capture_output=True).stdout
    return [name for name in out.decode().split("\0") if name]


def check_format():
    sources = tracked("*.cpp", "*.hpp", "*.h")
    done = subprocess.run(["clang-format", "--dry-run", "-Werror", *sources], cwd=ROOT)
    return done.returncode == 0


def compile_arguments(entry):
    """The compiler and its flags, without the launcher, the output and -c."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    if os.path.basename(words[0]) == "ccache":
        words = words[1:]
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word in ("-c", "-MD", "-MMD") or word == entry["file"]:
            continue
        else:
            kept.append(word)
    return kept


def cache_key(entry, salt):
    arguments = compile_arguments(entry)
    preprocessed = subprocess.run([*arguments, "-E", "-P", entry["file"]],
                                  cwd=entry["directory"], check=True,
                                  capture_output=True).stdout
    # The clone's own path is left out, so that another clone finds the key.
    root = str(ROOT).encode()
    digest = hashlib.sha256(salt)
    digest.update("\0".join(arguments).encode().replace(root, b"<root>"))
    digest.update(preprocessed.replace(root, b"<root>"))
    return digest.hexdigest()


def tidy(entry, build_dir, salt, cache_dir):
    """clang-tidy's findings for one file; empty when it passed."""
    key = cache_key(entry, salt)
    stamp = cache_dir / key
    if stamp.exists():
        return ""
    done = subprocess.run(["clang-tidy", "--quiet", "--warnings-as-errors=*", "-p",
                           str(build_dir), entry["file"]], cwd=ROOT, capture_output=True,
                          text=True)
    if done.returncode != 0:
        return done.stdout + done.stderr
    stamp.touch()
    return ""


def check_tidy(build_dir):
    database = json.loads((build_dir / "compile_commands.json").read_text())
    library = {str(ROOT / name) for name in tracked(":(glob)valmora_*/src/**/*.cpp")}
    entries = [entry for entry in database if entry["file"] in library]
    if not entries:
        print("check_style: no library file in " + str(build_dir), file=sys.stderr)
        return False
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True,
                             check=True).stdout
    salt = version + (ROOT / ".clang-tidy").read_bytes()
    cache_home = pathlib.Path(os.environ.get("XDG_CACHE_HOME", pathlib.Path.home() / ".cache"))
    cache_dir = cache_home / "valmora" / "clang-tidy"
    cache_dir.mkdir(parents=True, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        findings = list(pool.map(lambda entry: tidy(entry, build_dir, salt, cache_dir), entries))
    for text in findings:
        if text:
            print(text, end="")
    failed = sum(1 for text in findings if text)
    print(f"clang-tidy: {len(entries)} library files, {failed} with findings")
    return failed == 0


def main():
    if len(sys.argv) != 2:
        print("usage: check_style.py BUILD_DIR", file=sys.stderr)
        return 2
    build_dir = (pathlib.Path.cwd() / sys.argv[1]).resolve()
    formatted = check_format()
    print("clang-format: " + ("every tracked file formatted" if formatted else "not formatted"))
    tidy_clean = check_tidy(build_dir)
    return 0 if formatted and tidy_clean else 1


if __name__ == "__main__":
    sys.exit(main())
