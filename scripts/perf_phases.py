#!/usr/bin/env python3
"""Sorts the samples of a `perf record --call-graph dwarf` of valmora_rpc_server
into the phases of a request and prints each phase's share.

Each sample goes to the phase of its leaf function; a copy, a libc helper or
an unnamed std::string call goes to the first caller that has a phase, and a
kernel sample to the system call it serves. Start-up and exit are left out.

    perf record -F 2999 --call-graph dwarf,16384 -o run.data valmora_rpc_server
    perf script -i run.data --no-inline > run.txt
    scripts/perf_phases.py run.txt [--us-per-request US] [--symbols]

--us-per-request gives each phase in microseconds (from `perf stat` of a run
without call graphs); --symbols lists each phase's leading functions.
"""
import argparse
import collections
import re

WEB_CLIENT_LIBRARIES = re.compile(
    r"libcurl|libssl|libcrypto|libnghttp2|libz\.|libpsl|libidn|libbrotli|libzstd")
ALLOCATION = re.compile(
    r"^(malloc|_int_malloc|_int_free|cfree|free|__libc_(malloc|free|calloc)|realloc|_int_realloc|"
    r"malloc_consolidate|sysmalloc|unlink_chunk|tcache_\w+|operator new|operator delete|calloc)")
LIBC_HELPER = re.compile(r"^(__)?(mem(move|cpy|set|cmp|chr)|str(len|chr))")

# By the function's name without its template arguments; the first match wins.
SERVER_PHASES = [
    ("ordering", r"transcode_record_into$|transcode_selected_record_into$|GatheredMembers|"
                 r"MemberValuesAtDepth|left_out_value_text"),
    ("member lookup", r"next_member_by$|next_positional_by$|read_record_by$|take_member|"
                      r"read_in_table_order|find_member_by_name|object_ended|member_failed|"
                      r"next_member$|find_rule|call_member_at|read_member_at|RecordScratch::kept"),
    ("numbers", r"scan_number|read_double|transcode_field<double>|OptionalNumber|"
                r"transcode_scalar<double>|copy_plain_scalar<double>|plain_number_text|"
                r"skip_digits|digit_mask|digit_window|leading_digits_of_8|"
                r"written_form_of_number|format_json_double|to_chars|read_unsigned|"
                r"JsonTextAppender::number|JsonTextAppender::integer"),
    ("strings", r"scan_string|scan_escape|StringCopy|read_string|"
                r"transcode_field<std::(__cxx11::basic_string|optional<std::__cxx11::basic_string)|"
                r"transcode_scalar<std::|copy_plain_scalar<std::|plain_string_size|"
                r"write_json_string|JsonTextAppender::string|JsonTextAppender::quoted"),
    ("body hand-off", r"PricesPageTextReader::read|HttpSession::on_body"),
    ("output", r"transcode_record$|write_response|FdSink|success_response|run_with_io|"
               r"JsonTextAppender|transcode_list$"),
    ("scan and validate", r"_Variant_storage|JsonReader::|StreamedRecordReader|skip_value"),
]
SERVER_PHASES = [(phase, re.compile(pattern)) for phase, pattern in SERVER_PHASES]

KERNEL_PHASES = [
    ("pipe (read/write)", r"pipe_read|pipe_write|anon_pipe"),
    ("web client: sendto and loopback delivery", r"__sys_sendto"),
    ("web client: recvfrom", r"__sys_recvfrom"),
    ("web client: poll and wake-ups", r"do_sys_poll|schedule"),
    ("web client: other TCP", r"tcp_|sock_|inet_|net_rx|ip_"),
    ("allocation", r"page_fault|sys_(mmap|munmap|brk|madvise|mremap)"),
]
KERNEL_PHASES = [(phase, re.compile(pattern)) for phase, pattern in KERNEL_PHASES]
START_AND_EXIT = re.compile(r"execve|exit_group|do_exit|_dl_|dl_main")


def name_of(symbol):
    """The function's name without template arguments or parameters;
    transcode_field and the scalar helpers under it keep their first argument,
    which says the field's type."""
    name, first_argument, argument, depth = [], None, [], 0
    for ch in symbol:
        if ch == "<":
            depth += 1
            if depth == 1:
                argument = []
                continue
        elif ch == ">":
            depth -= 1
            if depth == 0:
                if first_argument is None:
                    first_argument = "".join(argument)
                continue
        elif ch == "(" and depth == 0:
            break
        if depth == 0:
            name.append(ch)
        elif first_argument is None:
            argument.append(ch)
    name = "".join(name)
    typed = ("transcode_field", "transcode_scalar", "copy_plain_scalar")
    if name.endswith(typed) and first_argument:
        name += "<" + first_argument + ">"
    return name


def user_phase(symbol, library):
    if WEB_CLIENT_LIBRARIES.search(library):
        return "web client: libcurl"
    if ALLOCATION.match(symbol):
        return "allocation"
    name = name_of(symbol)
    for phase, pattern in SERVER_PHASES:
        if pattern.search(name):
            return phase
    return None


def phase_of(frames):
    """frames: (symbol, library) pairs, the leaf first."""
    everything = " ".join(symbol for symbol, _ in frames)
    if START_AND_EXIT.search(everything):
        return None
    kernel = " ".join(symbol for symbol, library in frames if library == "[kernel.kallsyms]")
    user = [(symbol, library) for symbol, library in frames if library != "[kernel.kallsyms]"]
    if kernel:
        for phase, pattern in KERNEL_PHASES:
            if pattern.search(kernel):
                return phase
    for symbol, library in user:  # a leaf without a phase is charged to its caller
        phase = user_phase(symbol, library)
        if phase:
            return phase
    if kernel:
        return "kernel, other"
    if any("valmora" in library for _, library in user):
        return "other server code"
    return "other"


def samples(lines):
    frames = []
    for line in lines:
        if not line.strip():
            if frames:
                yield frames
            frames = []
            continue
        frame = re.match(r"\t\s*[0-9a-f]+ (.*) \((.*)\)$", line.rstrip("\n"))
        if frame:
            frames.append((re.sub(r"\+0x[0-9a-f]+$", "", frame.group(1)), frame.group(2)))
    if frames:
        yield frames


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("script_output", help="the output of `perf script --no-inline`")
    parser.add_argument("--us-per-request", type=float, help="CPU per request, from perf stat")
    parser.add_argument("--symbols", action="store_true", help="list each phase's functions")
    options = parser.parse_args()

    counts = collections.Counter()
    leaves = collections.defaultdict(collections.Counter)
    with open(options.script_output, errors="replace") as text:
        for frames in samples(text):
            phase = phase_of(frames)
            if phase is None:
                continue
            counts[phase] += 1
            leaves[phase][name_of(frames[0][0])] += 1
    total = sum(counts.values())
    print(f"{total} samples after start-up and exit")
    for phase, count in counts.most_common():
        share = 100.0 * count / total
        line = f"{share:6.1f} %  {phase}"
        if options.us_per_request:
            line += f"  {options.us_per_request * count / total:.1f} us"
        print(line)
        if options.symbols:
            for leaf, n in leaves[phase].most_common(5):
                print(f"            {100.0 * n / total:5.1f} %  {leaf}")


if __name__ == "__main__":
    main()
