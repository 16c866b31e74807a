#!/usr/bin/env python3
"""The include half of the tier check, run once by the configure step.

Reads the targets that suite_check_tiers() writes (JSON) and prints one line per
quoted include that lands in a folder of a higher tier, or in the folder of a
suite target the including target does not link. CMake turns each line into an
error. Doing this walk in CMake's own language took most of a configure run.

  check-includes.py TARGETS.json
"""

import json
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)


def under(path, base):
    return path.startswith(base + "/")


def longest_match(folder, folders, values):
    """Value of the longest folder that is folder itself or lies above it."""
    best, best_len = "", -1
    key = folder + "/"
    for f, v in zip(folders, values):
        if key.startswith(f + "/") and len(f) > best_len:
            best, best_len = v, len(f)
    return best


class Checker:
    def __init__(self, data):
        self.source = data["source_dir"]
        self.binary = data["binary_dir"]
        self.generated = self.binary + "/generated"
        self.tier_folders = data["tier_folders"]
        self.tier_values = data["tier_values"]
        self.owner_folders = data["owner_folders"]
        self.owner_targets = data["owner_targets"]
        self.tiers = {t["name"]: t["tier"] for t in data["targets"]}
        self.includes = {}
        self.resolved = {}

    def file_includes(self, path):
        if path not in self.includes:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    self.includes[path] = INCLUDE.findall(f.read())
            except OSError:
                self.includes[path] = []
        return self.includes[path]

    def resolve(self, from_file, inc):
        """(path relative to the source root or the generated folder, file to read)."""
        key = (os.path.dirname(from_file), inc)
        if key in self.resolved:
            return self.resolved[key]
        result = ("", "")
        path = ""
        for base in (os.path.dirname(from_file), self.source, self.generated):
            candidate = os.path.normpath(os.path.join(base, inc))
            if os.path.isfile(candidate):
                path = candidate
                break
        if not path:
            # Export headers appear only when the build files are generated.
            if inc.endswith("_export.h"):
                result = (inc, "")
        elif under(path, self.generated):
            result = (os.path.relpath(path, self.generated), "")
        elif under(path, self.binary):
            pass
        elif under(path, self.source):
            result = (os.path.relpath(path, self.source), path)
        self.resolved[key] = result
        return result

    def check(self, target):
        name, tier = target["name"], int(target["tier"])
        closure = set(target["closure"])
        queue, own_folders = [], []
        for src in target["sources"]:
            if not under(src, self.source) or under(src, self.binary) or not os.path.exists(src):
                continue
            folder = os.path.dirname(os.path.relpath(src, self.source))
            if folder not in own_folders:
                own_folders.append(folder)
            queue.append(src)
        seen = set(queue)
        problems = []
        while queue:
            current = queue.pop(0)
            current_rel = os.path.relpath(current, self.source)
            for inc in self.file_includes(current):
                rel, path = self.resolve(current, inc)
                if not rel:
                    continue
                folder = os.path.dirname(rel)
                owner = longest_match(folder, self.owner_folders, self.owner_targets)
                if folder in own_folders or owner == name:
                    if path and path not in seen:
                        seen.add(path)
                        queue.append(path)
                    continue
                inc_tier = longest_match(folder, self.tier_folders, self.tier_values)
                if inc_tier == "" and owner:
                    inc_tier = self.tiers.get(owner, "")
                if inc_tier != "" and int(inc_tier) > tier:
                    problems.append(f'{name} (tier {tier}) includes "{inc}" in {current_rel}: '
                                    f"{folder} is of the higher tier {inc_tier}")
                elif owner and owner not in closure:
                    problems.append(f'{name} includes "{inc}" in {current_rel} but does not link {owner}')
        return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f)
    checker = Checker(data)
    for target in data["targets"]:
        for problem in checker.check(target):
            print(problem)
    return 0


if __name__ == "__main__":
    sys.exit(main())
