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

    python3 scripts/check_style.py --list-sources [git|files]

prints the C++ files the check covers, one a line, and exits. In a git
checkout they are git's tracked files; in a copy without git (or without
.git) they are every *.cpp, *.hpp and *.h file outside the folders that
.gitignore leaves out, which is the same set. `git` or `files` asks for one
way, so that the two can be compared:

    diff <(python3 scripts/check_style.py --list-sources git) \
         <(python3 scripts/check_style.py --list-sources files)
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


SOURCE_SUFFIXES = (".cpp", ".hpp", ".h")


def git_sources():
    """git's tracked C++ files; None where git is missing or ROOT is no checkout."""
    if not (ROOT / ".git").exists():
        return None
    try:
        done = subprocess.run(["git", "ls-files", "-z", "--",
                               *("*" + suffix for suffix in SOURCE_SUFFIXES)],
                              cwd=ROOT, capture_output=True)
    except OSError:
        return None
    if done.returncode != 0:
        return None
    return sorted(name for name in done.stdout.decode().split("\0") if name)


def ignored_folder(relative):
    """Whether .gitignore leaves out the folder at this path below ROOT: the
    build trees (/build*/), /.cache/ and every __pycache__/; .git is git's own."""
    parts = relative.parts
    if parts[-1] in (".git", "__pycache__"):
        return True
    return len(parts) == 1 and (parts[0].startswith("build") or parts[0] == ".cache")


def file_sources():
    """Every C++ file below ROOT outside the folders .gitignore leaves out."""
    found = []
    for folder, subfolders, files in os.walk(ROOT):
        here = pathlib.Path(folder).relative_to(ROOT)
        subfolders[:] = [name for name in subfolders if not ignored_folder(here / name)]
        found.extend((here / name).as_posix() for name in files
                     if name.endswith(SOURCE_SUFFIXES))
    return sorted(found)


def sources():
    """The C++ files of the repository, relative to ROOT: git's list where it
    answers, else the same set found in the folders."""
    listed = git_sources()
    return file_sources() if listed is None else listed


def library_source(name):
    """Whether NAME is a .cpp file below the src/ folder of a library
    (valmora_*/src/**/*.cpp)."""
    parts = pathlib.PurePosixPath(name).parts
    return (len(parts) >= 3 and parts[0].startswith("valmora_") and parts[1] == "src"
            and parts[-1].endswith(".cpp"))


def check_format():
    files = sources()
    done = subprocess.run(["clang-format", "--dry-run", "-Werror", *files], cwd=ROOT)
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
    library = {str(ROOT / name) for name in sources() if library_source(name)}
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


def list_sources(way):
    listed = {None: sources, "git": git_sources, "files": file_sources}[way]()
    if listed is None:
        print("check_style: git lists nothing here (no git, or no checkout)", file=sys.stderr)
        return 1
    for name in listed:
        print(name)
    return 0


def main():
    if len(sys.argv) in (2, 3) and sys.argv[1] == "--list-sources":
        way = sys.argv[2] if len(sys.argv) == 3 else None
        if way in (None, "git", "files"):
            return list_sources(way)
    if len(sys.argv) != 2 or sys.argv[1].startswith("--"):
        print("usage: check_style.py BUILD_DIR | --list-sources [git|files]", file=sys.stderr)
        return 2
    build_dir = (pathlib.Path.cwd() / sys.argv[1]).resolve()
    formatted = check_format()
    print("clang-format: " + ("every tracked file formatted" if formatted else "not formatted"))
    tidy_clean = check_tidy(build_dir)
    return 0 if formatted and tidy_clean else 1


if __name__ == "__main__":
    sys.exit(main())
