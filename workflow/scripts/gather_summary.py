"""summary.tsv: one row per genome, in the order of the sample sheet.

Each genome's status file says ok or failed (with the first line of its
error); an ok genome's counts come from its NAME.summary.json. A genome whose
status or summary is missing or unreadable still gets its row, as failed with
the reason, so the table always covers every genome.

Run by the workflow's `summary` rule, or by hand:
    python3 gather_summary.py OUTDIR TABLE NAME...
"""

import json
import math
import os
import sys

COLUMNS = ("name", "genes", "scored", "kept", "moved_upstream", "moved_downstream",
           "passed", "mean_true_posterior", "run_time", "status", "error")
COUNT_KEYS = ("genes", "scored", "kept", "moved_upstream", "moved_downstream", "passed")
# The run time key of NAME.summary.json, by the names it may have.
RUN_TIME_KEYS = ("run_time_seconds", "run_time", "seconds")


def one_line(text):
    return " ".join(str(text).split())


def read_status(path):
    """(state, message, seconds) of a status file written by run-velmora.sh."""
    try:
        with open(path, encoding="utf-8", errors="replace") as handle:
            line = handle.readline().rstrip("\n")
    except OSError as error:
        return "failed", f"no status ({error.strerror}: {path})", None
    # state TAB message TAB seconds; a tab inside the message stays in it.
    state, _, rest = line.partition("\t")
    message, _, seconds_text = rest.rpartition("\t") if "\t" in rest else (rest, "", "")
    try:
        seconds = float(seconds_text) if seconds_text else None
    except ValueError:
        seconds = None
    if state not in ("ok", "failed"):
        return "failed", f"unreadable status file {path}", None
    return state, message, seconds


def read_summary(path):
    """Counts of NAME.summary.json, or raises ValueError saying what is wrong."""
    try:
        with open(path, encoding="utf-8") as handle:
            summary = json.load(handle)
    except OSError as error:
        raise ValueError(f"{path}: {error.strerror}") from None
    except (json.JSONDecodeError, UnicodeDecodeError) as error:
        raise ValueError(f"{path}: not valid JSON ({error})") from None
    if not isinstance(summary, dict):
        raise ValueError(f"{path}: not a JSON object")
    values = {}
    for key in COUNT_KEYS:
        value = summary.get(key)
        # JSON true is a Python int too; it is not a count.
        if isinstance(value, bool) or not isinstance(value, int):
            raise ValueError(f"{path}: no integer '{key}'")
        values[key] = str(value)
    mean = summary.get("mean_true_posterior")
    if isinstance(mean, bool) or not isinstance(mean, (int, float)) or not math.isfinite(mean):
        raise ValueError(f"{path}: no number 'mean_true_posterior'")
    values["mean_true_posterior"] = f"{mean:.6f}"
    for key in RUN_TIME_KEYS:
        run_time = summary.get(key)
        if isinstance(run_time, (int, float)) and not isinstance(run_time, bool):
            values["run_time"] = f"{run_time:.3f}"
            break
    return values


def row(outdir, name):
    fields = dict.fromkeys(COLUMNS, "")
    fields["name"] = name
    state, message, seconds = read_status(os.path.join(outdir, name, f"{name}.status"))
    if state == "ok":
        try:
            fields.update(read_summary(os.path.join(outdir, name, f"{name}.summary.json")))
        except ValueError as error:
            state, message = "failed", str(error)
    if state == "ok" and not fields["run_time"] and seconds is not None:
        fields["run_time"] = f"{seconds:.3f}"
    if state != "ok":
        fields.update(dict.fromkeys(COUNT_KEYS + ("mean_true_posterior", "run_time"), ""))
        message = message or "failed without a message"
    fields["status"] = state
    fields["error"] = one_line(message) if state != "ok" else ""
    return [fields[column] for column in COLUMNS]


def write_table(outdir, names, path):
    temporary = f"{path}.tmp"
    with open(temporary, "w", encoding="utf-8") as handle:
        handle.write("\t".join(COLUMNS) + "\n")
        for name in names:
            handle.write("\t".join(row(outdir, name)) + "\n")
    os.replace(temporary, path)


def failed_names(path):
    """Names of the failed rows of a written summary.tsv (none if it is absent)."""
    try:
        with open(path, encoding="utf-8") as handle:
            header = handle.readline().rstrip("\n").split("\t")
            status = header.index("status")
            return [fields[0] for fields in (line.rstrip("\n").split("\t") for line in handle)
                    if len(fields) > status and fields[status] != "ok"]
    except (OSError, ValueError):
        return []


def main(argv):
    if len(argv) < 3:
        print("usage: gather_summary.py OUTDIR TABLE NAME...", file=sys.stderr)
        return 2
    write_table(argv[1], argv[3:], argv[2])
    return 0


if __name__ == "__main__":
    if "snakemake" in globals():
        write_table(snakemake.params.outdir, list(snakemake.params.names), snakemake.output[0])  # noqa: F821
    else:
        sys.exit(main(sys.argv))
